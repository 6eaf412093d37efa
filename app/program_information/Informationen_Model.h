#pragma once
// Display-free arithmetic of the program information window's picture animation: the 180-entry palette,
// the Mandelbrot frame, the zoom step, the cross-fade and the timer-driven sequence fade in, 1200 frames
// zooming in, 1200 zooming out, fade out, again, until a stop is requested.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qrn {

struct TRGB {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRGB&) const = default;
};

using TFractal_Palette = std::array<TRGB, 180>;
// Four groups of 45: black to blue, blue to white, white to yellow, yellow to black.
TFractal_Palette Build_Fractal_Palette();
// The group shapes: 5 * nint(sqrt(i) * sqrt(45)), and the same read backwards from i = 1.
int32_t Palette_Rising(int32_t i);
int32_t Palette_Falling(int32_t i);

// A window of the complex plane (single precision, as the frames are computed).
struct TFractal_Window {
  float Real_Min = -2.6f, Real_Max = 1.4f, Imag_Min = -2.1f, Imag_Max = 1.9f;
};

struct TComplex_F {
  float Re = 0, Im = 0;
};

// Steps until the real part's square before a step exceeds 6.0, at most 255.
int32_t Fractal_Steps(TComplex_F c);

// A 24-bit picture, rows from the top.
struct TRGB_Image {
  int32_t Width = 0, Height = 0;
  std::vector<TRGB> Pixels;
  TRGB& At(int32_t x, int32_t y) { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
  const TRGB& At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Fills `image` (its size kept): a point that reaches 255 steps is black, others palette entry
// steps mod 180. Returns the target point: the last black point in scan order, (0, 0) without one.
TComplex_F Compute_Fractal(const TFractal_Window& w, const TFractal_Palette& palette, TRGB_Image& image);

// One frame of the zoom: the size shrinks (grows) by 1.01, the centre drifts 1/101 of the way to the
// target, jittered by r1, r2 in [0, 1).
void Move_Fractal_Window(TFractal_Window& w, TComplex_F target, bool zoom_in, float r1, float r2);

// picture + ((fractal - picture) * k) >> 8 per channel (arithmetic shift).
uint8_t Blend_Channel(uint8_t picture, uint8_t fractal, int32_t k);
void Blend(const TRGB_Image& picture, const TRGB_Image& fractal, int32_t k, TRGB_Image& out);

// The sequence, one step per timer tick.
class TFractal_Animation {
 public:
  enum TPhase : uint8_t { phFade_In, phZoom_In, phZoom_Out, phFade_Out, phStopped };
  static constexpr int32_t Fade_Steps = 255;
  static constexpr int32_t Zoom_Frames = 1200;

  // `random` gives numbers in [0, 1).
  TFractal_Animation(TRGB_Image picture, std::function<float()> random);

  // Ends the sequence at the next step (no further frame is computed).
  void Request_Stop() { Stop_Requested = true; }
  // One fade step or one frame; false once stopped. Image() is what to show afterwards.
  bool Step();
  const TRGB_Image& Image() const { return *shown_; }

  bool Stop_Requested = false;
  uint8_t Fade_Mode = 0;  // 0 fade in, 1 fade out
  int32_t Fade_Position = 0;
  TPhase Phase() const { return phase_; }
  int32_t Frame() const { return frame_; }
  int32_t Frames_Computed() const { return computed_; }
  const TFractal_Window& Window() const { return window_; }
  const TFractal_Palette& Palette() const { return palette_; }

 private:
  void Fade_Step();
  void Zoom_Frame(bool zoom_in);

  TFractal_Palette palette_;
  TRGB_Image picture_, fractal_, blend_;
  const TRGB_Image* shown_;
  std::function<float()> random_;
  TFractal_Window window_;
  TComplex_F target_;
  TPhase phase_ = phFade_In;
  bool cycle_started_ = false;
  int32_t frame_ = 0;
  int32_t computed_ = 0;
};

}  // namespace qrn
