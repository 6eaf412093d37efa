/*
 * Implements the canvas primitives on QPainter by filling exclusive-edged rectangles. Frames and
 * outlines are composed from one-pixel fills, so rectangles with no width or height draw nothing.
 */
#include "platform/Canvas_Unit.h"

#include "platform/System_Colors.h"

namespace qrn {

QRect To_QRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect From_QRect(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

void Fill_Rect(QPainter& p, const TRect& r, TColor color) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  p.fillRect(To_QRect(r), To_QColor(color));
}

// Each pass draws top and left one pixel short of the far corner, then bottom and right in full,
// so the bottom-right colour owns the top-right and bottom-left corners. Width 2 on a 10 x 10
// rectangle leaves r at 6 x 6.
void Frame_3D(QPainter& p, TRect& r, TColor top_left, TColor bottom_right, int width) {
  for (int i = 0; i < width; ++i) {
    if (r.Width() <= 0 || r.Height() <= 0) break;
    Fill_Rect(p, {r.Left, r.Top, r.Right - 1, r.Top + 1}, top_left);
    Fill_Rect(p, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, top_left);
    Fill_Rect(p, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottom_right);
    Fill_Rect(p, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottom_right);
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
  }
}

void Frame_Rect(QPainter& p, const TRect& r, TColor color) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  Fill_Rect(p, {r.Left, r.Top, r.Right, r.Top + 1}, color);
  Fill_Rect(p, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
  Fill_Rect(p, {r.Left, r.Top, r.Left + 1, r.Bottom}, color);
  Fill_Rect(p, {r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

void Fill_Checker(QPainter& p, const TRect& r, TColor a, TColor b) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // A 2 x 2 image is tiled as the brush, giving alternating pixels.
  QImage pattern(2, 2, QImage::Format_RGB32);
  pattern.setPixel(0, 0, To_QColor(a).rgb());
  pattern.setPixel(1, 1, To_QColor(a).rgb());
  pattern.setPixel(1, 0, To_QColor(b).rgb());
  pattern.setPixel(0, 1, To_QColor(b).rgb());
  QBrush brush(pattern);
  p.save();
  // Anchoring the brush at the painter origin keeps adjacent fills' checkers in step, whatever r's
  // corner.
  p.setBrushOrigin(0, 0);
  p.fillRect(To_QRect(r), brush);
  p.restore();
}

void Draw_Focus_Rect(QPainter& p, const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  p.save();
  // Inverting the destination makes each dot visible on any colour. A second draw restores the
  // pixels.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  auto dot = [&](int x, int y) {
    // Parity is counted from r's corner, so the top-left pixel is always dotted.
    if ((x - r.Left + y - r.Top) % 2 == 0) p.fillRect(QRect(x, y, 1, 1), Qt::black);
  };
  for (int x = r.Left; x < r.Right; ++x) {
    dot(x, r.Top);
    // Single-row and single-column rectangles skip the far line, which would otherwise invert the
    // same pixels twice and erase them.
    if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    dot(r.Left, y);
    if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
  }
  p.restore();
}

}  // namespace qrn
