// Frame cost of the program information window's picture animation: the 64 x 64 Mandelbrot frame with
// its zoom step, over the whole sequence (fade in, 1200 frames in, 1200 out, fade out), and one fade
// step. The window runs one step every 10 ms, so a frame of at most 2 ms keeps the load of a core
// under a fifth.
//
//   bench_Informationen_Frame [CYCLES]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/program_information/Informationen_Model.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 3;
  qrn::TRGB_Image picture{64, 64, std::vector<qrn::TRGB>(64 * 64, qrn::TRGB{90, 90, 90})};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  qrn::TFractal_Animation a(picture, [&] { return u(rng); });
  std::vector<double> frame_ms, fade_ms;
  const int steps = cycles * (2 * qrn::TFractal_Animation::Fade_Steps + 2 * qrn::TFractal_Animation::Zoom_Frames);
  for (int i = 0; i < steps; ++i) {
    const bool frame =
        a.Phase() == qrn::TFractal_Animation::phZoom_In || a.Phase() == qrn::TFractal_Animation::phZoom_Out;
    const auto t0 = Clock::now();
    a.Step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    (frame ? frame_ms : fade_ms).push_back(ms);
  }
  auto report = [](const char* name, std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    std::printf("%-12s %6zu steps: mean %.3f ms, median %.3f ms, 99th %.3f ms, max %.3f ms\n", name, v.size(),
                sum / double(v.size()), v[v.size() / 2], v[v.size() * 99 / 100], v.back());
  };
  // The dearest frame: every pixel in the set, 255 steps each.
  std::vector<double> worst_ms;
  qrn::TRGB_Image frame = picture;
  const qrn::TFractal_Palette palette = qrn::Build_Fractal_Palette();
  for (int i = 0; i < 300; ++i) {
    const auto t0 = Clock::now();
    qrn::Compute_Fractal(qrn::TFractal_Window{-0.3f, -0.1f, -0.1f, 0.1f}, palette, frame);
    worst_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("%d cycles\n", cycles);
  report("zoom frame", frame_ms);
  report("fade step", fade_ms);
  report("all in set", worst_ms);
  return 0;
}
