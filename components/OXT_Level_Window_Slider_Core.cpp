/*
 * Holds the toolkit-independent logic of two slider controls: layout, value-to-pixel mapping,
 * mouse dragging, click tracking with repeat and keyboard steps. Free functions compute tick
 * values, step targets and default picture names and sizes. TSlider_Core_Base keeps the range, the
 * increment, the options, the client size, the picture sizes, the repeat timer and the drag or
 * track state. TLevel_Window_Slider_Core keeps a level and window and their left and right edges
 * in agreement across three thumbs. TCustom_Slider_Core drives one thumb, horizontal or vertical.
 * The host feeds sizes, mouse and key events and timer ticks in. The core answers through virtual
 * calls such as Invalidate and Capture_Mouse and through OnChange, which fires while a value
 * moves, and OnChanged, which fires when a drag, a click-track or a key step ends.
 */
#include "components/OXT_Level_Window_Slider_Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

// Mapping arithmetic runs in extended precision; the rounding is to nearest with halves to even, and the
// conversion back to an integer saturates (never undefined behaviour).
int64_t Round_Extended(long double v) { return Round_To_Int64(double(std::nearbyintl(v))); }

// Used wherever a 64-bit intermediate is written back to a 32-bit field.
int32_t C32(int64_t v) { return Clamp_To_Int32(v); }

// Start and Stop do nothing. It is used when no timer is given, so click tracking then never
// repeats.
class TInert_Slider_Timer : public TSlider_Timer {
 public:
  void Start(int) override {}
  void Stop() override {}
};

struct TPicture_Entry {
  const char* name;
  TSlider_Size size;
};

// Entries are looked up both by position, as the slot index in Slider_Default_Picture_Name, and by
// name. The order must therefore follow the T_Slider_Image slots.
const TPicture_Entry Picture_Table[] = {
    {"LW_RULER", {10, 6}},        {"LW_RULER_BW", {128, 8}},
    {"LW_RULER_COLOR", {128, 8}}, {"LW_RULER_INCREASING_COLOR", {128, 8}},
    {"LW_LEFT_THUMB", {14, 16}},  {"LW_MAIN_W_THUMB", {14, 13}},
    {"LW_RIGHT_THUMB", {14, 16}}, {"LW_H_THUMB", {14, 13}},
    {"LW_H_RULER", {10, 6}},      {"LW_V_THUMB", {13, 14}},
    {"LW_V_RULER", {6, 10}},      {"LW_LEFT_LR_THUMB", {14, 16}},
    {"LW_MAIN_THUMB", {14, 13}},  {"LW_RIGHT_LR_THUMB", {14, 16}},
};

// Key steps are taken only when none of these modifiers or buttons is held.
constexpr TSlider_Shift_State Modifier_Or_Button = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;

}  // namespace

// Ordered left, main, right to match the slots si_Left_Thumb + 0, 1, 2 in Load_Thumb_Pictures.
const char* const Slider_LR_Thumb_Picture_Names[3] = {"LW_LEFT_LR_THUMB", "LW_MAIN_THUMB", "LW_RIGHT_LR_THUMB"};

const char* Slider_Default_Picture_Name(T_Slider_Image slot) {
  // An out-of-range slot returns an empty name instead of reading past the table.
  if (slot >= Slider_Image_Count) return "";
  return Picture_Table[slot].name;
}

TSlider_Size Slider_Default_Picture_Size(const std::string& name) {
  for (const TPicture_Entry& e : Picture_Table)
    if (name == e.name) return e.size;
  // An unknown name gives a default-constructed size.
  return {};
}

