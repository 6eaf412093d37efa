#pragma once
// Drawing primitives of the original platform's canvas on QPainter: filled rectangles with exclusive
// right and bottom edges, 3-D frames, outlines and the checker pattern of latched buttons.

#include <QPainter>

#include "base/Color_Unit.h"
#include "platform/Align_Model.h"

namespace qrn {

QRect To_QRect(const TRect& r);
TRect From_QRect(const QRect& r);

// Fills (Left, Top) .. (Right - 1, Bottom - 1).
void Fill_Rect(QPainter& p, const TRect& r, TColor color);
// A frame of `width` lines: top and left in `top_left`, bottom and right in `bottom_right`; shrinks `r`
// by `width` on every side.
void Frame_3D(QPainter& p, TRect& r, TColor top_left, TColor bottom_right, int width);
// A one-pixel outline along the inside of `r`.
void Frame_Rect(QPainter& p, const TRect& r, TColor color);
// The checker pattern of two colours, pixel by pixel.
void Fill_Checker(QPainter& p, const TRect& r, TColor a, TColor b);
// The focus rectangle: a dotted outline along the inside of `r`, every other pixel inverted (starting
// with the top-left corner), whatever the style draws for focus.
void Draw_Focus_Rect(QPainter& p, const TRect& r);

}  // namespace qrn
