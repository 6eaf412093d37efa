/*
 * Computes an animated Mandelbrot zoom without any display code. Compute_Fractal counts escape
 * steps eight pixels at a time, colours them through a 180-entry palette and returns a point
 * inside the set, which Move_Fractal_Window then drifts toward while scaling the window.
 * TFractal_Animation owns the images, palette and window and advances one tick per Step: fade in,
 * zoom in, zoom out, fade out, then repeat.
 */
#include "app/program_information/Informationen_Model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qrn {

// Used for i in 0..44: i = 1 gives 5 * round(6.708) = 35, and i = 44 gives 5 * round(44.497) =
// 220; the maximum, 225 at i = 45, still fits the uint8_t casts.
int32_t Palette_Rising(int32_t i) {
  constexpr double kSqrt45 = 6.708203932499369;
  return 5 * static_cast<int32_t>(std::nearbyint(std::sqrt(double(i)) * kSqrt45));
}

// i = 0 reads Rising(45) = 225, and i = 44 reads Rising(1) = 35.
int32_t Palette_Falling(int32_t i) { return Palette_Rising(45 - i); }

TFractal_Palette Build_Fractal_Palette() {
  enum TShape { off, full, rising, falling };
  // Per group: red, green, blue.
  static constexpr TShape kGroups[4][3] = {
      {off, off, rising}, {rising, rising, full}, {full, full, falling}, {falling, falling, off}};
  auto value = [](TShape s, int32_t i) -> uint8_t {
    switch (s) {
      case off: return 0;
      case full: return 255;
      case rising: return static_cast<uint8_t>(Palette_Rising(i));
      case falling: return static_cast<uint8_t>(Palette_Falling(i));
    }
    return 0;
  };
  TFractal_Palette p;
  for (int32_t g = 0; g < 4; ++g)
    for (int32_t i = 0; i < 45; ++i)
      p[size_t(g * 45 + i)] = {value(kGroups[g][0], i), value(kGroups[g][1], i), value(kGroups[g][2], i)};
  return p;
}

// The test uses x squared from before the step, so n is at least 1; c = (0, 0) never escapes and
// gives 255.
int32_t Fractal_Steps(TComplex_F c) {
  float x = 0, y = 0;
  int32_t n = 0;
  float x2;
  do {
    x2 = x * x;
    const float y2 = y * y;
    const float next_x = x2 - y2 + c.Re;
    y = 2 * x * y + c.Im;
    x = next_x;
    ++n;
  } while (n < 255 && !(x2 > 6.0f));
  return n;
}

// Fractal_Steps for a run of kLanes points side by side: every lane takes every step (a finished lane's
// count stays), so the compiler can run the lanes in vector registers.
constexpr int32_t kLanes = 8;

// Each lane adds its alive flag before clearing it, matching the increment-then-test order of
// Fractal_Steps so both count alike; the loop ends early once no lane is alive.
static void Fractal_Steps_Lanes(const float* c_re, const float* c_im, int32_t* steps) {
  float x[kLanes] = {}, y[kLanes] = {};
  int32_t n[kLanes] = {}, alive[kLanes];
  for (int32_t l = 0; l < kLanes; ++l) alive[l] = 1;
  for (int32_t it = 0; it < 255; ++it) {
    int32_t any = 0;
    for (int32_t l = 0; l < kLanes; ++l) {
      const float x2 = x[l] * x[l], y2 = y[l] * y[l];
      const float next_x = x2 - y2 + c_re[l];
      y[l] = 2 * x[l] * y[l] + c_im[l];
      x[l] = next_x;
      n[l] += alive[l];
      alive[l] &= x2 > 6.0f ? 0 : 1;
      any |= alive[l];
    }
    if (!any) break;
  }
  for (int32_t l = 0; l < kLanes; ++l) steps[l] = n[l];
}

// Row i has imaginary part Imag_Min + i * step_y, so row 0 holds the smallest value.
TComplex_F Compute_Fractal(const TFractal_Window& w, const TFractal_Palette& palette, TRGB_Image& image) {
  TComplex_F target;
  const float step_x = (w.Real_Max - w.Real_Min) / float(image.Width);
  const float step_y = (w.Imag_Max - w.Imag_Min) / float(image.Height);
  for (int32_t i = 0; i < image.Height; ++i) {
    const float c_im = w.Imag_Min + float(i) * step_y;
    for (int32_t a0 = 0; a0 < image.Width; a0 += kLanes) {
      // Spare lanes of a short last group repeat its last column and are never written: Width 70
      // gives a last group at 64 with count 6, and lanes 6 and 7 reuse column 69.
      const int32_t count = std::min(kLanes, image.Width - a0);
      float re[kLanes], im[kLanes];
      int32_t steps[kLanes];
      for (int32_t l = 0; l < kLanes; ++l) {
        re[l] = w.Real_Min + float(a0 + std::min(l, count - 1)) * step_x;
        im[l] = c_im;
      }
      Fractal_Steps_Lanes(re, im, steps);
      for (int32_t l = 0; l < count; ++l) {
        if (steps[l] >= 255) {
          image.At(a0 + l, i) = TRGB{};
          target = {re[l], c_im};
        } else {
          // Non-black counts run 1..254, so counts past 179 wrap: 200 uses entry 20.
          image.At(a0 + l, i) = palette[size_t(steps[l] % 180)];
        }
      }
    }
  }
  return target;
}