// ticks_for(k) is the number of intervals when each interval spans k steps, and spacing_for is the
// pixel distance between ticks. Example: range 0..100, step 1, track 200. For k = 1 there are 100
// intervals of 2 px, which is too dense. For k = 2 there are 50 intervals of 4 px, which is
// accepted. That gives 0, 2, ..., 98 and then 100.
std::vector<int32_t> Slider_Tick_Values(int32_t min_value, int32_t max_value, int32_t step, int32_t track_length) {
  const int64_t span = int64_t(max_value) - min_value;
  const int64_t s = std::max<int64_t>(1, step);
  const int64_t w = track_length;
  auto ticks_for = [&](int64_t k) { return Round_Extended((long double)span / ((long double)s * (long double)k)); };
  // A count of zero or less is treated as one interval spanning the whole track.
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
    // Accepting spacing >= w lets a track shorter than 4 px still show one interval.
    return spacing >= 4 || spacing >= w;
  };
  // The first factor k = 1, 2, ... that is good. The spacing never shrinks as k grows, so a binary search
  // finds the same k as counting up, without millions of steps on a wide range.
  int64_t lo = 1, hi = std::max<int64_t>(1, span / s + 1);
  if (!good(hi)) hi = lo;  // cannot happen for a sane track; keeps the search bounded regardless
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (good(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  const int64_t k = lo;
  const int64_t count = ticks_for(k) + 1;
  std::vector<int32_t> values;
  // Reached only for a reversed range, whose interval count is negative. An empty range gives one
  // value, max_value.
  if (count < 1) return values;
  values.reserve(size_t(count));
  for (int64_t i = 0; i + 1 < count; ++i) values.push_back(C32(min_value + i * s * k));
  // The last tick is always max_value, so the last interval may differ in size. For example, range
  // 0..10 with step 3 gives 0, 3, 6, 10.
  values.push_back(max_value);
  return values;
}

// Direction 1 goes to the minimum and 2 to the maximum. Direction 3 first rounds value to the
// nearest multiple of the increment (counted from zero, halves to even) and then adds one
// increment, and 4 subtracts one. Example with increment 5: value 7 rounds to 5, so up gives 10
// and down gives 0. Value 8 rounds to 10, so up gives 15 and down gives 5. Other directions return
// false and leave target unchanged.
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
  // The result is cut to the range; when it reaches max_value, max_value wins.
  if (t >= max_value)
    t = max_value;
  else
    t = std::max<int64_t>(t, min_value);
  target = C32(t);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Shared part

TSlider_Core_Base::TSlider_Core_Base() { Set_Timer(nullptr); }

// Callbacks are dropped first, and a running repeat timer is stopped, because its On_Tick captures
// this.
TSlider_Core_Base::~TSlider_Core_Base() {
  OnChange = nullptr;
  OnChanged = nullptr;
  if (timer_active_) timer_->Stop();
}

// A running old timer is stopped before it is replaced. A null timer becomes the inert one. Each
// timer's tick is routed to Timer_Tick.
void TSlider_Core_Base::Set_Timer(std::unique_ptr<TSlider_Timer> timer) {
  if (timer_ && timer_active_) timer_->Stop();
  timer_active_ = false;
  timer_ = timer ? std::move(timer) : std::make_unique<TInert_Slider_Timer>();
  timer_->On_Tick = [this] { Timer_Tick(); };
}

void TSlider_Core_Base::Set_Client_Size(int32_t width, int32_t height) {
  // An unchanged size does nothing. While loading, the layout waits for Loaded.
  if (width == client_width_ && height == client_height_) return;
  client_width_ = width;
  client_height_ = height;
  if (!Loading()) Adjust_Elements();
}

// Replays the pictures assigned during loading, as recorded in the user_images_ bits, then lays
// out once more.
void TSlider_Core_Base::Loaded() {
  for (int slot = 0; slot < Slider_Image_Count; ++slot)
    if (user_images_ & (1u << slot)) Image_Assigned(T_Slider_Image(slot), picture_sizes_[slot]);
  Adjust_Elements();
}

void TSlider_Core_Base::Get_Bounds_Rect(TSlider_Rect& r) const {
  r = {0, 0, client_width_, client_height_};
  if (bevel_style_ != bvNone) {
    r.Left += Bevel_Width();
    r.Top += Bevel_Width();
    r.Right -= Bevel_Width();
    r.Bottom -= Bevel_Width();
  }
}

TSlider_Size TSlider_Core_Base::Load_Picture(T_Slider_Image, const std::string& name) {
  return Slider_Default_Picture_Size(name);
}

void TSlider_Core_Base::Image_Assigned(T_Slider_Image slot, TSlider_Size size) {
  picture_sizes_[slot] = size;
  Image_Changed();
  // Sets the slot's bit so Loaded can replay the assignment. Image_Reset clears it.
  user_images_ = uint16_t(user_images_ | (1u << slot));
  Invalidate();
}

void TSlider_Core_Base::Image_Reset(T_Slider_Image slot) {
  Load_Named_Picture(slot, Slider_Default_Picture_Name(slot));
  user_images_ = uint16_t(user_images_ & ~(1u << slot));
  if (!Loading()) {
    // Outside loading, resetting a thumb slot clears soThumbOpaque and any other slot clears
    // soRulerOpaque.
    options_ = Is_Thumb_Slot(slot) ? options_ - soThumbOpaque : options_ - soRulerOpaque;
    Invalidate();
  }
}

void TSlider_Core_Base::Load_Named_Picture(T_Slider_Image slot, const std::string& name) {
  picture_sizes_[slot] = Load_Picture(slot, name);
  Image_Changed();
}

void TSlider_Core_Base::Image_Changed() {
  // Suppressed while Create_Pictures resets every slot, so the layout runs once at the end and not
  // once per slot.
  if (!creating_) Adjust_Elements();
}

void TSlider_Core_Base::Create_Pictures() {
  creating_ = true;
  for (int slot = 0; slot < Slider_Image_Count; ++slot) Image_Reset(T_Slider_Image(slot));
  creating_ = false;
  Adjust_Elements();
}

bool TSlider_Core_Base::Store_Increment(int32_t value) {
  const int64_t span = int64_t(max_value_) - min_value_;
  // Outside loading, the increment must lie in 1..span, with span computed in 64 bits. For range
  // 0..10, 10 is stored and 11 or 0 throws. A range narrower than 1 rejects every value. While
  // loading, any positive value is stored unchecked and others are ignored. An equal value returns
  // false without repainting.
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

void TSlider_Core_Base::Start_Repeat() {
  // The first call starts the timer with 400, and each later step restarts it with 100. This gives
  // a longer first delay and then faster repeats.
  if (timer_active_) {
    timer_->Stop();
    timer_->Start(100);
  } else {
    timer_->Start(400);
    timer_active_ = true;
  }
}

void TSlider_Core_Base::Stop_Repeat() {
  if (timer_active_) {
    timer_->Stop();
    timer_active_ = false;
  }
}

void TSlider_Core_Base::Set_MinValue(int32_t value) {
  // Goes through the virtual Set_Range so the derived slider's range rules apply.
  if (value != min_value_) Set_Range(value, max_value_);
}

void TSlider_Core_Base::Set_MaxValue(int32_t value) {
  if (value != max_value_) Set_Range(min_value_, value);
}

void TSlider_Core_Base::Store_Range(int32_t min_value, int32_t max_value) {
  min_value_ = min_value;
  max_value_ = max_value;
  const int64_t span = int64_t(max_value) - min_value;
  // An empty range keeps an increment of 1: the snapping and the key steps divide by it.
  if (!Loading() && span < increment_) increment_ = C32(std::max<int64_t>(1, span));
  if (options_.Contains(soShowPoints)) Invalidate();
}

void TSlider_Core_Base::Set_BevelStyle(TBevelCut value) {
  if (value == bevel_style_) return;
  bevel_style_ = value;
  Adjust_Elements();
  Repaint_Now();
}

// Negative or unchanged sizes are ignored, and so is any value whose double reaches the ruler
// extent. A 10 px ruler allows at most 4.
void TSlider_Core_Base::Store_Edge_Size(int32_t value, int32_t ruler_extent) {
  if (value < 0 || value == edge_size_) return;
  if (2 * int64_t(value) >= ruler_extent) return;
  edge_size_ = value;
  Adjust_Elements();
}

void TSlider_Core_Base::Store_Thumb_States(T_Thumb_States_N& states, T_Thumb_States_N value) {
  // Only 1 or 2 is stored. The count divides the thumb picture width in the layout, so it must
  // never be 0.
  if (value < 1 || value > 2 || value == states) return;
  states = value;
  Adjust_Elements();
}

// Maps a value linearly onto 0..Track_Length. Range 0..100 on a 200 px track puts 25 at offset 50.
// An empty range maps everything to 0.
int64_t TSlider_Core_Base::Value_Offset_Pixels(int32_t value) const {
  const int64_t span = int64_t(max_value_) - min_value_;
  long double f = 0;
  if (span != 0) f = (long double)Track_Length() * ((long double)(int64_t(value) - min_value_) / (long double)span);
  return Round_Extended(f);
}

// Returns an offset from min_value_, not a value. Range 0..100 on a 200 px track turns pixel
// offset 51 into 25.5, rounded to 26. Without soSmooth that is then rounded to the increment grid,
// so with increment 5 it becomes 25. A track without length gives 0.
int64_t TSlider_Core_Base::Pixel_Offset_Value(int64_t offset) const {
  const int64_t span = int64_t(max_value_) - min_value_;
  const int64_t w = Track_Length();
  int64_t t = 0;
  if (w > 0) t = Round_Extended((long double)offset * (long double)span / (long double)w);
  if (!options_.Contains(soSmooth)) {
    const int64_t inc = std::max<int32_t>(1, increment_);
    t = inc * Round_Extended((long double)t / (long double)inc);
  }
  return t;
}

int32_t TSlider_Core_Base::Snap_Thumb_Position(int32_t p, int32_t start, int32_t end) const {
  p = std::min(std::max(p, start), end);
  // Round-trips through a value so the thumb sits exactly where a reachable value maps. The final
  // cap catches rounding that lands past the end.
  p = Value_To_Pixel(Pixel_To_Value(p));
  return std::min(p, end);
}

std::vector<TSlider_Tick> TSlider_Core_Base::Ticks_Along_Track(int32_t step, int32_t normal_length,
                                                               int32_t extreme_length, int32_t half) const {
  const std::vector<int32_t> values = Slider_Tick_Values(min_value_, max_value_, step, Track_Length());
  std::vector<TSlider_Tick> ticks;
  ticks.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // The first and last ticks get the extreme length. half moves each tick from the thumb's
    // leading edge to its middle.
    const bool extreme = i == 0 || i + 1 == values.size();
    ticks.push_back({C32(int64_t(Value_To_Pixel(values[i])) + half), extreme ? extreme_length : normal_length});
  }
  return ticks;
}

void TSlider_Core_Base::Press_Thumb(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t drag_offset) {
  // Focus is taken on any button, but only a left press on a modifiable slider starts a drag.
  // drag_offset is where the thumb was grabbed, so moves do not make it jump.
  if (Can_Focus()) Take_Focus();
  if (button != TSlider_Button::Left || !Can_Modify()) return;
  sliding_ = true;
  sliding_thumb_ = number;
  thumb.pressed = true;
  drag_offset_ = drag_offset;
  Invalidate_Rect(thumb.rect);
  Repaint_Now();
}

void TSlider_Core_Base::Thumb_Mouse_Up(Thumb& thumb, TSlider_Button button) {
  if (button != TSlider_Button::Left) return;
  sliding_ = false;
  thumb.pressed = false;
  Invalidate_Rect(thumb.rect);
  Repaint_Now();
  // Ends a drag. OnChanged fires only when the slider is modifiable.
  if (Can_Modify()) Changed();
}

// Captures the mouse, keeps the clicked point and takes the first step at once. The hit test's
// direction (3 or 4) says which way to step.
void TSlider_Core_Base::Start_Tracking(int32_t x, int32_t y) {
  Capture_Mouse();
  tracking_ = true;
  hit_point_ = {x, y};
  track_direction_ = Hit_Test_Main_Thumb(x, y);
  Track_Step();
}

void TSlider_Core_Base::Stop_Tracking() {
  // Does nothing when not tracking, so Mouse_Up may call it unconditionally. OnChanged fires once
  // when tracking ends.
  if (!tracking_) return;
  Stop_Repeat();
  tracking_ = false;
  Release_Mouse();
  Changed();
}

void TSlider_Core_Base::Track_Step() {
  // Stepping stops once the thumb has moved over or past the held point, because the hit test no
  // longer gives the same direction.
  if (Hit_Test_Main_Thumb(hit_point_.X, hit_point_.Y) != track_direction_) return;
  Step_Main_Value(track_direction_);
  // Without soJump, a click on the ruler takes exactly one step.
  if (!options_.Contains(soJump)) return;
  // Without the mouse capture the release may never arrive: no further repeats.
  if (!Has_Mouse_Capture()) {
    Stop_Repeat();
    return;
  }
  Start_Repeat();
}

void TSlider_Core_Base::Timer_Tick() {
  // Ends the repeat when tracking has stopped or the capture is lost.
  if (!tracking_ || !Has_Mouse_Capture()) {
    Stop_Repeat();
    return;
  }
  Track_Step();
}

bool TSlider_Core_Base::Key_Step(int direction) {
  // Direction 0 means the key is not handled, and false lets the host process it.
  if (direction == 0 || !Can_Modify()) return false;
  Step_Main_Value(direction);
  Changed();
  return true;
}

void TSlider_Core_Base::Focus_Changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  // Repaints only when the focus is drawn.
  if (options_.Contains(soShowFocus)) Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Level/window slider

TLevel_Window_Slider_Core::TLevel_Window_Slider_Core() {
  // Create_Pictures also runs the first layout.
  options_ = {soShowFocus, soSmooth};
  Create_Pictures();
}

int64_t TLevel_Window_Slider_Core::Clamp_Value(int64_t v) const {
  return std::max<int64_t>(min_value_, std::min<int64_t>(max_value_, v));
}

// left = level - window / 2 and right = left + window - 1. Level 100 with window 50 gives 75..124,
// and window 51 gives 75..125.
void TLevel_Window_Slider_Core::Store_Level_Window(int64_t level, int64_t window) {
  level_ = C32(level);
  window_ = C32(window);
  const int64_t left = int64_t(level_) - window_ / 2;
  left_value_ = C32(left);
  right_value_ = C32(left + window_ - 1);
}

// The inverse of Store_Level_Window: 75..124 gives window 50 and level 100 again. The window is
// computed from the already clamped edges.
void TLevel_Window_Slider_Core::Store_Edges(int64_t left, int64_t right) {
  left_value_ = C32(left);
  right_value_ = C32(right);
  const int64_t window = int64_t(right_value_) - left_value_ + 1;
  window_ = C32(window);
  level_ = C32(left_value_ + window / 2);
}

bool TLevel_Window_Slider_Core::Begin_Set() {
  if (changing_) return false;
  changing_ = true;
  return true;
}

void TLevel_Window_Slider_Core::End_Set() {
  // Layout runs while changing_ is still set, so thumb positions derived during it do not fire
  // OnChange. Change then fires once.
  Adjust_Elements();
  changing_ = false;
  Change();
}

void TLevel_Window_Slider_Core::Set_Level(int32_t value) {
  if (changing_ || value == level_) return;
  Begin_Set();
  int64_t l = value, w = window_;
  // With soLimitWindowRange, the level is clamped and the window shrunk so half of it fits on each
  // side. In range 0..255, level 10 with window 100 becomes window 20, giving edges 0..19.
  if (options_.Contains(soLimitWindowRange)) {
    l = Clamp_Value(l);
    if (l - w / 2 < min_value_) w = (l - min_value_) * 2;
    if (l + w / 2 > max_value_) w = (max_value_ - l) * 2;
  }
  Store_Level_Window(l, w);
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Window(int32_t value) {
  if (changing_ || value == window_) return;
  Begin_Set();
  // No range limit is applied here. The edges follow from the level.
  Store_Level_Window(level_, value);
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Left_Value(int32_t value) {
  if (changing_ || value == left_value_) return;
  Begin_Set();
  int64_t v = value;
  if (options_.Contains(soLimitWindowRange)) v = Clamp_Value(v);
  // The left edge may not pass the right one. The level and window are derived from the edges.
  Store_Edges(std::min<int64_t>(v, right_value_), right_value_);
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Right_Value(int32_t value) {
  if (changing_ || value == right_value_) return;
  Begin_Set();
  int64_t v = value;
  if (options_.Contains(soLimitWindowRange)) v = Clamp_Value(v);
  Store_Edges(left_value_, std::max<int64_t>(v, left_value_));
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Level_Window(int32_t level, int32_t window) {
  if (changing_ || (level == level_ && window == window_)) return;
  Begin_Set();
  int64_t l = level, w = window;
  if (options_.Contains(soLimitWindowRange)) {
    l = Clamp_Value(l);
    if (l - w / 2 < min_value_) w = (l - min_value_) * 2;
    if (l + w / 2 > max_value_) w = (max_value_ - l) * 2;
  }
  Store_Level_Window(l, w);
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Left_Right_Value(int32_t left, int32_t right) {
  if (changing_ || (left == left_value_ && right == right_value_)) return;
  Begin_Set();
  int64_t a = left, b = right;
  if (options_.Contains(soLimitWindowRange)) {
    a = Clamp_Value(a);
    b = Clamp_Value(b);
  }
  // The right edge is raised to the left one if it is below it.
  Store_Edges(a, std::max(a, b));
  End_Set();
}

void TLevel_Window_Slider_Core::Set_Range(int32_t min_value, int32_t max_value) {
  // A reversed range is refused except while loading. An edge outside the new range moves to that
  // end, so edges 20..150 in range 0..100 become 20..100.
  if (max_value < min_value && !Loading()) return;
  Store_Range(min_value, max_value);
  int64_t left = left_value_, right = right_value_;
  if (left < min_value_ || left > max_value_) left = min_value_;
  if (right < min_value_ || right > max_value_) right = max_value_;
  Store_Edges(left, right);
  Adjust_Elements();
  Notify_Change();
}

// Unlike the single-thumb slider, nothing is re-snapped to the new increment.
void TLevel_Window_Slider_Core::Set_Increment(int32_t value) { Store_Increment(value); }

void TLevel_Window_Slider_Core::Set_Options(T_Slider_Options value) {
  if (value == options_) return;
  options_ = value;
  // soAdjustMainThumb chooses which thumb pictures are used, so they are reloaded on any option
  // change.
  Load_Thumb_Pictures();
  Invalidate();
}

void TLevel_Window_Slider_Core::Load_Thumb_Pictures() {
  const bool lr = options_.Contains(soAdjustMainThumb);
  for (int i = 0; i < 3; ++i) {
    // Relies on the three thumb slots being consecutive from si_Left_Thumb in the order left,
    // main, right.
    const T_Slider_Image slot = T_Slider_Image(si_Left_Thumb + i);
    Load_Named_Picture(slot, lr ? Slider_LR_Thumb_Picture_Names[i] : Slider_Default_Picture_Name(slot));
  }
}

void TLevel_Window_Slider_Core::Set_EdgeSize(int32_t value) {
  Store_Edge_Size(value, picture_sizes_[ruler_kind_].Width);
}

void TLevel_Window_Slider_Core::Set_Ruler_Kind(T_Slider_Image value) {
  if (value == ruler_kind_ || value >= Slider_Image_Count) return;
  ruler_kind_ = value;
  Adjust_Elements();
}

void TLevel_Window_Slider_Core::Set_Main_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(main_states_, value);
}

void TLevel_Window_Slider_Core::Set_Left_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(left_states_, value);
}

void TLevel_Window_Slider_Core::Set_Right_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(right_states_, value);
}

// The main thumb's left edge travels over this length, so the whole thumb stays on the ruler. A
// 200 px ruler and a 28 px picture with 2 states give 186.
int32_t TLevel_Window_Slider_Core::Track_Length() const {
  return ruler_size_.Width - picture_sizes_[si_Main_Thumb].Width / main_states_;
}

int32_t TLevel_Window_Slider_Core::Value_To_Pixel(int32_t value) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  // The 4 px inset matches the ruler origin set in Adjust_Elements.
  const int64_t x0 = int64_t(r.Left) + 4;
  int64_t p = Value_Offset_Pixels(value) + x0;
  if (options_.Contains(soLimitWindowRange)) p = std::max(p, x0);
  return C32(p);
}

int32_t TLevel_Window_Slider_Core::Pixel_To_Value(int32_t x) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int64_t x0 = int64_t(r.Left) + 4;
  const int64_t t = Pixel_Offset_Value(int64_t(x) - x0);
  // Only with soLimitWindowRange is the value kept to the range. Otherwise a thumb dragged past an
  // end yields a value beyond it.
  if (options_.Contains(soLimitWindowRange))
    return C32(std::min<int64_t>(std::max<int64_t>(t, 0) + min_value_, max_value_));
  return C32(t + min_value_);
}

int32_t TLevel_Window_Slider_Core::Adjust_Thumb_Position(int32_t p) const {
  if (!options_.Contains(soLimitWindowRange)) return p;
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int32_t x0 = r.Left + 4;
  return Snap_Thumb_Position(p, x0, C32(int64_t(x0) + Track_Length()));
}

void TLevel_Window_Slider_Core::Set_Thumb_Position(Thumb& thumb, int32_t& value, int32_t p, bool derive) {
  // Snaps only with soLimitWindowRange. Both the old and the new rectangle are repainted.
  p = Adjust_Thumb_Position(p);
  Invalidate_Rect(thumb.rect);
  const int32_t w = thumb.rect.Width();
  thumb.rect.Left = p;
  thumb.rect.Right = C32(int64_t(p) + w);
  Invalidate_Rect(thumb.rect);
  // The snapped pixel is turned back into the value only during a drag, and only when derive is
  // set. End_Drag_Step passes false for the main thumb so the level just derived from the edges
  // stays.
  if (sliding_ && derive) {
    const int32_t v = Pixel_To_Value(p);
    if (v != value) {
      value = v;
      Change();
    }
  }
}

void TLevel_Window_Slider_Core::Adjust_Elements() {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int32_t x0 = r.Left + 4;
  // The ruler is 4 px inside the bounds on each side. The thumbs start at its left end below it,
  // and Set_Thumb_Position then moves each one to its value.
  const int32_t length = std::max(0, r.Right - r.Left - 8);
  const TSlider_Size source = picture_sizes_[ruler_kind_];
  ruler_size_ = {length, source.Height};
  Build_Ruler_Picture(ruler_kind_, ruler_size_);

  const TSlider_Size mp = picture_sizes_[si_Main_Thumb], lp = picture_sizes_[si_Left_Thumb],
                     rp = picture_sizes_[si_Right_Thumb];
  const int32_t rh = ruler_size_.Height;
  auto place = [&](Thumb& t, TSlider_Size pic, T_Thumb_States_N n, int32_t top) {
    t.rect = {x0, top, x0 + pic.Width / n, top + pic.Height};
  };
  // A ruler lower than the main thumb is centred against that thumb's height. Otherwise each thumb
  // is centred against the ruler's height.
  if (rh < mp.Height) {
    const int32_t top = r.Top + rh + 6;
    place(main_, mp, main_states_, top);
    place(left_, lp, left_states_, top);
    place(right_, rp, right_states_, top);
    ruler_origin_ = {x0, r.Top + 4 + (mp.Height - rh) / 2};
    points_rect_ = {ruler_origin_.X, r.Top + mp.Height + 5, ruler_origin_.X + ruler_size_.Width, r.Bottom - r.Top - 1};
  } else {
    place(main_, mp, main_states_, r.Top + rh + 6 + (rh - mp.Height) / 2);
    place(left_, lp, left_states_, r.Top + rh + 6 + (rh - lp.Height) / 2);
    place(right_, rp, right_states_, r.Top + rh + 6 + (rh - rp.Height) / 2);
    ruler_origin_ = {x0, r.Top + 4};
    points_rect_ = {ruler_origin_.X, r.Top + rh + 5, ruler_origin_.X + ruler_size_.Width, r.Bottom - r.Top - 1};
  }
  Set_Thumb_Position(main_, level_, Value_To_Pixel(level_), true);
  Set_Thumb_Position(left_, left_value_, Value_To_Pixel(left_value_), true);
  Set_Thumb_Position(right_, right_value_, Value_To_Pixel(right_value_), true);
  Invalidate();
}

void TLevel_Window_Slider_Core::Change() {
  // OnChange stays silent while changing_ is set. The hint, such as "L: 100,  W: 50,  (0 ... [75
  // ... 124] ... 255)", is rebuilt on every call.
  if (!changing_ && OnChange) OnChange();
  hint_ = "L: " + std::to_string(level_) + ",  W: " + std::to_string(window_) + ",  (" + std::to_string(min_value_) +
          " ... [" + std::to_string(left_value_) + " ... " + std::to_string(right_value_) + "] ... " +
          std::to_string(max_value_) + ")";
  Hint_Changed(hint_);
}

void TLevel_Window_Slider_Core::Changed() {
  if (!changing_ && OnChanged) OnChanged();
}

std::vector<TSlider_Tick> TLevel_Window_Slider_Core::Tick_Marks(int32_t step, int32_t normal_length,
                                                                int32_t extreme_length) const {
  // half is half of one thumb state's width, so ticks line up with the middle of the thumb.
  const int32_t half = (picture_sizes_[si_Main_Thumb].Width / main_states_) / 2;
  return Ticks_Along_Track(step, normal_length, extreme_length, half);
}

bool TLevel_Window_Slider_Core::Is_Over_Thumb(int32_t x, int32_t y) const {
  return main_.rect.Contains(x, y) || left_.rect.Contains(x, y) || right_.rect.Contains(x, y);
}

// 4 means left of the main thumb (step down) and 3 means right of it (step up). These match
// Slider_Step_Target's directions. y is not used.
uint8_t TLevel_Window_Slider_Core::Hit_Test_Main_Thumb(int32_t x, int32_t) const {
  if (x < main_.rect.Left) return 4;
  if (x > main_.rect.Right) return 3;
  return 0;
}

void TLevel_Window_Slider_Core::Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y) {
  // Double clicks are ignored. The edge thumbs are tested before the main thumb, so they win where
  // the rectangles overlap.
  if (button != TSlider_Button::Left || (shift & ssDouble)) return;
  if (Can_Focus()) Take_Focus();
  if (left_.rect.Contains_Inclusive(x, y)) {
    Left_Thumb_Mouse_Down(button, shift, x, y);
  } else if (right_.rect.Contains_Inclusive(x, y)) {
    Right_Thumb_Mouse_Down(button, shift, x, y);
  } else if (main_.rect.Contains_Inclusive(x, y)) {
    Main_Thumb_Mouse_Down(button, shift, x, y);
  } else {
    // A click on the ruler, widened by 3 px above and below, starts tracking instead.
    const TSlider_Rect ruler{ruler_origin_.X, ruler_origin_.Y - 3, ruler_origin_.X + ruler_size_.Width,
                             ruler_origin_.Y + ruler_size_.Height + 3};
    if (ruler.Contains(x, y) && Can_Modify()) Start_Tracking(x, y);
  }
}

