// The level/window slider's model: level, window and edges, the three thumbs and their mouse and key
// handling.

#include <algorithm>
#include <cmath>

#include "base/Numeric_Unit.h"
#include "components/OXT_Level_Window_Slider_Model.h"

namespace qrn {

namespace {
// Holding any modifier key or mouse button during a key press keeps direction at 0 in Key_Down.
constexpr TSlider_Shift_State Modifier_Or_Button = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
}  // namespace

TLevel_Window_Slider_Model::TLevel_Window_Slider_Model() {
  // Unlike the single-thumb slider, points are not shown by default.
  options_ = {soShowFocus, soSmooth};
  Create_Pictures();
}

// Working in 64 bits lets callers clamp sums that may exceed the int32 range.
int64_t TLevel_Window_Slider_Model::Clamp_Value(int64_t v) const {
  return std::max<int64_t>(min_value_, std::min<int64_t>(max_value_, v));
}

void TLevel_Window_Slider_Model::Store_Level_Window(int64_t level, int64_t window) {
  level_ = Clamp_To_Int32(level);
  // A window is at least one value wide: left never passes right.
  window_ = Clamp_To_Int32(std::max<int64_t>(window, 1));
  // The left edge is the level minus half the window (integer division), and the right edge is
  // left + window - 1, so the edges span exactly window values. For example, level 100 with window
  // 11 gives 95..105, and window 10 gives 95..104.
  const int64_t left = int64_t(level_) - window_ / 2;
  left_value_ = Clamp_To_Int32(left);
  right_value_ = Clamp_To_Int32(left + window_ - 1);
}

// This is the inverse of Store_Level_Window: window = right - left + 1 and level = left + window /
// 2. For example, 95..104 gives window 10 and level 100, so a round trip gives back the same
// values. Callers make sure left does not exceed right.
void TLevel_Window_Slider_Model::Store_Edges(int64_t left, int64_t right) {
  left_value_ = Clamp_To_Int32(left);
  right_value_ = Clamp_To_Int32(right);
  const int64_t window = int64_t(right_value_) - left_value_ + 1;
  window_ = Clamp_To_Int32(window);
  level_ = Clamp_To_Int32(left_value_ + window / 2);
}

// This guards against re-entry: setters and drag steps skip their work while changing_ is set, so
// a notification handler that calls a setter does nothing.
bool TLevel_Window_Slider_Model::Begin_Set() {
  if (changing_) return false;
  changing_ = true;
  return true;
}

void TLevel_Window_Slider_Model::End_Set() {
  // The layout is redone while changing_ is still set. The flag is cleared before Change, so
  // OnChange fires once, after the thumbs are placed.
  Adjust_Elements();
  changing_ = false;
  Change();
}

void TLevel_Window_Slider_Model::Set_Level(int32_t value) {
  if (changing_ || value == level_) return;
  Begin_Set();
  int64_t l = value, w = window_;
  // With soLimitWindowRange, the level is clamped and the window is shrunk so half of it fits on
  // each side. For example, range 0..255 with level 250 and window 40 gives w = (255 - 250) * 2 =
  // 10.
  if (options_.Contains(soLimitWindowRange)) {
    l = Clamp_Value(l);
    if (l - w / 2 < min_value_) w = (l - min_value_) * 2;
    if (l + w / 2 > max_value_) w = (max_value_ - l) * 2;
  }
  Store_Level_Window(l, w);
  End_Set();
}

void TLevel_Window_Slider_Model::Set_Window(int32_t value) {
  // A window below 1 is raised before the comparison, so 0 and 1 both count as a window of 1.
  value = std::max(value, 1);
  if (changing_ || value == window_) return;
  Begin_Set();
  Store_Level_Window(level_, value);
  End_Set();
}

void TLevel_Window_Slider_Model::Set_Left_Value(int32_t value) {
  if (changing_ || value == left_value_) return;
  Begin_Set();
  int64_t v = value;
  if (options_.Contains(soLimitWindowRange)) v = Clamp_Value(v);
  // The left edge is capped at the right edge. Store_Edges then derives the level and window, so a
  // left edge equal to the right edge yields a window of 1.
  Store_Edges(std::min<int64_t>(v, right_value_), right_value_);
  End_Set();
}

void TLevel_Window_Slider_Model::Set_Right_Value(int32_t value) {
  if (changing_ || value == right_value_) return;
  Begin_Set();
  int64_t v = value;
  if (options_.Contains(soLimitWindowRange)) v = Clamp_Value(v);
  // The new right edge is raised to the left edge if it falls below it.
  Store_Edges(left_value_, std::max<int64_t>(v, left_value_));
  End_Set();
}

void TLevel_Window_Slider_Model::Set_Level_Window(int32_t level, int32_t window) {
  // This applies the same limits as Set_Level to both values at once, with a single change
  // notification.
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

void TLevel_Window_Slider_Model::Set_Left_Right_Value(int32_t left, int32_t right) {
  if (changing_ || (left == left_value_ && right == right_value_)) return;
  Begin_Set();
  int64_t a = left, b = right;
  if (options_.Contains(soLimitWindowRange)) {
    a = Clamp_Value(a);
    b = Clamp_Value(b);
  }
  // The right edge is raised to the left edge if it is smaller, so the window stays at least 1.
  Store_Edges(a, std::max(a, b));
  End_Set();
}

void TLevel_Window_Slider_Model::Set_Range(int32_t min_value, int32_t max_value) {
  // Unlike the single-thumb slider, equal min and max values are accepted. Each edge outside the
  // new range is reset to the nearest end on its own side: left to min, right to max.
  if (max_value < min_value && !Loading()) return;
  Store_Range(min_value, max_value);
  int64_t left = left_value_, right = right_value_;
  if (left < min_value_ || left > max_value_) left = min_value_;
  if (right < min_value_ || right > max_value_) right = max_value_;
  Store_Edges(left, right);
  Adjust_Elements();
  Notify_Change();
}

// Only the increment is stored; no relayout or repaint follows.
void TLevel_Window_Slider_Model::Set_Increment(int32_t value) { Store_Increment(value); }

void TLevel_Window_Slider_Model::Set_Options(T_Slider_Options value) {
  if (value == options_) return;
  options_ = value;
  Load_Thumb_Pictures();
  Invalidate();
}

void TLevel_Window_Slider_Model::Load_Thumb_Pictures() {
  const bool lr = options_.Contains(soAdjustMainThumb);
  // The three thumb slots are consecutive from si_Left_Thumb. With soAdjustMainThumb they use
  // Slider_LR_Thumb_Picture_Names, otherwise each slot's default picture.
  for (int i = 0; i < 3; ++i) {
    const T_Slider_Image slot = T_Slider_Image(si_Left_Thumb + i);
    Load_Named_Picture(slot, lr ? Slider_LR_Thumb_Picture_Names[i] : Slider_Default_Picture_Name(slot));
  }
}

void TLevel_Window_Slider_Model::Set_EdgeSize(int32_t value) {
  // This slider is laid out horizontally only, so the ruler picture's width bounds the edge.
  Store_Edge_Size(value, picture_sizes_[ruler_kind_].Width);
}

void TLevel_Window_Slider_Model::Set_Ruler_Kind(T_Slider_Image value) {
  if (value == ruler_kind_ || value >= Slider_Image_Count) return;
  ruler_kind_ = value;
  Adjust_Elements();
}

void TLevel_Window_Slider_Model::Set_Main_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(main_states_, value);
}

void TLevel_Window_Slider_Model::Set_Left_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(left_states_, value);
}

