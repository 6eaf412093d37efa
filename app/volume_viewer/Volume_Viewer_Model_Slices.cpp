/*
 * Pure computations for the three small views and the slice textures. Small_View_Zoom picks one
 * zoom for all views, and Small_View_Sizes turns it into pixel sizes. Crosshair_Position places
 * each slice's line, Small_View_Crosshair picks a view's two lines, and Near_Crosshair and
 * Crosshair_Press test the pointer against them. Slice_From_Mouse inverts the line position back
 * to a slice index. Nint supplies the rounding, saturating out-of-range values.
 */
#include "app/volume_viewer/Volume_Viewer_Model_Slices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrn {

// Indexed by slice kind: 0 axial, 1 coronal, 2 sagittal.
const uint32_t Slice_Line_Colors[3] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u};

namespace {

// Nearest integer, ties to even, of a finite value within int32; others give 0 or the nearest end.
int32_t Nint(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return int32_t(r);
}

}  // namespace

double Small_View_Zoom(int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t dz) {
  if (w <= 0 || h <= 0) return 0;
  // -1 means no edge has limited the zoom yet. With w=300, h=200 and dx=150, dy=100, dz=50, the
  // candidates are 2, 2 and 4, so the zoom is 2.
  double zoom = -1;
  auto fit = [&](double room, int32_t edge) {
    if (edge <= 0) return;
    const double z = room / edge;
    zoom = zoom < 0 ? z : std::min(zoom, z);
  };
  fit(w, dx);
  fit(std::min(w, h), dy);
  fit(h, dz);
  return zoom < 0 ? 0 : zoom;
}

std::array<TView_Size, 3> Small_View_Sizes(double zoom, int32_t dx, int32_t dy, int32_t dz) {
  // Edges are at least 1, so a zoom of 0 still gives 1 x 1 views.
  auto edge = [&](int32_t d) { return std::max(1, Nint(d * zoom)); };
  return {{{edge(dx), edge(dy)}, {edge(dx), edge(dz)}, {edge(dy), edge(dz)}}};
}

int32_t Crosshair_Position(int32_t count, int32_t position, double scale, double zoom) {
  // The axis is mirrored. With count 100, scale 1 and zoom 2, position 0 gives 99 * 2 = 198, and
  // position 99 gives 0.
  return Nint(Nint((double(count) - position - 1) * scale) * zoom);
}

TView_Crosshair Small_View_Crosshair(int32_t view, const std::array<int32_t, 3>& line_positions,
                                     const std::array<bool, 3>& slice_visible) {
  // Horizontal and vertical line's slice kind per view.
  static const int32_t kinds[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  TView_Crosshair c;
  // A view outside 0..2 returns default lines, both invisible.
  if (view < 0 || view > 2) return c;
  auto line = [&](int32_t kind) {
    return TCrosshair_Line{slice_visible[size_t(kind)], line_positions[size_t(kind)], kind, Slice_Line_Colors[kind]};
  };
  c.Horizontal = line(kinds[view][0]);
  c.Vertical = line(kinds[view][1]);
  return c;
}

int32_t Limit_To_View(int32_t position, int32_t edge) { return std::clamp(position, 0, std::max(edge - 1, 0)); }

bool Near_Crosshair(const TView_Crosshair& c, bool own_slice_visible, int32_t x, int32_t y) {
  // The differences are taken in int64, so extreme positions cannot overflow the subtraction.
  return own_slice_visible && (std::abs(int64_t(x) - c.Vertical.Position) <= Crosshair_Grip ||
                               std::abs(int64_t(y) - c.Horizontal.Position) <= Crosshair_Grip);
}

std::optional<TCrosshair_Drag> Crosshair_Press(const TView_Crosshair& c, bool own_slice_visible, int32_t x, int32_t y) {
  if (!own_slice_visible) return std::nullopt;
  // At a crossing within 4 pixels of both lines, the vertical line wins and the drag follows x.
  if (std::abs(int64_t(x) - c.Vertical.Position) <= Crosshair_Grip) return TCrosshair_Drag{c.Vertical.Slice_Kind, true};
  if (std::abs(int64_t(y) - c.Horizontal.Position) <= Crosshair_Grip)
    return TCrosshair_Drag{c.Horizontal.Slice_Kind, false};
  return std::nullopt;
}

std::optional<int32_t> Slice_From_Mouse(double c, int32_t count, double zoom, double scale) {
  // !(x > 0) also rejects NaN. With count 100, zoom 2, scale 1 and c 198, the result is 99 - 99 =
  // 0.
  if (!(zoom > 0) || !(scale > 0) || count <= 0) return std::nullopt;
  const double v = double(count) - 1 - c / zoom / scale;
  return std::clamp(Nint(v), 0, count - 1);
}

uint8_t Slice_Texel_Alpha(bool transparency_enabled, int32_t transparency) {
  if (!transparency_enabled) return 255;
  const int32_t t = std::clamp(transparency, 0, 100);
  // The percentage is clamped and the result truncated: 50 gives 127.5, stored as 127.
  return uint8_t(int32_t(double(t) / 100 * 255));
}

std::vector<uint32_t> Slice_Texture_Texels(const uint32_t* slice, int32_t w, int32_t h, int32_t tw, int32_t th,
                                           uint8_t alpha) {
  tw = std::max(tw, 0);
  th = std::max(th, 0);
  // Texels start as 0, so anything outside the slice, or a whole texture for a null slice, is
  // transparent black.
  std::vector<uint32_t> texels(size_t(tw) * size_t(th), 0);
  if (!slice) return texels;
  const int32_t cw = std::clamp(w, 0, tw), ch = std::clamp(h, 0, th);
  const uint32_t a = uint32_t(alpha) << 24;
  for (int32_t r = 0; r < ch; ++r) {
    // The source stride is w, not the cut width cw, so each row still starts at a whole slice row.
    const uint32_t* src = slice + size_t(r) * size_t(std::max(w, 0));
    // Slice row r goes to texture row th - 1 - r; with th 256, row 0 lands in row 255.
    uint32_t* dst = texels.data() + size_t(th - 1 - r) * size_t(tw);
    for (int32_t c = 0; c < cw; ++c) dst[c] = (src[c] & 0x00FFFFFFu) | a;
  }
  return texels;
}

}  // namespace qrn
