/*
 * Pure helpers behind the image viewer frame, working on plain numbers and TBitmap32 without
 * widgets. They cover which cells each layout shows, zoom values and the canvas size they give,
 * fitting a bitmap into a box and mapping control pixels onto it, and grid line positions. They
 * also handle wheel and drag accumulation, measured distances with their label text, size and
 * place, quarter turns and mirrors with the TImage_Turn that remembers them, and alpha-blended
 * pixels and lines. The frame calls them from its render, zoom, rotate and flip paths.
 */
#include "app/image_viewer/Image_Viewer_Model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Numeric_Unit.h"

namespace qrn {

// One row per layout kind and one flag per cell, in row-major 4 x 4 order. Kind 0 shows nothing;
// the others show 1, 2, 4 (cells 0, 1, 4, 5), 6, 9 and 16 cells.
const bool Layout_Table[Image_Viewer_Layout_Count][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

double Sanitize_Zoom(double zoom) {
  // The fit marker passes unchanged; anything else is raised to at least Image_Min_Zoom, with no
  // upper bound here.
  if (zoom == Image_Fit_Zoom) return zoom;
  if (!(zoom > 0.0)) return Image_Min_Zoom;  // also NaN
  if (zoom < Image_Min_Zoom) return Image_Min_Zoom;
  return zoom;
}

TLevel_Window Study_Level_Window(const int32_t levels[10], const int32_t windows[10], int32_t minimum,
                                 int32_t maximum) {
  // The first preset pair wins when both values are set. Otherwise the window spans the value
  // range, so 0..255 gives window 256 and level 128. 64-bit arithmetic keeps a full int32 range
  // from overflowing before the clamp, and a maximum below the minimum gives window 1.
  if (levels[0] != -1 && windows[0] != -1) return {levels[0], windows[0]};
  const int64_t window = int64_t(std::max(minimum, maximum)) - minimum + 1;
  return {Clamp_To_Int32(minimum + window / 2), Clamp_To_Int32(window)};
}

int32_t Zoomed_Extent(int32_t size, double zoom) {
  // Zero, negative and NaN products give 0, and very large ones stop at Image_Max_Extent.
  const double v = std::floor(double(size) * zoom / 100.0);
  if (!(v > 0.0)) return 0;
  if (v >= double(Image_Max_Extent)) return Image_Max_Extent;
  return int32_t(v);
}

// Letterboxes a bw x bh bitmap in a cw x ch control. For 400 x 300 with 512 x 256 the picture is
// width-bound (102400 <= 153600), height round(256 * 400 / 512) = 200, top 50. Any non-positive
// size gives the default rectangle.
TDrawn_Rect Drawn_Rect(int32_t cw, int32_t ch, int32_t bw, int32_t bh) {
  TDrawn_Rect r;
  if (cw <= 0 || ch <= 0 || bw <= 0 || bh <= 0) return r;
  // Width-bound when cw / bw <= ch / bh.
  if (int64_t(cw) * bh <= int64_t(ch) * bw) {
    r.Width = cw;
    r.Height = std::max<int32_t>(1, Round_To_Int32(double(bh) * cw / bw));
  } else {
    r.Height = ch;
    r.Width = std::max<int32_t>(1, Round_To_Int32(double(bw) * ch / bh));
  }
  r.Left = (cw - r.Width) / 2;
  r.Top = (ch - r.Height) / 2;
  return r;
}

// The same comparison as Drawn_Rect, as a percentage. An empty bitmap gives 100 and an empty
// control gives the minimum zoom.
double Fit_Zoom(int32_t cw, int32_t ch, int32_t bw, int32_t bh) {
  if (bw <= 0 || bh <= 0) return 100.0;
  if (cw <= 0 || ch <= 0) return Image_Min_Zoom;
  if (int64_t(cw) * bh <= int64_t(ch) * bw) return double(cw) * 100.0 / bw;
  return double(ch) * 100.0 / bh;
}

int32_t Control_To_Bitmap(int32_t c, int32_t drawn_start, int32_t drawn_size, int32_t bitmap_size) {
  if (drawn_size <= 0) return 0;
  // The pixel whose stretched area holds the centre of control pixel c (as the nearest stretch draws it);
  // floor division, so positions left of or above the bitmap come out negative.
  const int64_t num = (2 * int64_t(c - drawn_start) + 1) * bitmap_size, den = 2 * int64_t(drawn_size);
  // Example: drawn from 50 over 200 pixels for a 100-pixel bitmap, c = 50 gives 100 / 400 = 0, and
  // c = 49 gives -100 / 400, rounded down to -1.
  int64_t q = num / den;
  if ((num % den != 0) && (num < 0)) --q;
  return Clamp_To_Int32(q);
}

std::vector<int32_t> Grid_Columns(int32_t width, double scale) {
  std::vector<int32_t> out;
  if (!(scale > 0.0) || width <= 0) return out;
  // One line every 10 units of scale. Scale 0.5 gives a step of 20 pixels with lines at 0, 20 and
  // 40. A step of 12.5 rounds half to even, giving 12 and 38 for k = 1 and 3.
  const double step = 10.0 / scale;
  if (!(step >= 1.0)) {  // lines closer than a pixel: every column
    for (int32_t x = 0; x < width; ++x) out.push_back(x);
    return out;
  }
  for (int64_t k = 0;; ++k) {
    const double x = Round_Half_Even(double(k) * step);
    if (!(x < width)) break;
    out.push_back(int32_t(x));
  }
  return out;
}

std::vector<int32_t> Grid_Rows(int32_t height, double scale) {
  std::vector<int32_t> out;
  if (!(scale > 0.0) || height <= 0) return out;
  const double step = 10.0 / scale;
  if (!(step >= 1.0)) {
    for (int32_t y = height - 1; y >= 0; --y) out.push_back(y);
    return out;
  }
  for (int64_t k = 0;; ++k) {
    // Rows are counted up from the bottom edge, so the grid meets the picture's bottom row: height
    // 100 with step 20 gives 99, 79, 59, 39 and 19.
    const double y = Round_Half_Even(double(height) - 1.0 - double(k) * step);
    if (!(y >= 0.0)) break;
    out.push_back(int32_t(y));
  }
  return out;
}

int32_t TWheel_Accumulator::Add(int32_t delta) {
  rest_ = Clamp_To_Int32(int64_t(rest_) + delta);
  // Two deltas of 50 return 0 each time; a further 50 makes 150, returns 120 and keeps 30. A delta
  // of -130 returns -120 and keeps -10.
  const int32_t notches = rest_ / 120;  // toward zero: a partial notch stays
  rest_ -= notches * 120;
  return notches * 120;
}

// Each 120 notch scales the zoom by 3976 / 4096: 100 becomes 97.07 + 0.1, rounded to 97, and a
// notch the other way gives 103.
int32_t Wheel_Zoom(double zoom, int32_t delta) { return Round_To_Int32(zoom * (4096.0 - delta) / 4096.0 + 0.1); }

int32_t Page_Step(double& accumulator, int32_t dx) {
  // A fifth of the drag adds up until it reaches one step either way, then the rest is dropped.
  // Two moves of 3 give 0.6, then 1.2: one step, with the accumulator back to 0. Each call returns
  // at most one step.
  accumulator += double(dx) / 5.0;
  int32_t step = 0;
  if (accumulator >= 1.0) {
    step += 1;
    accumulator = 0.0;
  }
  if (accumulator <= -1.0) {
    step -= 1;
    accumulator = 0.0;
  }
  return step;
}

double Measure_Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double scale) {
  const double dx = double(x1) - x0, dy = double(y1) - y0;
  // The pixel distance times the scale.
  return std::sqrt(dx * dx + dy * dy) * scale;
}

std::string Format_Distance(double mm, const std::string& decimal_separator, const std::string& group_separator) {
  if (!std::isfinite(mm)) mm = 0.0;
  std::string digits = Format_Fixed(std::fabs(mm), 1);  // "." whatever the C locale says
  const size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot), frac = digits.substr(dot + 1);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += group_separator;
    grouped += whole[i];
  }
  // Values that print as 0.0 (magnitude below 0.05) get no minus sign. With "," groups and "."
  // decimals, 1234.56 becomes 1,234.6mm; a non-finite value prints as 0.0.
  std::string out = (mm < 0 && std::fabs(mm) >= 0.05) ? "-" : "";
  out += grouped;
  out += decimal_separator;
  out += frac;
  out += "mm";
  return out;
}