void TLevel_Window_Slider_Core::Thumb_Mouse_Down(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t x) {
  // The slot number is kept in sliding_thumb_ and routes the later moves and the release.
  Press_Thumb(thumb, number, button, x - thumb.rect.Left);
}

void TLevel_Window_Slider_Core::Main_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x, int32_t) {
  Thumb_Mouse_Down(main_, si_Main_Thumb, button, x);
}

void TLevel_Window_Slider_Core::Left_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x, int32_t) {
  Thumb_Mouse_Down(left_, si_Left_Thumb, button, x);
}

void TLevel_Window_Slider_Core::Right_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x, int32_t) {
  Thumb_Mouse_Down(right_, si_Right_Thumb, button, x);
}

void TLevel_Window_Slider_Core::Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  const TSlider_Point p{x, y};
  // A repeated point is ignored. Outside a drag, tracking only updates the held point that
  // Track_Step tests.
  if (p == last_mouse_point_) return;
  last_mouse_point_ = p;
  if ((shift & ssLeft) && sliding_) {
    switch (sliding_thumb_) {
      case si_Left_Thumb: Left_Thumb_Mouse_Move(shift, x, y); break;
      case si_Main_Thumb: Main_Thumb_Mouse_Move(shift, x, y); break;
      case si_Right_Thumb: Right_Thumb_Mouse_Move(shift, x, y); break;
      default: break;
    }
  } else if (tracking_) {
    hit_point_ = p;
  }
}