void Move_Fractal_Window(TFractal_Window& w, TComplex_F target, bool zoom_in, float r1, float r2) {
  const float cx = (w.Real_Min + w.Real_Max) / 2, cy = (w.Imag_Min + w.Imag_Max) / 2;
  float width = w.Real_Max - w.Real_Min, height = w.Imag_Max - w.Imag_Min;
  if (zoom_in) {
    width /= 1.01f;
    height /= 1.01f;
  } else {
    width *= 1.01f;
    height *= 1.01f;
  }
  // Example: cx = -0.6 and target 0 give about -0.594. The r term shifts the window by at most
  // 0.01 * 0.5 / 2, a quarter percent of its new width, either way.
  w.Real_Min = (cx + 0.01f * target.Re) / 1.01f - (1 + 0.01f * (r1 - 0.5f)) * width / 2;
  w.Real_Max = w.Real_Min + width;
  w.Imag_Min = (cy + 0.01f * target.Im) / 1.01f - (1 + 0.01f * (r2 - 0.5f)) * height / 2;
  w.Imag_Max = w.Imag_Min + height;
}

// Picture 200, fractal 0, k 128: d = -25600, d >> 8 = -100, result 100. For k in 0..255 the result
// stays between the two inputs, so the cast never wraps.
uint8_t Blend_Channel(uint8_t picture, uint8_t fractal, int32_t k) {
  // The difference times k, shifted right by 8 (rounding toward minus infinity).
  const int32_t d = (int32_t(fractal) - int32_t(picture)) * k;
  return static_cast<uint8_t>(int32_t(picture) + (d >> 8));
}

// Runs over out's size; picture and fractal need at least as many pixels, which holds in
// TFractal_Animation because all three copy one picture.
void Blend(const TRGB_Image& picture, const TRGB_Image& fractal, int32_t k, TRGB_Image& out) {
  for (size_t i = 0; i < out.Pixels.size(); ++i) {
    const TRGB& p = picture.Pixels[i];
    const TRGB& f = fractal.Pixels[i];
    out.Pixels[i] = {Blend_Channel(p.R, f.R, k), Blend_Channel(p.G, f.G, k), Blend_Channel(p.B, f.B, k)};
  }
}

// fractal_ and blend_ copy picture_ after the move, relying on picture_ being declared before
// them, so all three share one size.
TFractal_Animation::TFractal_Animation(TRGB_Image picture, std::function<float()> random)
    : palette_(Build_Fractal_Palette()),
      picture_(std::move(picture)),
      fractal_(picture_),
      blend_(picture_),
      shown_(&picture_),
      random_(std::move(random)) {}

// The stop check comes before the switch, so once stopped nothing more is computed. Zoom out
// continues from the zoomed-in window; only the start of a cycle resets it.
bool TFractal_Animation::Step() {
  if (Stop_Requested) phase_ = phStopped;
  switch (phase_) {
    case phFade_In:
      // First tick of a cycle: one frame at the default window becomes the fixed image the fade
      // runs against.
      if (!cycle_started_) {
        cycle_started_ = true;
        window_ = TFractal_Window{};
        target_ = Compute_Fractal(window_, palette_, fractal_);
        ++computed_;
        Fade_Mode = 0;
        Fade_Position = 0;
      }
      Fade_Step();
      if (Fade_Position >= Fade_Steps) {
        phase_ = phZoom_In;
        frame_ = 0;
      }
      break;
    case phZoom_In:
      Zoom_Frame(true);
      if (frame_ >= Zoom_Frames) {
        phase_ = phZoom_Out;
        frame_ = 0;
      }
      break;
    case phZoom_Out:
      Zoom_Frame(false);
      if (frame_ >= Zoom_Frames) {
        phase_ = phFade_Out;
        Fade_Mode = 1;
        Fade_Position = 0;
      }
      break;
    case phFade_Out:
      Fade_Step();
      if (Fade_Position >= Fade_Steps) {
        phase_ = phFade_In;
        cycle_started_ = false;
      }
      break;
    case phStopped: return false;
  }
  return true;
}

void TFractal_Animation::Fade_Step() {
  // Blending before the increment gives fade in k = 0..254 and fade out k = 255..1.
  const int32_t k = Fade_Mode == 0 ? Fade_Position : 255 - Fade_Position;
  Blend(picture_, fractal_, k, blend_);
  shown_ = &blend_;
  ++Fade_Position;
}

void TFractal_Animation::Zoom_Frame(bool zoom_in) {
  // The window moves toward the target found in this frame, so the move shows only in the next
  // frame; r1 is drawn before r2.
  target_ = Compute_Fractal(window_, palette_, fractal_);
  ++computed_;
  shown_ = &fractal_;
  const float r1 = random_(), r2 = random_();
  Move_Fractal_Window(window_, target_, zoom_in, r1, r2);
  ++frame_;
}

}  // namespace qrn