int32_t Measure_Font_Size(double zoom) {
  if (!(zoom > 0.0)) return 9;
  // The font grows as the zoom shrinks, so the label keeps its size on screen: zoom 50 gives 18,
  // and zoom 100 or more gives 9.
  return std::max<int32_t>(9, Round_To_Int32(900.0 / zoom));
}

TLabel_Origin Measure_Label_Origin(int32_t end_x, int32_t end_y, int32_t rise, int32_t label_width,
                                   int32_t label_height, int32_t width, int32_t height) {
  // Starts 2 right of the end and rise above it. If it would pass the right edge it moves 2 left
  // of the end instead. Both coordinates are then clamped into the picture, ending at 0 when the
  // label is larger than the picture.
  int64_t x = int64_t(end_x) + 2, y = int64_t(end_y) - rise;
  if (x + label_width > width) x = int64_t(end_x) - 2 - label_width;
  x = std::max<int64_t>(0, std::min<int64_t>(x, int64_t(width) - label_width));
  y = std::max<int64_t>(0, std::min<int64_t>(y, int64_t(height) - label_height));
  return {Clamp_To_Int32(x), Clamp_To_Int32(y)};
}

void Rotate_Bitmap(TBitmap32& bitmap, int direction) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) return;
  // The turned bitmap swaps width and height. For a 3-wide, 2-high bitmap, counterclockwise takes
  // the top-left pixel to (0, 2), bottom left, and clockwise takes it to (1, 0), top right.
  TBitmap32 out(h, w);
  for (int y = 0; y < h; ++y) {
    const TColor32* line = bitmap.Scan_Line(y);
    for (int x = 0; x < w; ++x) {
      if (direction == 0)
        out.Set_Pixel(y, w - 1 - x, line[x]);  // counterclockwise
      else
        out.Set_Pixel(h - 1 - y, x, line[x]);  // clockwise
    }
  }
  bitmap = std::move(out);
}