bool TLevel_Window_Slider_Core::Begin_Drag_Step(TSlider_Shift_State shift, int32_t x, int64_t& c) {
  // Sets changing_, so End_Drag_Step must follow. That keeps OnChange silent until the three
  // values agree. The grab offset is removed before the pixel becomes a value.
  if (!(shift & ssLeft) || !Can_Modify() || changing_) return false;
  changing_ = true;
  c = Pixel_To_Value(C32(int64_t(x) - drag_offset_));
  if (options_.Contains(soLimitWindowRange)) c = Clamp_Value(c);
  return true;
}

void TLevel_Window_Slider_Core::End_Drag_Step() {
  Adjust_Elements();
  // The layout snaps each thumb to what the ruler can show; the window and the level are then derived
  // from the two edges again, so the three values always agree.
  Store_Edges(left_value_, right_value_);
  Set_Thumb_Position(main_, level_, Value_To_Pixel(level_), false);
  // OnChange fires once per move step.
  changing_ = false;
  Change();
}

void TLevel_Window_Slider_Core::Main_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  // With the limit, the level stays at least half a window from each end. With window 50 and min
  // 0, a level of 10 becomes 25.
  if (options_.Contains(soLimitWindowRange)) {
    const int64_t half = window_ / 2;
    if (c - half < min_value_) c = min_value_ + half;
    if (c + half > max_value_) c = max_value_ - half;
  }
  // The whole window moves by the change of the level.
  const int64_t d = c - level_;
  level_ = C32(c);
  left_value_ = C32(left_value_ + d);
  right_value_ = C32(right_value_ + d);
  End_Drag_Step();
}