void TLevel_Window_Slider_Model::Set_Right_Thumb_States_N(T_Thumb_States_N value) {
  Store_Thumb_States(right_states_, value);
}

int32_t TLevel_Window_Slider_Model::Track_Length() const {
  // The track length is the ruler width minus one main-thumb state's width.
  return ruler_size_.Width - picture_sizes_[si_Main_Thumb].Width / main_states_;
}

int32_t TLevel_Window_Slider_Model::Value_To_Pixel(int32_t value) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int64_t x0 = int64_t(r.Left) + 4;
  int64_t p = Value_Offset_Pixels(value) + x0;
  // Without soLimitWindowRange, values below min_value_ map to pixels left of the track start, so
  // an edge outside the range is still drawn where it lies.
  if (options_.Contains(soLimitWindowRange)) p = std::max(p, x0);
  return Clamp_To_Int32(p);
}

int32_t TLevel_Window_Slider_Model::Pixel_To_Value(int32_t x) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int64_t x0 = int64_t(r.Left) + 4;
  const int64_t t = Pixel_Offset_Value(int64_t(x) - x0);
  // Only with soLimitWindowRange is the result clamped into [min_value_, max_value_]. Otherwise an
  // edge dragged past the track can take a value outside the range.
  if (options_.Contains(soLimitWindowRange))
    return Clamp_To_Int32(std::min<int64_t>(std::max<int64_t>(t, 0) + min_value_, max_value_));
  return Clamp_To_Int32(t + min_value_);
}

