#pragma once
// Toolkit-free half of the volume viewer's slice planes and small views: the common zoom and sizes of the
// three small views, their crosshairs, the press that starts a crosshair drag, the drag's slice index and
// the slice textures' alpha.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qrn {

// Crosshair colour (0xAARRGGBB) of each slice kind's line in the other views: axial red, coronal blue,
// sagittal green.
extern const uint32_t Slice_Line_Colors[3];

// The zoom that fits all three views into panels of w x h: the smallest of w/dx, min(w, h)/dy and h/dz.
// A display edge of 0 does not limit it; 0 when every edge is 0 or the panel has no area.
double Small_View_Zoom(int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t dz);

struct TView_Size {
  int32_t Width = 1, Height = 1;
  bool operator==(const TView_Size&) const = default;
};
// Sizes of the axial (dx x dy), coronal (dx x dz) and sagittal (dy x dz) views at `zoom`, each edge at least 1.
std::array<TView_Size, 3> Small_View_Sizes(double zoom, int32_t dx, int32_t dy, int32_t dz);

// The line of a slice in the small views, in view pixels: nint(nint((count - position - 1) * scale) * zoom),
// ties to even (the axis is mirrored). `count` and `scale` are the voxel count and scale factor along the
// slice's normal.
int32_t Crosshair_Position(int32_t count, int32_t position, double scale, double zoom);

// One line of a small view.
struct TCrosshair_Line {
  bool Visible = false;
  int32_t Position = 0;  // as computed, before the limit to the view
  int32_t Slice_Kind = 0;
  uint32_t Color = 0;
};
struct TView_Crosshair {
  TCrosshair_Line Horizontal, Vertical;  // a y and an x
};
// The two lines of view `view` (0 axial, 1 coronal, 2 sagittal) from the line positions of the slice
// kinds (axial y_A, coronal c_C, sagittal x_S) and their visibility.
TView_Crosshair Small_View_Crosshair(int32_t view, const std::array<int32_t, 3>& line_positions,
                                     const std::array<bool, 3>& slice_visible);
// A line position limited to the view: 0..edge - 1.
int32_t Limit_To_View(int32_t position, int32_t edge);

// Distance in pixels within which a press or the pointer takes a line.
constexpr int32_t Crosshair_Grip = 4;

// Whether the pointer at (x, y) is near one of the view's two lines (the cross cursor shows); only
// while the view's own slice is visible.
bool Near_Crosshair(const TView_Crosshair& c, bool own_slice_visible, int32_t x, int32_t y);

// A crosshair drag: the slice kind it moves, and whether it follows the mouse's x or y.
struct TCrosshair_Drag {
  int32_t Slice_Kind = 0;
  bool Along_X = true;
  bool operator==(const TCrosshair_Drag&) const = default;
};
// The drag a left press at (x, y) starts, the vertical line taking precedence; none when the view's own
// slice is hidden or no line is near.
std::optional<TCrosshair_Drag> Crosshair_Press(const TView_Crosshair& c, bool own_slice_visible, int32_t x, int32_t y);

// The slice index of a drag at view coordinate c along an axis of `count` voxels and scale factor `scale`:
// nint(count - 1 - c / zoom / scale), limited to 0..count - 1. None when zoom or scale is not positive or
// the axis has no voxels.
std::optional<int32_t> Slice_From_Mouse(double c, int32_t count, double zoom, double scale);

// Alpha of every slice texel: trunc(transparency / 100 * 255) when slice transparency is on, else 255.
uint8_t Slice_Texel_Alpha(bool transparency_enabled, int32_t transparency);

// The texels of a slice plane's texture (tw x th, 0xAARRGGBB) in OpenGL's row order, bottom row first:
// the w x h slice (rows top first) sits in the top-left corner of the texture picture, whole, every
// texel of it with alpha `alpha`; the rest is transparent black. A slice larger than the texture is cut.
std::vector<uint32_t> Slice_Texture_Texels(const uint32_t* slice, int32_t w, int32_t h, int32_t tw, int32_t th,
                                           uint8_t alpha);

}  // namespace qrn
