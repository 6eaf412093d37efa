// The volume viewer's toolkit-free parts: readiness, transfer function, view-aligned slicing, set-up
// geometry and stereo placement.

#include "app/volume_viewer/Volume_Viewer_Model.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/common/Diverse_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

const char* const Volume_No_File_Text = "No file open";
const char* const Volume_No_3D_Textures_Text =
    "The graphics card does not support 3D textures - Volume Rendering disabled.";
const char* const Volume_No_Shader_Text = "The graphics card does not support Cg (C for Graphics)";

TRender_Readiness Render_Readiness(bool updating, bool data_loaded, bool textures_3d, bool shaders) {
  TRender_Readiness r;
  // Ready needs every condition; any failure falls through to pick the message.
  if (!updating && data_loaded && textures_3d && shaders) {
    r.Ready = true;
    return r;
  }
  // Later checks win.
  if (!data_loaded) r.Text = Volume_No_File_Text;
  if (!textures_3d) r.Text = Volume_No_3D_Textures_Text;
  if (!shaders) r.Text = Volume_No_Shader_Text;
  // When only an open update blocks, Text stays empty, so Set_Text is false and the HUD keeps its
  // current text.
  r.Set_Text = !r.Text.empty();
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Transfer function

namespace {

// The middle one of the study values that texel i holds.
int64_t Transfer_Entry_Value(const TTexel_Values& texels, int32_t i) {
  // The grey table's window over the study: from its low edge a, 256 steps over the span w (at least 1).
  const int64_t lo = texels.Minimum, hi = std::max(texels.Minimum, texels.Maximum);
  // Example: Minimum 0, Maximum 255 gives w 255 and a 0, so grey g maps back to value g; Maximum
  // 1023 gives grey 1 the values 4..7 and returns 6.
  const int64_t w = std::max<int64_t>(int64_t(texels.Maximum) - texels.Minimum, 1);
  const int64_t a = (int64_t(texels.Minimum) + texels.Maximum) / 2 - w / 2;
  const int64_t g = std::clamp(i, 0, 255);
  // Grey g holds the values v with (v - a) 256 / w = g; 0 also those under a, 255 those over the window.
  auto first_of = [&](int64_t grey) { return a + (grey * w + 255) / 256; };
  const int64_t first = g == 0 ? lo : std::max(first_of(g), lo);
  const int64_t last = g == 255 ? hi : std::min(first_of(g + 1) - 1, hi);
  // With a narrow range, e.g. 0..10, several greys cover no whole value (first_of(1) = first_of(2)
  // = 1), so the centre of the grey's slice of the window is used, clamped to the study range.
  if (first > last) return std::clamp(a + ((2 * g + 1) * w + 256) / 512, lo, hi);  // a grey no value maps onto
  return first + (last - first + 1) / 2;
}

}  // namespace

std::array<uint32_t, 256> Build_Transfer_Function(int32_t lut_kind, int32_t level, int32_t window, bool inverted,
                                                  int32_t transparency_left, int32_t transparency_right,
                                                  const TTexel_Values& texels, bool mip) {
  // Colours and opacities in study values, through the image viewer's table.
  auto colour = std::make_unique<TColor_LUT>();
  // Opacity comes from a grey table (kind 0) whose level is the middle of the transparency range
  // and whose window is its width, e.g. 0..128 gives level 64 and window 128.
  auto opacity = std::make_unique<TColor_LUT>();
  colour->fill(0);
  opacity->fill(0);
  Build_Color_LUT(*colour, uint8_t(lut_kind), texels.Pixel_Type, level, window, inverted, texels.Signed);
  const int64_t ramp_level = (int64_t(transparency_left) + transparency_right) / 2;
  const int64_t ramp_window = int64_t(transparency_right) - transparency_left;
  Build_Color_LUT(*opacity, 0, texels.Pixel_Type, int32_t(ramp_level), int32_t(ramp_window), false, texels.Signed);
  // Values index the tables from -LUT_Offset on.
  auto entry = [](const TColor_LUT& lut, int64_t v) {
    // Values beyond the table's index range take its first or last entry.
    return lut[size_t(std::clamp<int64_t>(v + LUT_Offset, 0, LUT_Size - 1))];
  };
  // The ramp's lower edge in study values, e.g. 64 - 128/2 = 0, clamped into the study's range; a
  // zero or negative window counts as 1.
  const int64_t edge = std::clamp<int64_t>(ramp_level - std::max<int64_t>(ramp_window, 1) / 2, texels.Minimum,
                                           std::max(texels.Minimum, texels.Maximum));
  std::array<uint32_t, 256> entries{};
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t v = Transfer_Entry_Value(texels, i);
    // Skipped entries stay 0: black with zero alpha.
    if (mip && v < edge) continue;  // black: under the maximum it never wins over anything
    // Values under the edge take the edge's colour but keep their own opacity from the ramp.
    const uint32_t rgb = entry(*colour, v < edge ? edge : v) & 0xFFFFFFu;
    const uint32_t alpha = entry(*opacity, v) & 0xFFu;
    entries[size_t(i)] = (alpha << 24) | rgb;
  }
  return entries;
}

