// The volume viewer's readiness, transfer function, slicing and set-up geometry.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "app/volume_viewer/Volume_Viewer_Model.h"

using namespace qrn;

namespace {

std::array<TVec3, 8> Box(const TVec3& lo, const TVec3& hi) {
  std::array<TVec3, 8> c;
  for (int i = 0; i < 8; ++i) {
    const TVec3& n = Box_Line_Nodes[i < 4 ? i : i + 1];
    c[size_t(i)] = {n.x < 0 ? lo.x : hi.x, n.y < 0 ? lo.y : hi.y, n.z < 0 ? lo.z : hi.z};
  }
  return c;
}

double Polygon_Area(const std::vector<TVec3>& p) {
  TVec3 sum;
  for (size_t i = 1; i + 1 < p.size(); ++i) sum = sum + Cross(p[i] - p[0], p[i + 1] - p[0]);
  return Length(sum) / 2;
}

TEST(Volume_Viewer_Model, ReadinessTextsInPrecedence) {
  struct Case {
    bool updating, loaded, tex, glsl, ready, set;
    const char* text;
  };
  const Case cases[] = {
      {false, true, true, true, true, false, ""},
      {false, false, true, true, false, true, Volume_No_File_Text},
      {false, false, false, true, false, true, Volume_No_3D_Textures_Text},
      {false, false, true, false, false, true, Volume_No_Shader_Text},
      {true, true, true, true, false, false, ""},
      {true, false, true, true, false, true, Volume_No_File_Text},
  };
  for (const Case& c : cases) {
    const TRender_Readiness r = Render_Readiness(c.updating, c.loaded, c.tex, c.glsl);
    EXPECT_EQ(r.Ready, c.ready);
    EXPECT_EQ(r.Set_Text, c.set);
    EXPECT_EQ(r.Text, c.text);
  }
}

// An 8-bit study of 0..255, a 16-bit one of 200..1000.
const TTexel_Values Byte_Range{0, 255, 0, false};
const TTexel_Values Box_And_Cube{200, 1000, 2, false};

TEST(Volume_Viewer_Model, TransferFunctionMergesColourAndOpacityRamp) {
  // Full-range grey over a study of 0..255; the opacity ramp from 100 to 200.
  const auto t = Build_Transfer_Function(0, 128, 256, false, 100, 200, Byte_Range, false);
  auto alpha = [&](int i) { return t[size_t(i)] >> 24; };
  auto grey = [&](int i) { return t[size_t(i)] & 0xFF; };
  EXPECT_EQ(alpha(0), 0u);
  EXPECT_EQ(alpha(99), 0u);
  EXPECT_EQ(alpha(255), 255u);
  for (int i = 1; i < 256; ++i) EXPECT_GE(alpha(i), alpha(i - 1)) << i;
  // Under the ramp's lower edge (value 100) every entry carries the edge's colour.
  EXPECT_EQ(t[0] & 0xFFFFFF, t[99] & 0xFFFFFF);
  EXPECT_EQ(grey(99), 100u);
  EXPECT_GT(grey(200), grey(101));
  EXPECT_EQ(t[0] & 0xFF, (t[0] >> 8) & 0xFF);  // grey
}

TEST(Volume_Viewer_Model, ForAMaximumProjectionValuesUnderTheRampAreBlackAndTheRestKeepTheirEntries) {
  // The ramp from 100 to 200 over 0..255, a window whose grey is not black at the ramp's lower edge.
  const auto blended = Build_Transfer_Function(0, 0, 512, false, 100, 200, Byte_Range, false);
  const auto mip = Build_Transfer_Function(0, 0, 512, false, 100, 200, Byte_Range, true);
  ASSERT_GT(blended[0] & 0xFF, 40u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(mip[size_t(i)], i < 100 ? 0u : blended[size_t(i)]) << i;
}

TEST(Volume_Viewer_Model, OpacityRampAboveTheDataIsTransparentAndConstantStudyIsSafe) {
  const auto above = Build_Transfer_Function(0, 500, 1000, false, 2000, 3000, TTexel_Values{0, 1000, 2}, false);
  for (uint32_t v : above) EXPECT_EQ(v >> 24, 0u);
  // Minimum = maximum: every entry stands for the study's one value.
  const auto constant = Build_Transfer_Function(0, 7, 5, false, 0, 128, TTexel_Values{7, 7}, false);
  for (uint32_t v : constant) EXPECT_EQ(v, constant[0]);
  EXPECT_EQ(constant[0] & 0xFF, 2u * 256 / 5);
}

TEST(Volume_Viewer_Model, ColourKindsKeepTheirChannels) {
  // Constant luminance kind 1: the texel is the colour table entry itself (0xAARRGGBB, red in bits 16-23).
  const auto t = Build_Transfer_Function(1, 128, 256, false, 0, 0, Byte_Range, false);
  const auto g = Build_Transfer_Function(0, 128, 256, false, 0, 0, Byte_Range, false);
  EXPECT_NE(t[200] & 0xFFFFFF, g[200] & 0xFFFFFF);
}

// The grey the image viewer gives value v for a window (level, window): black under the low edge
// level - window / 2, white over the high edge, between them 256 steps over the whole window.
int Image_Grey(int64_t v, int64_t level, int64_t window) {
  const int64_t lo = level - window / 2, hi = level + window / 2;
  if (v < lo) return 0;
  if (v > hi) return 255;
  return int(std::min<int64_t>((v - lo) * 256 / window, 255));
}

// The texel the textures hold for value v: the study's range on 0..255.
int Texel_Of(const TTexel_Values& t, int64_t v) {
  const int64_t span = std::max<int64_t>(int64_t(t.Maximum) - t.Minimum, 1);
  return int(std::clamp<int64_t>((v - t.Minimum) * 256 / span, 0, 255));
}

// A byte of the entry the shader looks up for a texel (grey at shift 0, opacity at 24).
double Shown(const std::array<uint32_t, 256>& entries, int texel, int shift = 0) {
  return double((entries[size_t(texel)] >> shift) & 0xFF);
}

TEST(Volume_Viewer_Model, EveryValueShowsAtTheImageViewersGreyWhateverPartOfTheWindowLiesOutsideTheStudy) {
  struct Case {
    const char* name;
    TTexel_Values texels;
    int32_t level, window;
  };
  const TTexel_Values signed_study{-1000, 3000, 2, true};
  const Case cases[] = {
      {"stored window, both ends outside", Box_And_Cube, 600, 1200},
      {"below the smallest value", Box_And_Cube, 500, 800},
      {"above the largest value", Box_And_Cube, 800, 800},
      {"inside the range", Box_And_Cube, 600, 400},
      {"narrow at the bottom", Box_And_Cube, 220, 300},
      {"100..1000 at 550/1100", TTexel_Values{100, 1000, 2}, 550, 1100},
      {"signed, below", signed_study, -500, 2000},
      {"signed, both", signed_study, 1000, 6000},
      {"8 bits, above", TTexel_Values{10, 200, 0}, 200, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entries =
        Build_Transfer_Function(0, c.level, c.window, false, c.texels.Minimum, c.texels.Maximum, c.texels, false);
    for (int64_t v = c.texels.Minimum; v <= c.texels.Maximum; ++v) {
      const double shown = Shown(entries, Texel_Of(c.texels, v));
      // One texel holds 1/256 of the study's range: in a window narrower than that range its values span
      // more than one grey level.
      const double texel_greys = double(c.texels.Maximum - c.texels.Minimum) / c.window;
      ASSERT_LE(std::fabs(shown - Image_Grey(v, c.level, c.window)), std::max(1.0, texel_greys)) << v;
    }
  }
  // The fixture of the report: 600 at 128 and 1000 at 213, as the image viewer draws them.
  const auto stored = Build_Transfer_Function(0, 600, 1200, false, 200, 1000, Box_And_Cube, false);
  EXPECT_NEAR(Shown(stored, Texel_Of(Box_And_Cube, 600)), 128, 1);
  EXPECT_NEAR(Shown(stored, Texel_Of(Box_And_Cube, 1000)), 213, 1);
}

TEST(Volume_Viewer_Model, TheOpacityRampFollowsTheTransparencyRangeBelowTheStudy) {
  // A ramp from 0 to 400 over a study of 200..1000: the value 200 is half opaque, 300 three quarters.
  const auto t = Build_Transfer_Function(0, 600, 800, false, 0, 400, Box_And_Cube, false);
  auto alpha_of = [&](int64_t v) { return Shown(t, Texel_Of(Box_And_Cube, v), 24); };
  EXPECT_NEAR(alpha_of(200), 128, 2);
  EXPECT_NEAR(alpha_of(300), 192, 2);
  EXPECT_NEAR(alpha_of(500), 255, 0.5);
}

TEST(Volume_Viewer_Model, SlicesLieOnTheirPlanesInsideTheBoxAndFillItsVolume) {
  const TVec3 lo{0, 0, 0}, hi{100, 60, 40};
  const auto corners = Box(lo, hi);
  const TVec3 centre{50, 30, 20}, camera{400, -300, 250};
  const TVolume_Slices s = Slice_Box(corners, camera, centre, 100);
  EXPECT_EQ(s.Count, int32_t(std::nearbyint(2 * Length(corners[0] - centre))));
  EXPECT_EQ(s.Quality, 100);
  EXPECT_DOUBLE_EQ(s.Spacing, 1.0);
  const TVec3 n = Normalize(centre - camera);
  double volume = 0, previous = 1e300;
  for (const auto& p : s.Polygons) {
    ASSERT_GE(p.size(), 3u);
    ASSERT_LE(p.size(), 6u);
    const double v = Dot(n, p[0] - camera);
    EXPECT_LT(v, previous);  // back to front
    previous = v;
    for (const TVec3& q : p) {
      EXPECT_NEAR(Dot(n, q - camera), v, 1e-6);
      EXPECT_GE(q.x, -1e-6);
      EXPECT_LE(q.x, 100 + 1e-6);
      EXPECT_GE(q.y, -1e-6);
      EXPECT_LE(q.y, 60 + 1e-6);
      EXPECT_GE(q.z, -1e-6);
      EXPECT_LE(q.z, 40 + 1e-6);
    }
    // Fan order: every triangle of the fan turns the same way about n.
    for (size_t i = 1; i + 1 < p.size(); ++i) EXPECT_GT(Dot(n, Cross(p[i] - p[0], p[i + 1] - p[0])), -1e-9);
    volume += Polygon_Area(p) * s.Spacing;
  }
  EXPECT_NEAR(volume, 100.0 * 60 * 40, 0.02 * 100 * 60 * 40);
}

TEST(Volume_Viewer_Model, TinyBoxRaisesTheQualityToSixtyFourSlices) {
  const double a = 10 / std::sqrt(3.0);
  const TVolume_Slices s = Slice_Box(Box({-a, -a, -a}, {a, a, a}), {0, -100, 7}, {0, 0, 0}, 64);
  EXPECT_EQ(s.Quality, 320);
  EXPECT_EQ(s.Count, 64);
  const TVolume_Slices none = Slice_Box(Box({5, 5, 5}, {5, 5, 5}), {0, -100, 0}, {5, 5, 5}, 64);
  EXPECT_EQ(none.Count, 0);
  EXPECT_EQ(none.Quality, 64);
  EXPECT_TRUE(none.Polygons.empty());
}

TEST(Volume_Viewer_Model, PolygonShapesNearACornerAcrossTheMiddleAndThroughAFace) {
  const auto c = Box({0, 0, 0}, {10, 10, 10});
  const TVec3 camera{-50, -50, -50}, n = Normalize(TVec3{1, 1, 1});
  std::array<double, 8> d{};
  for (size_t j = 0; j < 8; ++j) d[j] = Dot(n, c[j] - camera);
  const std::array<int, 8> order{0, 1, 3, 4, 2, 5, 7, 6};
  EXPECT_EQ(Slice_Polygon(c, d, order, camera, n, d[0] + 1).size(), 3u);
  EXPECT_EQ(Slice_Polygon(c, d, order, camera, n, Dot(n, TVec3{5, 5, 5} - camera)).size(), 6u);
  EXPECT_TRUE(Slice_Polygon(c, d, order, camera, n, d[0]).empty());  // exactly through the nearest corner
  // Looking along +Y: the plane of the near face gives nothing (its corners are not nearer).
  const TVec3 cam2{5, -50, 5}, n2{0, 1, 0};
  std::array<double, 8> d2{};
  for (size_t j = 0; j < 8; ++j) d2[j] = Dot(n2, c[j] - cam2);
  const std::array<int, 8> order2{0, 1, 4, 5, 2, 3, 6, 7};
  EXPECT_TRUE(Slice_Polygon(c, d2, order2, cam2, n2, 50).empty());
  EXPECT_EQ(Slice_Polygon(c, d2, order2, cam2, n2, 55).size(), 4u);
}

TEST(Volume_Viewer_Model, SetupGeometry) {
  const std::pair<int, int> edges[] = {{0, 1}, {1, 1}, {2, 2}, {128, 128}, {129, 256}, {512, 512}};
  for (auto [n, e] : edges) EXPECT_EQ(Texture_Edge(n), e) << n;
  EXPECT_EQ(Grid_Maximum(250), 250);
  EXPECT_EQ(Grid_Maximum(251), 260);
  EXPECT_EQ(Grid_Maximum(0), 0);
  EXPECT_EQ(Setup_Camera_Position(101, 10, 3), (TVec3{151, 40, 7}));
  TVec3 p, s;
  Clipping_Box_Geometry({99, 0, 0, 59, 0, 39}, 100, p, s);
  EXPECT_EQ(p, (TVec3{50.5, 29.5, 19.5}));
  EXPECT_EQ(s, (TVec3{99, 59, 39}));
  TVec3 p2;
  Clipping_Box_Geometry({101, 2, 0, 59, 0, 39}, 100, p2, s);
  EXPECT_EQ(p2.x, p.x - 2);  // X mirrored
}

TEST(Volume_Viewer_Model, LeftEyeSitsOnTheViewersLeft) {
  TVec3 left, right;
  Stereo_Eye_Positions({0, -100, 0}, {0, 0, 0}, {0, 0, 1}, 100, left, right);
  EXPECT_EQ(left, (TVec3{-50, -100, 0}));
  EXPECT_EQ(right, (TVec3{50, -100, 0}));
}

TEST(Volume_Viewer_Model, StereoMasks) {
  using M = std::array<bool, 3>;
  const M R{true, false, false}, G{false, true, false}, B{false, false, true}, All{true, true, true};
  const M expected[4][2] = {{R, B}, {B, R}, {R, G}, {G, R}};
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < 2; ++p) EXPECT_EQ(Stereo_Color_Mask(k, p), expected[k][p]) << k << " " << p;
  EXPECT_EQ(Stereo_Color_Mask(4, 0), All);
}

}  // namespace
