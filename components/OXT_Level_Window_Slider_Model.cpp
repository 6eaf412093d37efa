// The sliders' shared model: picture names and sizes, tick values, and the base both sliders derive from
// (range, pictures, repeat timer, thumb pressing and tracking).

#include "components/OXT_Level_Window_Slider_Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

// Mapping arithmetic runs in extended precision; the rounding is to nearest with halves to even, and the
// conversion back to an integer saturates (never undefined behaviour).
int64_t Round_Extended(long double v) { return Round_To_Int64(double(std::nearbyintl(v))); }

// Narrows the 64-bit intermediate results of the tick, step and mapping arithmetic back to the
// 32-bit value type.
int32_t C32(int64_t v) { return Clamp_To_Int32(v); }

// Installed by Set_Timer when no timer is given, so Start_Repeat and Stop_Repeat can call the
// timer unconditionally; it never calls On_Tick, so a ruler press steps only once.
class TInert_Slider_Timer : public TSlider_Timer {
 public:
  void Start(int) override {}
  void Stop() override {}
};

struct TPicture_Entry {
  const char* name;
  TSlider_Size size;
};

// The first eleven entries follow T_Slider_Image order (slot n is entry n); the last three are the
// soAdjustMainThumb thumb set, reachable only by name through Slider_Default_Picture_Size.
const TPicture_Entry Picture_Table[] = {
    {"LW_RULER", {10, 6}},        {"LW_RULER_BW", {128, 8}},
    {"LW_RULER_COLOR", {128, 8}}, {"LW_RULER_INCREASING_COLOR", {128, 8}},
    {"LW_LEFT_THUMB", {14, 16}},  {"LW_MAIN_W_THUMB", {14, 13}},
    {"LW_RIGHT_THUMB", {14, 16}}, {"LW_H_THUMB", {14, 13}},
    {"LW_H_RULER", {10, 6}},      {"LW_V_THUMB", {13, 14}},
    {"LW_V_RULER", {6, 10}},      {"LW_LEFT_LR_THUMB", {14, 16}},
    {"LW_MAIN_THUMB", {14, 13}},  {"LW_RIGHT_LR_THUMB", {14, 16}},
};

}  // namespace

const char* const Slider_LR_Thumb_Picture_Names[3] = {"LW_LEFT_LR_THUMB", "LW_MAIN_THUMB", "LW_RIGHT_LR_THUMB"};

const char* Slider_Default_Picture_Name(T_Slider_Image slot) {
  // Slots at or beyond Slider_Image_Count get an empty name, so the three trailing table entries
  // are never returned by slot.
  if (slot >= Slider_Image_Count) return "";
  return Picture_Table[slot].name;
}

TSlider_Size Slider_Default_Picture_Size(const std::string& name) {
  // Linear search; the first entry with an equal name wins, and an unknown name falls through to 0
  // x 0.
  for (const TPicture_Entry& e : Picture_Table)
    if (name == e.name) return e.size;
  return {};
}

