#pragma once
// The system colours that controls name (colour references with the top byte 0x80 and the system
// colour's number), and their value in a widget's palette.

#include <QColor>
#include <QPalette>

#include "base/Color_Unit.h"

namespace qrn {

constexpr TColor clActiveCaption = 0x80000002;
constexpr TColor clInactiveCaption = 0x80000003;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clBtnHighlight = 0x80000014;
constexpr TColor cl3DDkShadow = 0x80000015;

// A colour reference as a QColor: system colours from `palette`, others from their red, green and blue.
QColor Resolve_Color(TColor color, const QPalette& palette);

}  // namespace qrn