int32_t TLevel_Window_Slider_Model::Adjust_Thumb_Position(int32_t p) const {
  // Without soLimitWindowRange, positions are not snapped, matching the unclamped conversions.
  if (!options_.Contains(soLimitWindowRange)) return p;
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int32_t x0 = r.Left + 4;
  return Snap_Thumb_Position(p, x0, Clamp_To_Int32(int64_t(x0) + Track_Length()));
}

// Moves a thumb's rectangle; the values stay what they are (a drag step sets them before the layout).
void TLevel_Window_Slider_Model::Set_Thumb_Position(Thumb& thumb, int32_t p) {
  p = Adjust_Thumb_Position(p);
  Invalidate_Rect(thumb.rect);
  const int32_t w = thumb.rect.Width();
  thumb.rect.Left = p;
  thumb.rect.Right = Clamp_To_Int32(int64_t(p) + w);
  Invalidate_Rect(thumb.rect);
}

// The ruler spans the bounds minus 8 pixels, and all three thumbs sit in a row starting 6 pixels
// below the ruler height. When the ruler is shorter than the main thumb, the thumbs share one top.
// Otherwise each thumb is offset by half the gap between the ruler height and its own height.
// Finally each thumb is moved to the pixel of its value.
void TLevel_Window_Slider_Model::Adjust_Elements() {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int32_t x0 = r.Left + 4;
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
  // Positions come from the stored values, so this runs after every value change to keep the
  // thumbs in step.
  Set_Thumb_Position(main_, Value_To_Pixel(level_));
  Set_Thumb_Position(left_, Value_To_Pixel(left_value_));
  Set_Thumb_Position(right_, Value_To_Pixel(right_value_));
  Invalidate();
}

void TLevel_Window_Slider_Model::Change() {
  if (!changing_ && OnChange) OnChange();
  // The hint is rebuilt on every call, even while changing_ suppresses OnChange. For example, it
  // reads "L: 100,  W: 10,  (0 ... [95 ... 104] ... 255)".
  hint_ = "L: " + std::to_string(level_) + ",  W: " + std::to_string(window_) + ",  (" + std::to_string(min_value_) +
          " ... [" + std::to_string(left_value_) + " ... " + std::to_string(right_value_) + "] ... " +
          std::to_string(max_value_) + ")";
  Hint_Changed(hint_);
}

void TLevel_Window_Slider_Model::Changed() {
  if (!changing_ && OnChanged) OnChanged();
}

std::vector<TSlider_Tick> TLevel_Window_Slider_Model::Tick_Marks(int32_t step, int32_t normal_length,
                                                                 int32_t extreme_length) const {
  const int32_t half = (picture_sizes_[si_Main_Thumb].Width / main_states_) / 2;
  return Ticks_Along_Track(step, normal_length, extreme_length, half);
}

bool TLevel_Window_Slider_Model::Is_Over_Thumb(int32_t x, int32_t y) const {
  // This is true if the point is inside any of the three thumbs, using exclusive containment,
  // unlike the inclusive tests in Mouse_Down.
  return main_.rect.Contains(x, y) || left_.rect.Contains(x, y) || right_.rect.Contains(x, y);
}