void TLevel_Window_Slider_Core::Left_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  int64_t left = std::min<int64_t>(c, right_value_);
  // With soAdjustMainThumb, only the left edge moves and the level follows it.
  if (options_.Contains(soAdjustMainThumb)) {
    Store_Edges(left, right_value_);
  } else {
    // Symmetric about the level: the left edge stays at or left of it, the right edge mirrors it.
    left = std::min<int64_t>(left, level_);
    // Level 100 with the left edge dragged to 80 gives right edge 120, so the level stays 100 and
    // the window becomes 41. With the limit, the right edge is cut at max_value_ and the symmetry
    // is lost.
    const int64_t e = 2 * (int64_t(level_) - left);
    if (options_.Contains(soLimitWindowRange) && left + e > max_value_)
      Store_Edges(left, max_value_);
    else
      Store_Edges(left, left + e);
  }
  End_Drag_Step();
}

void TLevel_Window_Slider_Core::Right_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  int64_t right = std::max<int64_t>(c, left_value_);
  if (options_.Contains(soAdjustMainThumb)) {
    Store_Edges(left_value_, right);
  } else {
    right = std::max<int64_t>(right, level_);
    // Level 100 with the right edge dragged to 130 gives left edge 70 and window 61.
    const int64_t e = 2 * (right - level_);
    if (options_.Contains(soLimitWindowRange) && right - e < min_value_)
      Store_Edges(min_value_, right);
    else
      Store_Edges(right - e, right);
  }
  End_Drag_Step();
}