// ---------------------------------------------------------------------------------------------------
// Slicing

const int Box_Corner_Neighbours[8][3] = {{3, 1, 4}, {0, 2, 5}, {1, 3, 6}, {2, 0, 7},
                                         {7, 5, 0}, {4, 6, 1}, {5, 7, 2}, {6, 4, 3}};

const TVec3 Box_Line_Nodes[16] = {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5},
                                  {-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, 0.5},
                                  {-0.5, 0.5, 0.5},   {-0.5, -0.5, 0.5}, {-0.5, 0.5, 0.5}, {-0.5, 0.5, -0.5},
                                  {0.5, 0.5, -0.5},   {0.5, 0.5, 0.5},   {0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}};

namespace {
// Insertion sort by ascending key; an element is placed before elements of equal key.
template <typename T>
void Sort_Before_Equal(std::vector<T>& items, const std::vector<double>& keys_in, size_t first) {
  // The keys are copied so they can move with their items while the caller's keys stay untouched.
  std::vector<double> keys = keys_in;
  for (size_t j = first + 1; j < items.size(); ++j) {
    const T item = items[j];
    const double key = keys[j];
    size_t i = j;
    // Shifting past equal keys (>=) puts a later item before earlier items with the same key.
    while (i > first && keys[i - 1] >= key) {
      items[i] = items[i - 1];
      keys[i] = keys[i - 1];
      --i;
    }
    items[i] = item;
    keys[i] = key;
  }
}
}  // namespace

std::vector<TVec3> Slice_Polygon(const std::array<TVec3, 8>& corners, const std::array<double, 8>& d,
                                 const std::array<int, 8>& order, const TVec3& camera, const TVec3& n, double v) {
  std::vector<TVec3> p;
  const TVec3 on_plane = camera + n * v;
  for (int r : order) {
    // The corners come in ascending depth, so once one lies at or beyond the plane, all later ones
    // do too.
    if (d[size_t(r)] >= v) break;
    const TVec3& a = corners[size_t(r)];
    for (int q : Box_Corner_Neighbours[r]) {
      // Only edges running to a corner beyond the plane cross it; then d[q] - d[r] = n·edge is
      // positive, so the division is defined.
      if (d[size_t(q)] <= v) continue;
      const TVec3 edge = corners[size_t(q)] - a;
      // The clamp keeps rounding from placing a point off the edge.
      const double t = std::clamp(Dot(n, on_plane - a) / Dot(n, edge), 0.0, 1.0);
      p.push_back(a + edge * t);
    }
  }
  // Fewer than three points enclose no area, e.g. a plane that only touches a corner.
  if (p.size() < 3) return {};
  const TVec3 u = Normalize(p[1] - p[0]);
  std::vector<double> keys(p.size(), 0.0);
  for (size_t i = 1; i < p.size(); ++i) {
    const TVec3 w = Normalize(p[i] - p[0]);
    // Key is 1 - cos of the angle at p0 from the first edge, signed by the side along n. Because
    // p0 is a vertex of the convex cut, this key grows with the angle, so sorting from index 1
    // gives fan order about p0.
    keys[i] = (1 - Dot(u, w)) * (Dot(n, Cross(u, w)) >= 0 ? 1 : -1);
  }
  Sort_Before_Equal(p, keys, 1);
  return p;
}