// Worked example: range 0..100, step 10, track 20 px. With k = 1 there are 10 gaps of 2 px, too
// close; with k = 2 there are 5 gaps of 4 px. The result is 0, 20, 40, 60, 80, 100.
std::vector<int32_t> Slider_Tick_Values(int32_t min_value, int32_t max_value, int32_t step, int32_t track_length) {
  const int64_t span = int64_t(max_value) - min_value;
  const int64_t s = std::max<int64_t>(1, step);
  const int64_t w = track_length;
  auto ticks_for = [&](int64_t k) { return Round_Extended((long double)span / ((long double)s * (long double)k)); };
  // g is the number of gaps. With zero or fewer gaps the spacing is the whole track.
  auto spacing_for = [&](int64_t g) { return g + 1 > 1 ? w / g : w; };
  // A track without length puts every tick on one point: the two ends are enough (the factor search
  // would otherwise accept k = 1 and ask for one tick per step of the whole range).
  if (w <= 0) {
    if (span < 0) return {};
    if (span == 0) return {max_value};
    return {min_value, max_value};
  }
  auto good = [&](int64_t k) {
    const int64_t spacing = spacing_for(ticks_for(k));
    // On a track shorter than 4 px, a spacing equal to the whole track still counts, so the search
    // always ends.
    return spacing >= 4 || spacing >= w;
  };
  // The first factor k = 1, 2, ... that is good. The spacing never shrinks as k grows, so a binary search
  // finds the same k as counting up, without millions of steps on a wide range.
  int64_t lo = 1, hi = std::max<int64_t>(1, span / s + 1);
  if (!good(hi)) hi = lo;  // cannot happen for a sane track; keeps the search bounded regardless
  while (lo < hi) {
    // At hi = span / s + 1 the gap count rounds to 0 or 1 and the spacing is the whole track. The
    // upper end is therefore good, and the search only narrows toward the smallest good k.
    const int64_t mid = lo + (hi - lo) / 2;
    if (good(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  const int64_t k = lo;
  // Only a reversed range gives a negative gap count. If that count is -1 or lower, count drops
  // below 1 and no ticks are returned.
  const int64_t count = ticks_for(k) + 1;
  std::vector<int32_t> values;
  if (count < 1) return values;
  values.reserve(size_t(count));
  // Ticks sit at whole multiples of s * k from the minimum, and the maximum is appended
  // regardless. Example: 0..95 with step 10 on 200 px gives 0, 10, ..., 90, 95, so the last gap is
  // only 5.
  for (int64_t i = 0; i + 1 < count; ++i) values.push_back(C32(min_value + i * s * k));
  values.push_back(max_value);
  return values;
}

// Example with value 25 and increment 10: 2.5 rounds to 2. Direction 3 then gives 30 and direction
// 4 gives 10, before the result is limited to the range. The int64 arithmetic keeps the extra
// increment from overflowing.
bool Slider_Step_Target(int32_t value, int direction, int32_t increment, int32_t min_value, int32_t max_value,
                        int32_t& target) {
  const int64_t inc = std::max<int32_t>(1, increment);
  int64_t t;
  switch (direction) {
    case 1: t = min_value; break;
    case 2: t = max_value; break;
    case 3: t = inc * Round_Extended((long double)value / (long double)inc) + inc; break;
    case 4: t = inc * Round_Extended((long double)value / (long double)inc) - inc; break;
    default: return false;
  }
  if (t >= max_value)
    t = max_value;
  else
    t = std::max<int64_t>(t, min_value);
  target = C32(t);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Shared part

TSlider_Model_Base::TSlider_Model_Base() { Set_Timer(nullptr); }

// The timer's On_Tick captures this object, so a running timer is stopped before the model goes
// away.
TSlider_Model_Base::~TSlider_Model_Base() {
  OnChange = nullptr;
  OnChanged = nullptr;
  if (timer_active_) timer_->Stop();
}

void TSlider_Model_Base::Set_Timer(std::unique_ptr<TSlider_Timer> timer) {
  // Stops an active timer before replacing it, so a replaced timer that is still running cannot
  // keep calling Timer_Tick.
  if (timer_ && timer_active_) timer_->Stop();
  timer_active_ = false;
  timer_ = timer ? std::move(timer) : std::make_unique<TInert_Slider_Timer>();
  // Every installed timer reports to this model; the timer must not outlive it.
  timer_->On_Tick = [this] { Timer_Tick(); };
}

void TSlider_Model_Base::Set_Client_Size(int32_t width, int32_t height) {
  // An unchanged size skips the layout. While loading, the layout is left to Loaded.
  if (width == client_width_ && height == client_height_) return;
  client_width_ = width;
  client_height_ = height;
  if (!Loading()) Adjust_Elements();
}

void TSlider_Model_Base::Loaded() {
  // Re-applies each user picture with its stored size. Each re-application lays out once, and a
  // final layout follows.
  for (int slot = 0; slot < Slider_Image_Count; ++slot)
    if (user_images_ & (1u << slot)) Image_Assigned(T_Slider_Image(slot), picture_sizes_[slot]);
  Adjust_Elements();
}

void TSlider_Model_Base::Get_Bounds_Rect(TSlider_Rect& r) const {
  r = {0, 0, client_width_, client_height_};
  // The bevel takes one pixel from every side: a 150 x 40 client gives {1, 1, 149, 39}.
  if (bevel_style_ != bvNone) {
    r.Left += Bevel_Width();
    r.Top += Bevel_Width();
    r.Right -= Bevel_Width();
    r.Bottom -= Bevel_Width();
  }
}

TSlider_Size TSlider_Model_Base::Load_Picture(T_Slider_Image, const std::string& name) {
  // The plain model knows only the table sizes.
  return Slider_Default_Picture_Size(name);
}

void TSlider_Model_Base::Image_Assigned(T_Slider_Image slot, TSlider_Size size) {
  // The size is stored before the layout runs, so Adjust_Elements already sees the new picture.
  picture_sizes_[slot] = size;
  Image_Changed();
  user_images_ = uint16_t(user_images_ | (1u << slot));
  Invalidate();
}

void TSlider_Model_Base::Image_Reset(T_Slider_Image slot) {
  Load_Named_Picture(slot, Slider_Default_Picture_Name(slot));
  user_images_ = uint16_t(user_images_ & ~(1u << slot));
  if (!Loading()) {
    // Resetting a picture to its default drops the matching opaque option: soThumbOpaque for thumb
    // slots, soRulerOpaque for ruler slots. Loading leaves the stored options as they are.
    options_ = Is_Thumb_Slot(slot) ? options_ - soThumbOpaque : options_ - soRulerOpaque;
    Invalidate();
  }
}

void TSlider_Model_Base::Load_Named_Picture(T_Slider_Image slot, const std::string& name) {
  picture_sizes_[slot] = Load_Picture(slot, name);
  Image_Changed();
}

void TSlider_Model_Base::Image_Changed() {
  // Suppressed while Create_Pictures resets all slots, which then lays out once at the end.
  if (!creating_) Adjust_Elements();
}

void TSlider_Model_Base::Create_Pictures() {
  creating_ = true;
  for (int slot = 0; slot < Slider_Image_Count; ++slot) Image_Reset(T_Slider_Image(slot));
  creating_ = false;
  Adjust_Elements();
}

bool TSlider_Model_Base::Store_Increment(int32_t value) {
  const int64_t span = int64_t(max_value_) - min_value_;
  // While loading, the range may not be final yet, so any positive value is accepted without the
  // range check. Zero or negative values, and the current value, return false without a repaint.
  if (Loading() || (value > 0 && value <= span)) {
    if (value > 0 && value != increment_) {
      increment_ = value;
      Invalidate();
      return true;
    }
    return false;
  }
  throw Exception("Wert muß zwischen 1 und " + std::to_string(span) + " liegen");
}

void TSlider_Model_Base::Start_Repeat() {
  // The first repeat waits 400 ms; every later step restarts the timer at 100 ms.
  if (timer_active_) {
    timer_->Stop();
    timer_->Start(100);
  } else {
    timer_->Start(400);
    timer_active_ = true;
  }
}

void TSlider_Model_Base::Stop_Repeat() {
  if (timer_active_) {
    timer_->Stop();
    timer_active_ = false;
  }
}

void TSlider_Model_Base::Set_MinValue(int32_t value) {
  // Set_Range belongs to each slider, which keeps its own values inside the new range.
  if (value != min_value_) Set_Range(value, max_value_);
}

void TSlider_Model_Base::Set_MaxValue(int32_t value) {
  if (value != max_value_) Set_Range(min_value_, value);
}

void TSlider_Model_Base::Store_Range(int32_t min_value, int32_t max_value) {
  min_value_ = min_value;
  max_value_ = max_value;
  const int64_t span = int64_t(max_value) - min_value;
  // An empty range keeps an increment of 1: the snapping and the key steps divide by it.
  if (!Loading() && span < increment_) increment_ = C32(std::max<int64_t>(1, span));
  if (options_.Contains(soShowPoints)) Invalidate();
}

void TSlider_Model_Base::Set_BevelStyle(TBevelCut value) {
  if (value == bevel_style_) return;
  bevel_style_ = value;
  Adjust_Elements();
  Repaint_Now();
}

void TSlider_Model_Base::Store_Edge_Size(int32_t value, int32_t ruler_extent) {
  if (value < 0 || value == edge_size_) return;
  // The edge must leave room on the ruler: with an extent of 20, the largest accepted edge is 9.
  if (2 * int64_t(value) >= ruler_extent) return;
  edge_size_ = value;
  Adjust_Elements();
}

void TSlider_Model_Base::Store_Thumb_States(T_Thumb_States_N& states, T_Thumb_States_N value) {
  // Only 1 or 2 state pictures are allowed; other values are ignored.
  if (value < 1 || value > 2 || value == states) return;
  states = value;
  Adjust_Elements();
}

int64_t TSlider_Model_Base::Value_Offset_Pixels(int32_t value) const {
  const int64_t span = int64_t(max_value_) - min_value_;
  long double f = 0;
  // Example: track 100 px, range 0..1000, value 250 gives 25 px. An empty range maps every value
  // to 0.
  if (span != 0) f = (long double)Track_Length() * ((long double)(int64_t(value) - min_value_) / (long double)span);
  return Round_Extended(f);
}

int64_t TSlider_Model_Base::Pixel_Offset_Value(int64_t offset) const {
  const int64_t span = int64_t(max_value_) - min_value_;
  const int64_t w = Track_Length();
  int64_t t = 0;
  // The result is an offset from MinValue. Example: 25 px on a 100 px track over span 1000 gives
  // 250. With increment 100 and no soSmooth, 2.5 rounds to even, giving 200.
  if (w > 0) t = Round_Extended((long double)offset * (long double)span / (long double)w);
  if (!options_.Contains(soSmooth)) {
    const int64_t inc = std::max<int32_t>(1, increment_);
    t = inc * Round_Extended((long double)t / (long double)inc);
  }
  return t;
}

int32_t TSlider_Model_Base::Snap_Thumb_Position(int32_t p, int32_t start, int32_t end) const {
  p = std::min(std::max(p, start), end);
  // The round trip through the value moves the thumb onto the pixel of a value it can show. The
  // result is limited to end once more afterwards.
  p = Value_To_Pixel(Pixel_To_Value(p));
  return std::min(p, end);
}

std::vector<TSlider_Tick> TSlider_Model_Base::Ticks_Along_Track(int32_t step, int32_t normal_length,
                                                                int32_t extreme_length, int32_t half) const {
  const std::vector<int32_t> values = Slider_Tick_Values(min_value_, max_value_, step, Track_Length());
  std::vector<TSlider_Tick> ticks;
  ticks.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const bool extreme = i == 0 || i + 1 == values.size();
    // half moves each tick from the thumb's edge to its centre; the first and last ticks get the
    // extreme length.
    ticks.push_back({C32(int64_t(Value_To_Pixel(values[i])) + half), extreme ? extreme_length : normal_length});
  }
  return ticks;
}

void TSlider_Model_Base::Press_Thumb(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t drag_offset,
                                     int32_t start_pixel, int32_t start_value) {
  // Focus is taken for any button, but only a left press on a modifiable slider starts a drag.
  if (Can_Focus()) Take_Focus();
  if (button != TSlider_Button::Left || !Can_Modify()) return;
  sliding_ = true;
  sliding_thumb_ = number;
  thumb.pressed = true;
  drag_offset_ = drag_offset;
  drag_start_pixel_ = start_pixel;
  drag_start_value_ = start_value;
  Invalidate_Rect(thumb.rect);
  Repaint_Now();
}

int32_t TSlider_Model_Base::Dragged_Value(int32_t p) const {
  return p == drag_start_pixel_ ? drag_start_value_ : Pixel_To_Value(p);
}

void TSlider_Model_Base::Thumb_Mouse_Up(Thumb& thumb, TSlider_Button button) {
  if (button != TSlider_Button::Left) return;
  sliding_ = false;
  thumb.pressed = false;
  Invalidate_Rect(thumb.rect);
  Repaint_Now();
  // Changed is reported only when the slider can be modified.
  if (Can_Modify()) Changed();
}

void TSlider_Model_Base::Start_Tracking(int32_t x, int32_t y) {
  Capture_Mouse();
  tracking_ = true;
  hit_point_ = {x, y};
  // The side of the main thumb at the press fixes the direction for the whole press.
  track_direction_ = Hit_Test_Main_Thumb(x, y);
  Track_Step();
}

void TSlider_Model_Base::Stop_Tracking() {
  if (!tracking_) return;
  Stop_Repeat();
  tracking_ = false;
  Release_Mouse();
  Changed();
}

void TSlider_Model_Base::Track_Step() {
  // Stepping stops once the thumb has reached the pressed point, because the hit test then no
  // longer reports the same side.
  if (Hit_Test_Main_Thumb(hit_point_.X, hit_point_.Y) != track_direction_) return;
  Step_Main_Value(track_direction_);
  // Without soJump a press moves one step and starts no repeat.
  if (!options_.Contains(soJump)) return;
  // Without the mouse capture the release may never arrive: no further repeats.
  if (!Has_Mouse_Capture()) {
    Stop_Repeat();
    return;
  }
  Start_Repeat();
}

void TSlider_Model_Base::Timer_Tick() {
  // A tick after tracking ended or capture was lost only shuts the timer down.
  if (!tracking_ || !Has_Mouse_Capture()) {
    Stop_Repeat();
    return;
  }
  Track_Step();
}

bool TSlider_Model_Base::Key_Step(int direction) {
  // Direction 0 marks a key that does not step.
  if (direction == 0 || !Can_Modify()) return false;
  Step_Main_Value(direction);
  Changed();
  return true;
}

void TSlider_Model_Base::Focus_Changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  // Only soShowFocus draws focus, so otherwise no repaint is needed.
  if (options_.Contains(soShowFocus)) Invalidate();
}

}  // namespace qrn
