// The picture animation of the program information window: palette, steps, zoom, fade, sequence.

#include "app/program_information/Informationen_Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace qrn {
namespace {

TRGB_Image Filled(int32_t w, int32_t h, TRGB c) { return TRGB_Image{w, h, std::vector<TRGB>(size_t(w * h), c)}; }

TEST(Informationen_Palette, GroupShapesAndEntries) {
  const int32_t rising[] = {0, 35, 45, 60, 65, 75};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Palette_Rising(i), rising[i]) << i;
  EXPECT_EQ(Palette_Rising(43), 220);
  EXPECT_EQ(Palette_Rising(44), 220);
  EXPECT_EQ(Palette_Falling(0), 225);
  EXPECT_EQ(Palette_Falling(1), 220);
  EXPECT_EQ(Palette_Falling(2), 220);
  EXPECT_EQ(Palette_Falling(43), 45);
  EXPECT_EQ(Palette_Falling(44), 35);
  const TFractal_Palette p = Build_Fractal_Palette();
  struct {
    size_t entry;
    TRGB rgb;
  } cases[] = {{0, {0, 0, 0}},       {1, {0, 0, 35}},       {44, {0, 0, 220}},     {45, {0, 0, 255}},
               {46, {35, 35, 255}},  {89, {220, 220, 255}}, {90, {255, 255, 225}}, {134, {255, 255, 35}},
               {135, {225, 225, 0}}, {179, {35, 35, 0}}};
  for (const auto& c : cases) EXPECT_EQ(p[c.entry], c.rgb) << c.entry;
}

TEST(Informationen_Fractal, StepsAndColours) {
  // -2.5: the real part's square after the first step is 6.25 > 6.0, so two steps.
  EXPECT_EQ(Fractal_Steps({-2.5f, 0}), 2);
  EXPECT_EQ(Fractal_Steps({0, 0}), 255);
  EXPECT_EQ(Fractal_Steps({-1, 0}), 255);
  // The limit tests the real part only: for c = 2i, z runs 2i, -4 + 2i, and x^2 = 16 ends the third step.
  EXPECT_EQ(Fractal_Steps({0, 2}), 3);
  const TFractal_Palette p = Build_Fractal_Palette();
  // One pixel at c = -2.5 gets palette entry 2; a whole frame of the start window.
  TRGB_Image one = Filled(1, 1, {9, 9, 9});
  TFractal_Window w{-2.5f, -1.5f, 0, 1};
  const TComplex_F t = Compute_Fractal(w, p, one);
  EXPECT_EQ(one.At(0, 0), p[2]);
  EXPECT_EQ(t.Re, 0.0f);
  EXPECT_EQ(t.Im, 0.0f);
  TRGB_Image frame = Filled(64, 64, {});
  const TComplex_F target = Compute_Fractal(TFractal_Window{}, p, frame);
  // Column a = 40, row 32 is c = (-2.6 + 40 * 4/64, -2.1 + 32 * 4/64) = (-0.1, -0.1): in the set.
  EXPECT_EQ(frame.At(40, 32), TRGB{});
  EXPECT_EQ(frame.At(0, 0), p[Fractal_Steps({-2.6f, -2.1f}) % 180]);
  // The target is the last black pixel in scan order.
  int32_t last = -1;
  for (int32_t i = 0; i < 64 * 64; ++i)
    if (Fractal_Steps({-2.6f + float(i % 64) * 0.0625f, -2.1f + float(i / 64) * 0.0625f}) >= 255) last = i;
  ASSERT_GE(last, 0);
  EXPECT_FLOAT_EQ(target.Re, -2.6f + float(last % 64) * 0.0625f);
  EXPECT_FLOAT_EQ(target.Im, -2.1f + float(last / 64) * 0.0625f);
}

TEST(Informationen_Fractal, FrameEqualsThePointByPointSteps) {
  const TFractal_Palette p = Build_Fractal_Palette();
  const TFractal_Window windows[] = {{}, {-0.8f, -0.7f, 0.05f, 0.15f}, {-0.2f, 0.0f, -0.1f, 0.1f}, {2, 3, 2, 3}};
  for (const TFractal_Window& w : windows) {
    for (auto [width, height] : {std::pair{64, 64}, std::pair{13, 7}}) {
      TRGB_Image frame = Filled(width, height, {1, 2, 3});
      Compute_Fractal(w, p, frame);
      const float sx = (w.Real_Max - w.Real_Min) / float(width), sy = (w.Imag_Max - w.Imag_Min) / float(height);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t n = Fractal_Steps({w.Real_Min + float(x) * sx, w.Imag_Min + float(y) * sy});
          ASSERT_EQ(frame.At(x, y), n >= 255 ? TRGB{} : p[size_t(n % 180)]) << x << " " << y;
        }
    }
  }
}

