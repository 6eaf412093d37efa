#pragma once
// The original platform's colour values: named colours, system colours (COLOR_x | 0x80000000) and the
// classic desktop scheme they resolve to, and the colour of a control.

#include <QColor>

#include "base/Color_Unit.h"

class QWidget;

namespace qrn {

constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1, clActiveCaption = clSystemColor | 2,
                 clInactiveCaption = clSystemColor | 3, clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8,
                 clCaptionText = clSystemColor | 9, clActiveBorder = clSystemColor | 10,
                 clInactiveBorder = clSystemColor | 11, clAppWorkSpace = clSystemColor | 12,
                 clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20,
                 cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF;

// A colour value as an RGB colour reference (system colours from the classic scheme).
TColor Color_To_RGB(TColor color);
QColor To_QColor(TColor color);
// The RGB colour reference of a Qt colour (alpha dropped).
TColor From_QColor(const QColor& color);

// The `Color` of any control: kept with the widget and shown through its palette (the text-field
// background for edits and lists, the window background otherwise). Unset, edits answer clWindow and
// other controls clBtnFace.
void Set_Control_Color(QWidget* widget, TColor color);
TColor Control_Color(const QWidget* widget);

}  // namespace qrn