// The slider is horizontal only, so y is ignored. The result is 4 left of the main thumb, 3 right
// of it, and 0 on it, matching the Left and Right step codes in Key_Down.
uint8_t TLevel_Window_Slider_Model::Hit_Test_Main_Thumb(int32_t x, int32_t) const {
  if (x < main_.rect.Left) return 4;
  if (x > main_.rect.Right) return 3;
  return 0;
}

void TLevel_Window_Slider_Model::Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y) {
  if (button != TSlider_Button::Left || (shift & ssDouble)) return;
  if (Can_Focus()) Take_Focus();
  // The edge thumbs are tested before the main thumb, so where they overlap the main thumb a click
  // grabs an edge.
  if (left_.rect.Contains_Inclusive(x, y)) {
    Left_Thumb_Mouse_Down(button, shift, x, y);
  } else if (right_.rect.Contains_Inclusive(x, y)) {
    Right_Thumb_Mouse_Down(button, shift, x, y);
  } else if (main_.rect.Contains_Inclusive(x, y)) {
    Main_Thumb_Mouse_Down(button, shift, x, y);
  } else {
    // Outside the thumbs, the ruler band widened by 3 pixels above and below starts tracking, if
    // the control can be modified.
    const TSlider_Rect ruler{ruler_origin_.X, ruler_origin_.Y - 3, ruler_origin_.X + ruler_size_.Width,
                             ruler_origin_.Y + ruler_size_.Height + 3};
    if (ruler.Contains(x, y) && Can_Modify()) Start_Tracking(x, y);
  }
}

void TLevel_Window_Slider_Model::Thumb_Mouse_Down(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t x,
                                                  int32_t value) {
  // The values at the press are saved so that every later move is computed from them rather than
  // from the last step.
  drag_start_ = {level_, window_, left_value_, right_value_};
  Press_Thumb(thumb, number, button, x - thumb.rect.Left, thumb.rect.Left, value);
}

void TLevel_Window_Slider_Model::Main_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x, int32_t) {
  Thumb_Mouse_Down(main_, si_Main_Thumb, button, x, level_);
}

void TLevel_Window_Slider_Model::Left_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x, int32_t) {
  Thumb_Mouse_Down(left_, si_Left_Thumb, button, x, left_value_);
}

void TLevel_Window_Slider_Model::Right_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State, int32_t x,
                                                        int32_t) {
  Thumb_Mouse_Down(right_, si_Right_Thumb, button, x, right_value_);
}

void TLevel_Window_Slider_Model::Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  const TSlider_Point p{x, y};
  // A repeated point is ignored, so no drag step is recomputed. Unlike the single-thumb slider,
  // tracking is not stopped here when the button is up; only Mouse_Up stops it.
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

// This returns false without changing any state if the left button is not held, the control cannot
// be modified, or a change is already running. On true it sets changing_, which End_Drag_Step
// clears, so callers must follow with End_Drag_Step. c is the value under the thumb's leading
// edge, clamped into range when limited.
bool TLevel_Window_Slider_Model::Begin_Drag_Step(TSlider_Shift_State shift, int32_t x, int64_t& c) {
  if (!(shift & ssLeft) || !Can_Modify() || changing_) return false;
  changing_ = true;
  c = Dragged_Value(Clamp_To_Int32(int64_t(x) - drag_offset_));
  if (options_.Contains(soLimitWindowRange)) c = Clamp_Value(c);
  return true;
}

// Stores the new edges (level and window follow from them) and places the thumbs.
void TLevel_Window_Slider_Model::End_Drag_Step(int64_t left, int64_t right) {
  Store_Edges(left, right);
  Adjust_Elements();
  changing_ = false;
  Change();
}

// Every drag step starts from the values at the press, so only the dragged value moves and a thumb back
// at its press point gives back what it had.
void TLevel_Window_Slider_Model::Main_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  const auto& s = drag_start_;
  // The level is kept far enough from the range ends for the press-time half window to fit. For
  // example, range 0..255, window 40 and c 250 give c 235. Both edges then shift by the same d, so
  // the window is unchanged.
  if (options_.Contains(soLimitWindowRange)) {
    const int64_t half = s.window / 2;
    if (c - half < min_value_) c = min_value_ + half;
    if (c + half > max_value_) c = max_value_ - half;
  }
  const int64_t d = c - s.level;
  End_Drag_Step(s.left + d, s.right + d);
}

