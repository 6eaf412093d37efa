#pragma once
// Toolkit-free half of the image viewer: a cell's view settings, layout table, zoom and fit, drawn rectangle and
// coordinate mapping, grid lines, wheel and paging accumulation, measuring label, rotate and flip.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <cstddef>  // size_t for the bitmap header
#include "base/Bitmap32_Unit.h"

namespace qrn {

constexpr int Image_Viewer_Layout_Count = 7;
// Layout kind -> shown cells (row-major 4 x 4).
extern const bool Layout_Table[Image_Viewer_Layout_Count][16];

// Smallest zoom percentage a cell takes; the fit zoom makes the image fit its cell.
constexpr double Image_Min_Zoom = 1.0;
constexpr double Image_Fit_Zoom = -2.0;

// The rotations and flips a cell's picture has been given, kept as quarter turns clockwise after an
// optional left-right mirror, so that every render of the cell turns its slice the same way.
struct TImage_Turn {
  uint8_t Quarter_Turns = 0;  // 0..3
  // Whether each flip (0 left-right, 1 top-bottom) was given an odd number of times: its button is down.
  // The picture is mirrored before its turns when exactly one of them was.
  bool Flipped[2] = {false, false};
  // Adds a turn (0 counterclockwise, 1 clockwise) or a flip (0 left-right, 1 top-bottom) after the present ones.
  void Rotate(int direction);
  void Flip(int direction);
  // Turns a freshly drawn slice.
  void Apply(TBitmap32& bitmap) const;
  // The pixel of the unturned slice that pixel (x, y) of the turned picture of width x height shows.
  std::pair<int32_t, int32_t> Unturned(int32_t x, int32_t y, int32_t width, int32_t height) const;
  // The picture's axes are exchanged.
  bool Transposed() const { return Quarter_Turns % 2 == 1; }
  bool Mirrored() const { return Flipped[0] != Flipped[1]; }
  bool operator==(const TImage_Turn&) const = default;
};

// What one image cell shows and how. A cell that becomes active while empty takes the previous active
// cell's view whole; the settings file keeps the active cell's.
struct TImage_View {
  uint8_t Slice_Kind = 0;  // TSlice_Kind: 0 axial, 1 coronal, 2 sagittal
  int32_t Position = -1;   // slice index; -1 = empty cell
  bool Interpolated = false;
  double Zoom = Image_Fit_Zoom;  // percent; after a fit the effective percentage
  int32_t Level = 0;
  int32_t Window = 0;
  uint8_t LUT_Kind = 0;
  bool Inverted = false;
  bool Grid = false;
  TImage_Turn Turn;  // not stored; a new study or another orientation starts unturned
  bool operator==(const TImage_View&) const = default;
};

// A level and window in stored sample values.
struct TLevel_Window {
  int32_t Level = 0;
  int32_t Window = 0;
  bool operator==(const TLevel_Window&) const = default;
};

// The window a study opens with in every viewer: its first stored window when both its level and window
// are stored (-1 marks a missing one), else its value range minimum..maximum taken as the window's edges
// the way the level/window slider takes them (window right - left + 1, level left + window / 2).
TLevel_Window Study_Level_Window(const int32_t levels[10], const int32_t windows[10], int32_t minimum, int32_t maximum);

// The widest size a widget can take; zoomed image sizes are capped to it.
constexpr int32_t Image_Max_Extent = 16777215;

// `zoom`, or Image_Min_Zoom for values at or below 0 (other than fit) and NaN.
double Sanitize_Zoom(double zoom);

// floor(size x zoom / 100), at least 0 and at most Image_Max_Extent.
int32_t Zoomed_Extent(int32_t size, double zoom);

// The part of an image control of size cw x ch that shows a bitmap of bw x bh: the bitmap scaled by one
// factor to fit the control and centred.
struct TDrawn_Rect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
TDrawn_Rect Drawn_Rect(int32_t cw, int32_t ch, int32_t bw, int32_t bh);

// The effective percentage of a bitmap drawn to fit a control of cw x ch: cw x 100 / bw when the fit is
// bound by the width (drawn rectangle starts at the left edge), else ch x 100 / bh; 100 for an empty bitmap.
double Fit_Zoom(int32_t cw, int32_t ch, int32_t bw, int32_t bh);

// Control coordinate -> bitmap coordinate along one axis of the drawn rectangle: the pixel that the nearest
// stretch shows at the control pixel (negative or past the end outside the bitmap).
int32_t Control_To_Bitmap(int32_t c, int32_t drawn_start, int32_t drawn_size, int32_t bitmap_size);

// Grid lines 10 mm apart: columns round(k x 10 / scale) below `width`; rows round(height - 1 - k x 10 /
// scale) from the bottom up while at least 0. A scale of 0 or less gives none.
std::vector<int32_t> Grid_Columns(int32_t width, double scale);
std::vector<int32_t> Grid_Rows(int32_t height, double scale);

// Accumulates wheel deltas to whole notches of 120; returns the delta of the full notches reached.
class TWheel_Accumulator {
 public:
  int32_t Add(int32_t delta);
  void Reset() { rest_ = 0; }
  int32_t Rest() const { return rest_; }

 private:
  int32_t rest_ = 0;
};

// round(zoom x (4096 - delta) / 4096 + 0.1)
int32_t Wheel_Zoom(double zoom, int32_t delta);

// Paging by right-drag: accumulator += dx / 5; +1 when it reaches 1, -1 when it reaches -1 (reset to 0).
int32_t Page_Step(double& accumulator, int32_t dx);

// sqrt(dx² + dy²) x scale
double Measure_Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double scale);
// One decimal, thousands grouped, then "mm".
std::string Format_Distance(double mm, const std::string& decimal_separator, const std::string& group_separator);

// Font size of the measuring label: max(9, round(900 / zoom)); 9 for a zoom of 0 or less.
int32_t Measure_Font_Size(double zoom);

// Where the measuring label of `label_width` x `label_height` goes in a picture of `width` x `height`:
// right of the line's end (x + 2) and `rise` above it, moved left of the end and down to the top where
// it would pass the picture's edge, so the whole label stays inside (at 0 when it is larger than the
// picture).
struct TLabel_Origin {
  int32_t X = 0, Y = 0;
  bool operator==(const TLabel_Origin&) const = default;
};
TLabel_Origin Measure_Label_Origin(int32_t end_x, int32_t end_y, int32_t rise, int32_t label_width,
                                   int32_t label_height, int32_t width, int32_t height);

// Turns a bitmap by 90 degrees (0 counterclockwise, 1 clockwise) or mirrors it (0 left-right, 1 top-bottom).
void Rotate_Bitmap(TBitmap32& bitmap, int direction);
void Flip_Bitmap(TBitmap32& bitmap, int direction);

// Line from (x0, y0) to (x1, y1), both ends included (Bresenham), clipped to the bitmap; `blend` mixes
// the colour over the pixels by its alpha, otherwise it replaces them.
void Draw_Line(TBitmap32& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor32 color, bool blend);
void Put_Pixel(TBitmap32& bitmap, int32_t x, int32_t y, TColor32 color, bool blend);
TColor32 Blend_Over(TColor32 dst, TColor32 src);

}  // namespace qrn