void TLevel_Window_Slider_Core::Mouse_Up(TSlider_Button button, TSlider_Shift_State, int32_t, int32_t) {
  // Tracking ends first and fires its OnChanged. Then the dragged thumb, if any, is released.
  Stop_Tracking();
  if (sliding_) {
    switch (sliding_thumb_) {
      case si_Left_Thumb: Thumb_Mouse_Up(left_, button); break;
      case si_Main_Thumb: Thumb_Mouse_Up(main_, button); break;
      case si_Right_Thumb: Thumb_Mouse_Up(right_, button); break;
      default: break;
    }
  }
}

void TLevel_Window_Slider_Core::Step_Level(int direction) {
  int32_t target;
  if (!Slider_Step_Target(level_, direction, increment_, min_value_, max_value_, target)) return;
  // Goes through Set_Level so the window limit applies.
  if (target != level_) Set_Level(target);
}

bool TLevel_Window_Slider_Core::Key_Down(TSlider_Key key, TSlider_Shift_State shift) {
  int direction = 0;
  // Home goes to min, End to max, Left steps down and Right steps up. Any held modifier or button
  // leaves the key unhandled.
  if ((shift & Modifier_Or_Button) == 0) {
    switch (key) {
      case TSlider_Key::Home: direction = 1; break;
      case TSlider_Key::End: direction = 2; break;
      case TSlider_Key::Left: direction = 4; break;
      case TSlider_Key::Right: direction = 3; break;
      default: break;
    }
  }
  return Key_Step(direction);
}