void TLevel_Window_Slider_Model::Left_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  const auto& s = drag_start_;
  if (options_.Contains(soAdjustMainThumb)) {
    // In this mode only the left edge moves, and it is capped at the press-time right edge; the
    // level and window follow from the edges.
    End_Drag_Step(std::min<int64_t>(c, s.right), s.right);
    return;
  }
  // Symmetric about the level: the right edge moves as far the other way, the left edge stays at or left
  // of the level.
  const int64_t left = std::min<int64_t>(std::min<int64_t>(c, s.right), s.level);
  // The right edge moves as far right as the left edge moved left. For example, press edges
  // 95..105 with level 100 and c 90 give 90..110.
  int64_t right = int64_t(s.right) + (int64_t(s.left) - left);
  if (options_.Contains(soLimitWindowRange)) right = std::min<int64_t>(right, max_value_);
  End_Drag_Step(left, std::max(right, left));
}

void TLevel_Window_Slider_Model::Right_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t) {
  int64_t c;
  if (!Begin_Drag_Step(shift, x, c)) return;
  const auto& s = drag_start_;
  // In this mode only the right edge moves, and it never drops below the press-time left edge.
  if (options_.Contains(soAdjustMainThumb)) {
    End_Drag_Step(s.left, std::max<int64_t>(c, s.left));
    return;
  }
  const int64_t right = std::max<int64_t>(std::max<int64_t>(c, s.left), s.level);
  // This mirrors the left-thumb case: the right edge stays at or right of the press-time level,
  // and the left edge moves out by the same amount, clamped at min_value_ when the range is
  // limited.
  int64_t left = int64_t(s.left) - (right - int64_t(s.right));
  if (options_.Contains(soLimitWindowRange)) left = std::max<int64_t>(left, min_value_);
  End_Drag_Step(std::min(left, right), right);
}

void TLevel_Window_Slider_Model::Mouse_Up(TSlider_Button button, TSlider_Shift_State, int32_t, int32_t) {
  Stop_Tracking();
  if (sliding_) {
    // The release goes to the thumb being dragged, as recorded in sliding_thumb_.
    switch (sliding_thumb_) {
      case si_Left_Thumb: Thumb_Mouse_Up(left_, button); break;
      case si_Main_Thumb: Thumb_Mouse_Up(main_, button); break;
      case si_Right_Thumb: Thumb_Mouse_Up(right_, button); break;
      default: break;
    }
  }
}

void TLevel_Window_Slider_Model::Step_Level(int direction) {
  int32_t target;
  // Key steps move the level only. Set_Level then applies the window limits and notifies.
  if (!Slider_Step_Target(level_, direction, increment_, min_value_, max_value_, target)) return;
  if (target != level_) Set_Level(target);
}

bool TLevel_Window_Slider_Model::Key_Down(TSlider_Key key, TSlider_Shift_State shift) {
  int direction = 0;
  if ((shift & Modifier_Or_Button) == 0) {
    // The slider is horizontal only, so Up and Down keys are left unmapped.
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

void TLevel_Window_Slider_Model::Toggle_Thumb_Mode() {
  // Toggling does nothing unless soToggleThumb is set; it then flips soAdjustMainThumb, which
  // switches the edge thumbs between moving alone and moving symmetrically.
  if (!options_.Contains(soToggleThumb)) return;
  Set_Options(options_.Contains(soAdjustMainThumb) ? options_ - soAdjustMainThumb : options_ + soAdjustMainThumb);
  Load_Thumb_Pictures();
}

void TLevel_Window_Slider_Model::Enabled_Changed() {
  // An enabled change repaints only the three thumbs.
  Invalidate_Rect(main_.rect);
  Invalidate_Rect(left_.rect);
  Invalidate_Rect(right_.rect);
}

}  // namespace qrn