TVolume_Slices Slice_Box(const std::array<TVec3, 8>& corners, const TVec3& camera, const TVec3& centre,
                         int32_t quality) {
  TVolume_Slices s;
  s.Quality = quality;
  const double half_diagonal = Length(corners[0] - centre);
  // A zero, tiny or non-finite extent returns no slices with the quality unchanged.
  if (!(half_diagonal >= 1e-6) || !std::isfinite(half_diagonal)) return s;
  const TVec3 n = Normalize(centre - camera);
  const double d0 = Length(centre - camera);
  std::array<double, 8> d{};
  // d holds each corner's depth along the view direction from the camera.
  for (size_t j = 0; j < 8; ++j) d[j] = Dot(n, corners[j] - camera);
  std::vector<int> order_v = {0, 1, 2, 3, 4, 5, 6, 7};
  Sort_Before_Equal(order_v, std::vector<double>{d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]}, 0);
  std::array<int, 8> order{};
  std::copy(order_v.begin(), order_v.end(), order.begin());

  // Slice count is the box diagonal times quality / 100, e.g. half-diagonal 100 at quality 64
  // gives 128.
  auto count = [&](int32_t q) { return Round_To_Int32(2.0 * half_diagonal * q / 100.0); };
  int32_t t = count(s.Quality);
  // Example: half-diagonal 20 at quality 64 gives 26 slices, so the quality is raised to 64 / 2 /
  // 20 × 100 = 160, which gives 64 slices.
  if (t < 64) {
    s.Quality = Round_To_Int32(64.0 / 2.0 / half_diagonal * 100.0);
    t = count(s.Quality);
  }
  if (t <= 0 || s.Quality <= 0) return s;
  s.Count = t;
  // Quality 160 gives a spacing of 0.625 display voxels.
  s.Spacing = 100.0 / s.Quality;
  // The first plane lies half the stack beyond the centre's depth, e.g. 64 × 0.625 / 2 = 20, the
  // far end of the box. v then steps toward the camera, so the polygons come back to front.
  double v = t * s.Spacing / 2 + d0;
  s.Polygons.reserve(size_t(t));
  for (int32_t k = 0; k < t; ++k, v -= s.Spacing) {
    std::vector<TVec3> p = Slice_Polygon(corners, d, order, camera, n, v);
    // Empty cuts are dropped, so Polygons can hold fewer than Count.
    if (!p.empty()) s.Polygons.push_back(std::move(p));
  }
  return s;
}

// ---------------------------------------------------------------------------------------------------
// Set-up geometry

int32_t Texture_Edge(int32_t n) { return n <= 1 ? 1 : int32_t(1) << Get_Significant_Bits(n - 1); }

// Example: 123 gives 130, and 120 stays 120.
int32_t Grid_Maximum(int32_t d) { return (10 + d - 1) / 10 * 10; }

TVec3 Setup_Camera_Position(int32_t dx, int32_t dy, int32_t dz) {
  // The int64 products avoid overflow, and the division truncates, e.g. dx 101 gives 151.
  return {double(int64_t(dx) * 150 / 100), double(int64_t(dy) * 400 / 100), double(int64_t(dz) * 250 / 100)};
}

void Clipping_Box_Geometry(const std::array<int32_t, 6>& b, int32_t dx, TVec3& position, TVec3& scale) {
  // X0 is the high bound, e.g. dx 200 with X0 150 and X1 50 gives centre x 100 and edge 100.
  position = {dx - (b[0] + b[1]) / 2.0, (b[2] + b[3]) / 2.0, (b[4] + b[5]) / 2.0};
  scale = {double(b[0] - b[1]), double(b[3] - b[2]), double(b[5] - b[4])};
}

void Stereo_Eye_Positions(const TVec3& camera, const TVec3& target, const TVec3& up, double eye_distance, TVec3& left,
                          TVec3& right) {
  const TVec3 f = Normalize(target - camera);
  TVec3 r = Cross(f, up);
  // Right is forward × up; when up is parallel to the view, any perpendicular is used instead.
  r = Length(r) < 1e-6 ? Any_Perpendicular(f) : Normalize(r);
  left = camera - r * (eye_distance / 2);
  right = camera + r * (eye_distance / 2);
}

std::array<bool, 3> Stereo_Color_Mask(int32_t kind, int32_t pass) {
  static const std::array<bool, 3> R{true, false, false}, G{false, true, false}, B{false, false, true};
  switch (kind) {
    // Pass 0 takes the first colour and every other pass the second: kind 0 is red/blue, kind 1
    // blue/red, kind 2 red/green, kind 3 green/red.
    case 0: return pass == 0 ? R : B;
    case 1: return pass == 0 ? B : R;
    case 2: return pass == 0 ? R : G;
    case 3: return pass == 0 ? G : R;
    default: return {true, true, true};
  }
}

}  // namespace qrn