void TLevel_Window_Slider_Core::Toggle_Thumb_Mode() {
  // Works only when soToggleThumb is set. It switches soAdjustMainThumb and with it the thumb
  // pictures.
  if (!options_.Contains(soToggleThumb)) return;
  Set_Options(options_.Contains(soAdjustMainThumb) ? options_ - soAdjustMainThumb : options_ + soAdjustMainThumb);
  Load_Thumb_Pictures();
}

void TLevel_Window_Slider_Core::Enabled_Changed() {
  // A change of the enabled state repaints only the thumbs.
  Invalidate_Rect(main_.rect);
  Invalidate_Rect(left_.rect);
  Invalidate_Rect(right_.rect);
}

// ---------------------------------------------------------------------------------------------------------
// Single-thumb slider

TCustom_Slider_Core::TCustom_Slider_Core() {
  // Unlike the level/window slider, soShowPoints is on by default.
  options_ = {soShowFocus, soShowPoints, soSmooth};
  Create_Pictures();
}

int32_t TCustom_Slider_Core::Start_Position() const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  // The track starts 4 px inside the bounds on the slider's own axis.
  return (orientation_ == soHorizontal ? r.Left : r.Top) + 4;
}

int32_t TCustom_Slider_Core::Track_Length() const {
  const TSlider_Size t = picture_sizes_[Thumb_Slot()];
  // A horizontal thumb takes one state's width off the ruler. A vertical one takes its full
  // height, because the state count divides only the width.
  if (orientation_ == soHorizontal) return ruler_size_.Width - t.Width / states_;
  return ruler_size_.Height - t.Height;
}

// Vertical values grow upward: the minimum puts the thumb's top edge 4 px plus its height above
// the bottom. The result is never before the start.
int32_t TCustom_Slider_Core::Value_To_Pixel(int32_t value) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int64_t t = Value_Offset_Pixels(value);
  const int64_t a = Start_Position();
  int64_t p;
  if (orientation_ == soHorizontal)
    p = a + t;
  else
    p = int64_t(r.Bottom) - 4 - t - picture_sizes_[si_V_Thumb].Height;
  return C32(std::max(p, a));
}

int32_t TCustom_Slider_Core::Pixel_To_Value(int32_t p) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  int64_t q = p;
  if (orientation_ == soVertical) q = int64_t(client_height_) - p - picture_sizes_[si_V_Thumb].Height;
  const int64_t t = Pixel_Offset_Value(q - r.Left - 4);
  // The value is always kept in the range, whatever the options.
  return C32(std::min<int64_t>(std::max<int64_t>(t, 0) + min_value_, max_value_));
}

int32_t TCustom_Slider_Core::Adjust_Thumb_Position(int32_t p) const {
  const int32_t a = Start_Position();
  // Always snaps, and a negative track length counts as 0.
  return Snap_Thumb_Position(p, a, C32(int64_t(a) + std::max(0, Track_Length())));
}

void TCustom_Slider_Core::Set_Thumb_Position(int32_t p) {
  p = Adjust_Thumb_Position(p);
  Invalidate_Rect(thumb_.rect);
  // The thumb moves along the axis and keeps its size. During a drag, the snapped pixel becomes
  // the value.
  if (orientation_ == soHorizontal) {
    const int32_t w = thumb_.rect.Width();
    thumb_.rect.Left = p;
    thumb_.rect.Right = C32(int64_t(p) + w);
  } else {
    const int32_t h = thumb_.rect.Height();
    thumb_.rect.Top = p;
    thumb_.rect.Bottom = C32(int64_t(p) + h);
  }
  Invalidate_Rect(thumb_.rect);
  if (sliding_) {
    const int32_t v = Pixel_To_Value(p);
    if (v != value_) {
      value_ = v;
      Change();
    }
  }
}

void TCustom_Slider_Core::Set_Value(int32_t value) {
  // The value is clamped to the range, and OnChange fires only when it differs from the old one.
  const int32_t v = std::max(std::min(value, max_value_), min_value_);
  const int32_t old = value_;
  value_ = v;
  Set_Thumb_Position(Value_To_Pixel(v));
  if (v != old) Change();
}

void TCustom_Slider_Core::Set_Range(int32_t min_value, int32_t max_value) {
  // Needs min strictly below max outside loading, while the level/window slider also accepts equal
  // ends.
  if (min_value >= max_value && !Loading()) return;
  Store_Range(min_value, max_value);
  Set_Value(value_);
  Range_Changed();
}

void TCustom_Slider_Core::Set_Increment(int32_t value) {
  if (!Store_Increment(value)) return;
  // Set_Value places the thumb at the current value again, so without soSmooth the next drag snaps
  // to the new increment.
  Set_Value(value_);
  Invalidate();
}

void TCustom_Slider_Core::Set_Options(T_Slider_Options value) {
  if (value == options_) return;
  options_ = value;
  Invalidate();
}

void TCustom_Slider_Core::Set_EdgeSize(int32_t value) {
  const TSlider_Size ruler = picture_sizes_[Ruler_Slot()];
  Store_Edge_Size(value, orientation_ == soHorizontal ? ruler.Width : ruler.Height);
}

void TCustom_Slider_Core::Set_Orientation(T_Slider_Orientation value) {
  if (value == orientation_ || value > soVertical) return;
  orientation_ = value;
  Adjust_Elements();
  // Outside loading, a change of orientation swaps the control's width and height.
  if (!Loading()) Set_Bounds_Size(client_height_, client_width_);
}

void TCustom_Slider_Core::Set_NumThumbStates(T_Thumb_States_N value) { Store_Thumb_States(states_, value); }

