#pragma once
// A repeat timer for the sliders driven by the test: Advance moves a fake clock and delivers the ticks
// that fall due, one period after another, as a repeating system timer would.

#include <cstdint>
#include <vector>

#include "components/OXT_Level_Window_Slider_Model.h"

namespace qrn {

class TFake_Slider_Timer : public TSlider_Timer {
 public:
  void Start(int interval_ms) override {
    running_ = true;
    interval_ = interval_ms;
    due_ = now_ + interval_ms;
    starts_.push_back(interval_ms);
  }
  void Stop() override { running_ = false; }

  // Moves the clock by `ms` milliseconds, ticking whenever the running timer falls due.
  void Advance(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      ++now_;
      if (running_ && now_ >= due_) {
        due_ = now_ + interval_;
        ++ticks_;
        if (On_Tick) On_Tick();
      }
    }
  }

  bool Running() const { return running_; }
  int Interval() const { return interval_; }
  int Ticks() const { return ticks_; }
  const std::vector<int>& Starts() const { return starts_; }

 private:
  bool running_ = false;
  int interval_ = 0;
  int64_t now_ = 0, due_ = 0;
  int ticks_ = 0;
  std::vector<int> starts_;
};

}  // namespace qrn