// A counterclockwise quarter turn is three clockwise ones, modulo 4.
void TImage_Turn::Rotate(int direction) { Quarter_Turns = uint8_t((Quarter_Turns + (direction == 0 ? 3 : 1)) % 4); }

// A mirror after k turns is the mirror before -k turns; top-bottom is left-right and a half turn.
void TImage_Turn::Flip(int direction) {
  // Left-right negates the turn count and top-bottom maps it to 2 minus the count, both modulo 4.
  Quarter_Turns = uint8_t(((direction == 0 ? 4 : 6) - Quarter_Turns) % 4);
  Flipped[direction == 0 ? 0 : 1] = !Flipped[direction == 0 ? 0 : 1];
}

void TImage_Turn::Apply(TBitmap32& bitmap) const {
  // Mirror first, then turns, the reverse of the order Unturned undoes them. Three quarter turns
  // are done as one counterclockwise rotation.
  if (Mirrored()) Flip_Bitmap(bitmap, 0);
  if (Quarter_Turns == 3)
    Rotate_Bitmap(bitmap, 0);
  else
    for (int k = 0; k < Quarter_Turns; ++k) Rotate_Bitmap(bitmap, 1);
}

std::pair<int32_t, int32_t> TImage_Turn::Unturned(int32_t x, int32_t y, int32_t width, int32_t height) const {
  // Each clockwise quarter turn is undone by a counterclockwise one, then the mirror.
  int64_t px = x, py = y, w = width, h = height;
  for (int k = 0; k < Quarter_Turns; ++k) {
    // Undoes one clockwise turn of a picture of width w: display (px, py) came from (py, w - 1 -
    // px) in a picture whose width and height are swapped.
    const int64_t nx = py, ny = w - 1 - px;
    px = nx;
    py = ny;
    std::swap(w, h);
  }
  if (Mirrored()) px = w - 1 - px;
  return {int32_t(px), int32_t(py)};
}

void Flip_Bitmap(TBitmap32& bitmap, int direction) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (direction == 0) {
    for (int y = 0; y < h; ++y) std::reverse(bitmap.Scan_Line(y), bitmap.Scan_Line(y) + w);
  } else {
    // Top-bottom swaps rows pairwise from the edges inward; the middle row of an odd height stays.
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(bitmap.Scan_Line(y), bitmap.Scan_Line(y) + w, bitmap.Scan_Line(h - 1 - y));
  }
}

TColor32 Blend_Over(TColor32 dst, TColor32 src) {
  const uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const uint32_t da = dst >> 24;
  // Straight-alpha source over, with alpha in the top byte, and oa is 255 times the output alpha.
  // A half-opaque source (128) over an opaque destination gives 128 * 255 + 255 * 127 = 255 * 255,
  // so alpha 255.
  const uint32_t oa = sa * 255 + da * (255 - sa);  // x 255
  if (oa == 0) return 0;
  auto ch = [&](int shift) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return (s * sa * 255 + d * da * (255 - sa) + oa / 2) / oa;
  };
  return ((oa + 127) / 255) << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

void Put_Pixel(TBitmap32& bitmap, int32_t x, int32_t y, TColor32 color, bool blend) {
  // Points outside the bitmap are dropped, so callers may draw partly off the picture.
  if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return;
  bitmap.Set_Pixel(x, y, blend ? Blend_Over(bitmap.Pixel(x, y), color) : color);
}

void Draw_Line(TBitmap32& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor32 color, bool blend) {
  // Bresenham's line in every direction, with both ends included. The 64-bit error keeps lines
  // between far-apart int32 points from overflowing, and Put_Pixel clips each pixel.
  int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x0, y = y0;
  for (;;) {
    Put_Pixel(bitmap, int32_t(x), int32_t(y), color, blend);
    if (x == x1 && y == y1) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace qrn