TEST(Informationen_Fractal, ZoomStep) {
  TFractal_Window w;  // centre (-0.6, -0.1), size 4 x 4
  Move_Fractal_Window(w, {1, 1}, true, 0.5f, 0.5f);
  EXPECT_NEAR(w.Real_Max - w.Real_Min, 4 / 1.01, 1e-5);
  EXPECT_NEAR((w.Real_Min + w.Real_Max) / 2, (-0.6 + 0.01) / 1.01, 1e-5);
  EXPECT_NEAR((w.Imag_Min + w.Imag_Max) / 2, (-0.1 + 0.01) / 1.01, 1e-5);
  // Jitter: r = 0 moves the window by a quarter percent of its size.
  TFractal_Window a, b;
  Move_Fractal_Window(a, {}, false, 0, 0.5f);
  Move_Fractal_Window(b, {}, false, 0.5f, 0.5f);
  EXPECT_NEAR(a.Real_Max - a.Real_Min, 4 * 1.01, 1e-5);
  EXPECT_NEAR(a.Real_Min - b.Real_Min, 0.005 * 4 * 1.01 / 2, 1e-5);
  // No pixel in the set: the target is (0, 0) and the centre drifts towards it.
  TFractal_Window far{2, 3, 2, 3};
  TRGB_Image frame = Filled(8, 8, {});
  const TComplex_F t = Compute_Fractal(far, Build_Fractal_Palette(), frame);
  Move_Fractal_Window(far, t, true, 0.5f, 0.5f);
  EXPECT_NEAR((far.Real_Min + far.Real_Max) / 2, 2.5 / 1.01, 1e-5);
  EXPECT_NEAR((far.Imag_Min + far.Imag_Max) / 2, 2.5 / 1.01, 1e-5);
}

TEST(Informationen_Fade, BlendArithmetic) {
  EXPECT_EQ(Blend_Channel(100, 200, 0), 100);
  EXPECT_EQ(Blend_Channel(100, 200, 128), 150);
  EXPECT_EQ(Blend_Channel(0, 255, 255), 254);
  EXPECT_EQ(Blend_Channel(200, 100, 128), 150);
  // A negative difference rounds toward minus infinity: -1 * 1 >> 8 = -1.
  EXPECT_EQ(Blend_Channel(10, 9, 1), 9);
  EXPECT_EQ(Blend_Channel(255, 0, 255), 0);  // -65025 >> 8 = -255
}

TEST(Informationen_Animation, SequenceOfPhases) {
  TFractal_Animation a(Filled(16, 16, {200, 100, 50}), [] { return 0.5f; });
  EXPECT_EQ(a.Image().At(0, 0), (TRGB{200, 100, 50}));
  // Fade in: 255 steps of k = 0..254, from the picture.
  ASSERT_TRUE(a.Step());
  EXPECT_EQ(a.Image().At(0, 0), (TRGB{200, 100, 50}));  // k = 0
  EXPECT_EQ(a.Fade_Mode, 0);
  for (int i = 1; i < 255; ++i) ASSERT_TRUE(a.Step());
  EXPECT_EQ(a.Fade_Position, 255);
  EXPECT_EQ(a.Phase(), TFractal_Animation::phZoom_In);
  EXPECT_EQ(a.Frames_Computed(), 1);
  const float width0 = a.Window().Real_Max - a.Window().Real_Min;
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(a.Step());
  EXPECT_EQ(a.Phase(), TFractal_Animation::phZoom_Out);
  EXPECT_NEAR(a.Window().Real_Max - a.Window().Real_Min, width0 / std::pow(1.01, 1200), width0 * 1e-3);
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(a.Step());
  EXPECT_EQ(a.Phase(), TFractal_Animation::phFade_Out);
  EXPECT_EQ(a.Frames_Computed(), 2401);
  // Fade out: k = 255 - position, down to 1, then a new cycle from the start window.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(a.Step());
  for (const TRGB& px : a.Image().Pixels) {  // k = 1: within one of the picture
    EXPECT_LE(std::abs(int(px.R) - 200), 1);
    EXPECT_LE(std::abs(int(px.G) - 100), 1);
    EXPECT_LE(std::abs(int(px.B) - 50), 1);
  }
  EXPECT_EQ(a.Phase(), TFractal_Animation::phFade_In);
  ASSERT_TRUE(a.Step());
  EXPECT_EQ(a.Frames_Computed(), 2402);
  EXPECT_FLOAT_EQ(a.Window().Real_Min, -2.6f);
}

TEST(Informationen_Animation, StopDuringAFadeEndsWithoutAnotherFrame) {
  TFractal_Animation a(Filled(8, 8, {}), [] { return 0.25f; });
  for (int i = 0; i < 100; ++i) a.Step();
  EXPECT_EQ(a.Phase(), TFractal_Animation::phFade_In);
  const int32_t computed = a.Frames_Computed();
  a.Request_Stop();
  EXPECT_FALSE(a.Step());
  EXPECT_FALSE(a.Step());
  EXPECT_EQ(a.Phase(), TFractal_Animation::phStopped);
  EXPECT_EQ(a.Frames_Computed(), computed);
}

}  // namespace
}  // namespace qrn