void TCustom_Slider_Core::Adjust_Elements() {
  // The thumb rectangle is reset to the track start below. Set_Value with the kept value then
  // clamps it to the range and moves the thumb back to it.
  const int32_t remembered = value_;
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const TSlider_Size source = picture_sizes_[Ruler_Slot()];
  if (orientation_ == soHorizontal)
    ruler_size_ = {std::max(0, r.Right - r.Left - 8), source.Height};
  else
    ruler_size_ = {source.Width, std::max(0, r.Bottom - r.Top - 8)};
  Build_Ruler_Picture(Ruler_Slot(), ruler_size_);

  const TSlider_Size tp = picture_sizes_[Thumb_Slot()];
  const int32_t rw = ruler_size_.Width, rh = ruler_size_.Height, th = tp.Height, ts = tp.Width / states_;
  int32_t left, top;
  if (orientation_ == soHorizontal) {
    if (rh < th) {
      left = r.Left + 4;
      top = r.Top + 4;
      ruler_origin_ = {r.Left + 4, r.Top + 4 + (th - rh) / 2};
      points_rect_ = {ruler_origin_.X, r.Top + th + 5, ruler_origin_.X + rw, r.Bottom - r.Top - 1};
    } else {
      left = r.Left + 4;
      top = r.Top + 4 + (rh - th) / 2;
      ruler_origin_ = {r.Left + 4, r.Top + 4};
      points_rect_ = {ruler_origin_.X, r.Top + rh + 5, ruler_origin_.X + rw, r.Bottom - r.Top - 1};
    }
  } else {
    // A ruler narrower than the thumb is centred against it. Otherwise the thumb is centred on the
    // ruler.
    if (rw < ts) {
      left = r.Left + 4;
      top = r.Top + 4;
      ruler_origin_ = {r.Left + 4 + (ts - rw) / 2, r.Top + 4};
      points_rect_ = {r.Left + ts + 5, ruler_origin_.Y, r.Right - r.Left - 1, ruler_origin_.Y + rh};
    } else {
      left = r.Left + 4 + (rw - ts) / 2;
      top = r.Top + 4;
      ruler_origin_ = {r.Left + 4, r.Top + 4};
      points_rect_ = {r.Left + rw + 5, ruler_origin_.Y, r.Right - r.Left - 1, ruler_origin_.Y + rh};
    }
  }
  thumb_.rect = {left, top, left + ts, top + th};
  Set_Value(remembered);
  Invalidate();
}

// No changing_ guard here: OnChange fires on each call.
void TCustom_Slider_Core::Change() {
  if (OnChange) OnChange();
}

void TCustom_Slider_Core::Changed() {
  if (OnChanged) OnChanged();
}

std::vector<TSlider_Tick> TCustom_Slider_Core::Tick_Marks(int32_t step, int32_t normal_length,
                                                          int32_t extreme_length) const {
  const TSlider_Size tp = picture_sizes_[Thumb_Slot()];
  // Vertical ticks use half the full thumb height.
  const int32_t half = orientation_ == soHorizontal ? (tp.Width / states_) / 2 : tp.Height / 2;
  return Ticks_Along_Track(step, normal_length, extreme_length, half);
}

uint8_t TCustom_Slider_Core::Hit_Test_Main_Thumb(int32_t x, int32_t y) const {
  if (orientation_ == soHorizontal) {
    if (x < thumb_.rect.Left) return 4;
    if (x > thumb_.rect.Right) return 3;
  } else {
    // Vertically, above the thumb means larger values, so a point above gives 3 (up) and one below
    // gives 4.
    if (y < thumb_.rect.Top) return 3;
    if (y > thumb_.rect.Bottom) return 4;
  }
  return 0;
}

void TCustom_Slider_Core::Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y) {
  if (button != TSlider_Button::Left || (shift & ssDouble)) return;
  if (Can_Focus()) Take_Focus();
  if (thumb_.rect.Contains_Inclusive(x, y)) {
    Thumb_Mouse_Down(button, x, y);
    return;
  }
  // The clickable band is the ruler widened by 3 px across its axis.
  TSlider_Rect ruler{ruler_origin_.X, ruler_origin_.Y, ruler_origin_.X + ruler_size_.Width,
                     ruler_origin_.Y + ruler_size_.Height};
  if (orientation_ == soHorizontal) {
    ruler.Top -= 3;
    ruler.Bottom += 3;
  } else {
    ruler.Left -= 3;
    ruler.Right += 3;
  }
  if (ruler.Contains(x, y) && Can_Modify()) Start_Tracking(x, y);
}

void TCustom_Slider_Core::Thumb_Mouse_Down(TSlider_Button button, int32_t x, int32_t y) {
  Press_Thumb(thumb_, Thumb_Slot(), button, orientation_ == soHorizontal ? x - thumb_.rect.Left : y - thumb_.rect.Top);
}

void TCustom_Slider_Core::Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  // A move without the left button, or outside tracking, ends any tracking. A move with the button
  // held only updates the held point.
  if ((shift & ssLeft) && sliding_)
    Thumb_Mouse_Move(shift, x, y);
  else if (!(shift & ssLeft) || !tracking_)
    Stop_Tracking();
  else
    hit_point_ = {x, y};
}

void TCustom_Slider_Core::Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  if (!(shift & ssLeft) || !Can_Modify()) return;
  // The thumb's leading edge follows the mouse on the axis, less the grab offset.
  Set_Thumb_Position(C32(int64_t(orientation_ == soHorizontal ? x : y) - drag_offset_));
}

void TCustom_Slider_Core::Mouse_Up(TSlider_Button button, TSlider_Shift_State, int32_t, int32_t) {
  Stop_Tracking();
  if (sliding_) Thumb_Mouse_Up(button);
}

void TCustom_Slider_Core::Thumb_Mouse_Up(TSlider_Button button) { TSlider_Core_Base::Thumb_Mouse_Up(thumb_, button); }

void TCustom_Slider_Core::Step_Value(int direction) {
  int32_t target;
  if (!Slider_Step_Target(value_, direction, increment_, min_value_, max_value_, target)) return;
  // Set_Value is skipped when the target equals the value.
  if (target != value_) Set_Value(target);
}

bool TCustom_Slider_Core::Key_Down(TSlider_Key key, TSlider_Shift_State shift) {
  int direction = 0;
  if ((shift & Modifier_Or_Button) == 0) {
    switch (key) {
      case TSlider_Key::Home: direction = 1; break;
      case TSlider_Key::End: direction = 2; break;
      // Arrows across the slider's axis give 0 and stay unhandled. Up and Down step only on a
      // vertical slider, with Up raising the value.
      case TSlider_Key::Left: direction = orientation_ == soHorizontal ? 4 : 0; break;
      case TSlider_Key::Right: direction = orientation_ == soHorizontal ? 3 : 0; break;
      case TSlider_Key::Up: direction = orientation_ == soVertical ? 3 : 0; break;
      case TSlider_Key::Down: direction = orientation_ == soVertical ? 4 : 0; break;
      default: break;
    }
  }
  return Key_Step(direction);
}

}  // namespace qrn
