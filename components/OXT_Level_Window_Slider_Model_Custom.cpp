// The single-thumb slider's model: value, increment, orientation and the thumb's mouse and key handling.

#include <algorithm>
#include <cmath>

#include "base/Numeric_Unit.h"
#include "components/OXT_Level_Window_Slider_Model.h"

namespace qrn {

namespace {
// Holding any modifier key or mouse button during a key press leaves direction at 0 in Key_Down,
// so Home, End and the arrow keys only step the value when pressed alone.
constexpr TSlider_Shift_State Modifier_Or_Button = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
}  // namespace

// The default options are set before Create_Pictures runs.
TCustom_Slider_Model::TCustom_Slider_Model() {
  options_ = {soShowFocus, soShowPoints, soSmooth};
  Create_Pictures();
}

// The track starts 4 pixels inside the bounds along the active axis: the left edge when
// horizontal, the top edge when vertical. For example, bounds with Left 10 give 14.
int32_t TCustom_Slider_Model::Start_Position() const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  return (orientation_ == soHorizontal ? r.Left : r.Top) + 4;
}

// The usable travel is the ruler length minus the thumb's extent. Horizontally that extent is one
// state's width (picture width divided by states_); vertically it is the full picture height. For
// example, a ruler 200 wide and a 45-wide thumb picture with 3 states give 200 - 15 = 185.
int32_t TCustom_Slider_Model::Track_Length() const {
  const TSlider_Size t = picture_sizes_[Thumb_Slot()];
  if (orientation_ == soHorizontal) return ruler_size_.Width - t.Width / states_;
  return ruler_size_.Height - t.Height;
}

// Horizontally the pixel grows from Start_Position with the value. Vertically the axis is inverted
// and measured up from the bottom margin and the thumb height, so min_value_ sits lowest. The
// result never falls below Start_Position, and the sums are done in 64 bits before clamping.
int32_t TCustom_Slider_Model::Value_To_Pixel(int32_t value) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  const int64_t t = Value_Offset_Pixels(value);
  const int64_t a = Start_Position();
  int64_t p;
  if (orientation_ == soHorizontal)
    p = a + t;
  else
    p = int64_t(r.Bottom) - 4 - t - picture_sizes_[si_V_Thumb].Height;
  return Clamp_To_Int32(std::max(p, a));
}

// This is the inverse of Value_To_Pixel, with the vertical case flipped using client_height_ and
// the thumb height. The result always lands in [min_value_, max_value_]: a negative offset gives
// min_value_.
int32_t TCustom_Slider_Model::Pixel_To_Value(int32_t p) const {
  TSlider_Rect r;
  Get_Bounds_Rect(r);
  int64_t q = p;
  if (orientation_ == soVertical) q = int64_t(client_height_) - p - picture_sizes_[si_V_Thumb].Height;
  const int64_t t = Pixel_Offset_Value(q - r.Left - 4);
  return Clamp_To_Int32(std::min<int64_t>(std::max<int64_t>(t, 0) + min_value_, max_value_));
}

int32_t TCustom_Slider_Model::Adjust_Thumb_Position(int32_t p) const {
  const int32_t a = Start_Position();
  // A negative Track_Length is treated as 0, so the snap band collapses onto the start position
  // rather than inverting.
  return Snap_Thumb_Position(p, a, Clamp_To_Int32(int64_t(a) + std::max(0, Track_Length())));
}

void TCustom_Slider_Model::Set_Thumb_Position(int32_t p) {
  p = Adjust_Thumb_Position(p);
  // Both the old and the new rectangle are invalidated so the vacated area and the thumb's new
  // place are both repainted.
  Invalidate_Rect(thumb_.rect);
  // The thumb keeps its width or height; only its leading edge moves to p.
  if (orientation_ == soHorizontal) {
    const int32_t w = thumb_.rect.Width();
    thumb_.rect.Left = p;
    thumb_.rect.Right = Clamp_To_Int32(int64_t(p) + w);
  } else {
    const int32_t h = thumb_.rect.Height();
    thumb_.rect.Top = p;
    thumb_.rect.Bottom = Clamp_To_Int32(int64_t(p) + h);
  }
  Invalidate_Rect(thumb_.rect);
  // The position feeds back into value_ only during a drag. When Set_Value calls this, sliding_ is
  // false and only the rectangle moves, which avoids a second Change.
  if (sliding_) {
    const int32_t v = Dragged_Value(p);
    if (v != value_) {
      value_ = v;
      Change();
    }
  }
}

// The value is clamped to [min_value_, max_value_]. For example, with range 0..100, Set_Value(150)
// stores 100. Change fires only when the clamped value differs from the previous one.
void TCustom_Slider_Model::Set_Value(int32_t value) {
  const int32_t v = std::max(std::min(value, max_value_), min_value_);
  const int32_t old = value_;
  value_ = v;
  Set_Thumb_Position(Value_To_Pixel(v));
  if (v != old) Change();
}

void TCustom_Slider_Model::Set_Range(int32_t min_value, int32_t max_value) {
  // An empty or inverted range is ignored, except while loading. Re-applying value_ then clamps it
  // into the new range and places the thumb again.
  if (min_value >= max_value && !Loading()) return;
  Store_Range(min_value, max_value);
  Set_Value(value_);
  Range_Changed();
}

void TCustom_Slider_Model::Set_Increment(int32_t value) {
  // When Store_Increment reports no change, nothing else happens. Otherwise the value is
  // re-applied and the whole control is repainted.
  if (!Store_Increment(value)) return;
  Set_Value(value_);
  Invalidate();
}

void TCustom_Slider_Model::Set_Options(T_Slider_Options value) {
  if (value == options_) return;
  options_ = value;
  Invalidate();
}

void TCustom_Slider_Model::Set_EdgeSize(int32_t value) {
  const TSlider_Size ruler = picture_sizes_[Ruler_Slot()];
  // The ruler picture's extent along the current orientation is passed along with the requested
  // size.
  Store_Edge_Size(value, orientation_ == soHorizontal ? ruler.Width : ruler.Height);
}

void TCustom_Slider_Model::Set_Orientation(T_Slider_Orientation value) {
  // Any value beyond soVertical is rejected.
  if (value == orientation_ || value > soVertical) return;
  orientation_ = value;
  Adjust_Elements();
  // The client width and height are passed in swapped order, which turns the control by 90
  // degrees; this is skipped while loading.
  if (!Loading()) Set_Bounds_Size(client_height_, client_width_);
}

void TCustom_Slider_Model::Set_NumThumbStates(T_Thumb_States_N value) { Store_Thumb_States(states_, value); }

// The ruler is rebuilt to the bounds minus 4 pixels of margin on each end (8 in all), so bounds
// 208 wide give a 200-wide ruler. value_ is saved first and re-applied at the end to put the thumb
// back at its value.
void TCustom_Slider_Model::Adjust_Elements() {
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
    // When the thumb is taller than the ruler, the thumb sits at the top margin and the ruler is
    // centred against it. For example, th 20 and rh 8 push the ruler down 6 pixels. Otherwise the
    // thumb is centred on the ruler.
    if (rh < th) {
      left = r.Left + 4;
      top = r.Top + 4;
      ruler_origin_ = {r.Left + 4, r.Top + 4 + (th - rh) / 2};
      // The points strip starts 5 pixels past whichever of the thumb and ruler is larger across
      // the axis.
      points_rect_ = {ruler_origin_.X, r.Top + th + 5, ruler_origin_.X + rw, r.Bottom - r.Top - 1};
    } else {
      left = r.Left + 4;
      top = r.Top + 4 + (rh - th) / 2;
      ruler_origin_ = {r.Left + 4, r.Top + 4};
      points_rect_ = {ruler_origin_.X, r.Top + rh + 5, ruler_origin_.X + rw, r.Bottom - r.Top - 1};
    }
  } else {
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
  // The thumb is one state wide and a full picture high. Set_Value then moves it along the track
  // to the remembered value.
  thumb_.rect = {left, top, left + ts, top + th};
  Set_Value(remembered);
  Invalidate();
}

void TCustom_Slider_Model::Change() {
  if (OnChange) OnChange();
}

void TCustom_Slider_Model::Changed() {
  if (OnChanged) OnChanged();
}

std::vector<TSlider_Tick> TCustom_Slider_Model::Tick_Marks(int32_t step, int32_t normal_length,
                                                           int32_t extreme_length) const {
  const TSlider_Size tp = picture_sizes_[Thumb_Slot()];
  // Half of the thumb's extent along the track is passed on: half of one state's width
  // horizontally, or half of the picture height vertically.
  const int32_t half = orientation_ == soHorizontal ? (tp.Width / states_) / 2 : tp.Height / 2;
  return Ticks_Along_Track(step, normal_length, extreme_length, half);
}

// The return value is 4 for a point before the thumb horizontally or below it vertically, and 3
// for a point after it horizontally or above it vertically. These match the step codes Key_Down
// uses for Left/Down and Right/Up. Points on an edge count as inside and give 0.
uint8_t TCustom_Slider_Model::Hit_Test_Main_Thumb(int32_t x, int32_t y) const {
  if (orientation_ == soHorizontal) {
    if (x < thumb_.rect.Left) return 4;
    if (x > thumb_.rect.Right) return 3;
  } else {
    if (y < thumb_.rect.Top) return 3;
    if (y > thumb_.rect.Bottom) return 4;
  }
  return 0;
}

void TCustom_Slider_Model::Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y) {
  // Only single left clicks are handled; double clicks and other buttons are ignored.
  if (button != TSlider_Button::Left || (shift & ssDouble)) return;
  if (Can_Focus()) Take_Focus();
  if (thumb_.rect.Contains_Inclusive(x, y)) {
    Thumb_Mouse_Down(button, x, y);
    return;
  }
  // A click that misses the thumb starts tracking if it lands in the ruler, widened by 3 pixels on
  // each side across the axis so thin rulers are easy to hit.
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

void TCustom_Slider_Model::Thumb_Mouse_Down(TSlider_Button button, int32_t x, int32_t y) {
  const bool horizontal = orientation_ == soHorizontal;
  Press_Thumb(thumb_, Thumb_Slot(), button, horizontal ? x - thumb_.rect.Left : y - thumb_.rect.Top,
              horizontal ? thumb_.rect.Left : thumb_.rect.Top, value_);
}

void TCustom_Slider_Model::Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  // With the left button held during a drag, the thumb follows the mouse. If the button is up or
  // no tracking is running, tracking stops. Otherwise the point is stored for the running track.
  if ((shift & ssLeft) && sliding_)
    Thumb_Mouse_Move(shift, x, y);
  else if (!(shift & ssLeft) || !tracking_)
    Stop_Tracking();
  else
    hit_point_ = {x, y};
}

void TCustom_Slider_Model::Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y) {
  if (!(shift & ssLeft) || !Can_Modify()) return;
  // drag_offset_ is subtracted so the distance between the press point and the thumb's leading
  // edge, passed as x minus Left or y minus Top at press time, is kept during the drag.
  Set_Thumb_Position(Clamp_To_Int32(int64_t(orientation_ == soHorizontal ? x : y) - drag_offset_));
}

void TCustom_Slider_Model::Mouse_Up(TSlider_Button button, TSlider_Shift_State, int32_t, int32_t) {
  // Tracking stops on every release; the thumb release runs only if a thumb drag was in progress.
  Stop_Tracking();
  if (sliding_) Thumb_Mouse_Up(button);
}

void TCustom_Slider_Model::Thumb_Mouse_Up(TSlider_Button button) { TSlider_Model_Base::Thumb_Mouse_Up(thumb_, button); }

void TCustom_Slider_Model::Step_Value(int direction) {
  int32_t target;
  // A false result from Slider_Step_Target means no step applies. Set_Value runs only when the
  // target really differs from value_.
  if (!Slider_Step_Target(value_, direction, increment_, min_value_, max_value_, target)) return;
  if (target != value_) Set_Value(target);
}

bool TCustom_Slider_Model::Key_Down(TSlider_Key key, TSlider_Shift_State shift) {
  int direction = 0;
  // Direction codes are 1 for Home, 2 for End, 3 for a step toward Right/Up and 4 for a step
  // toward Left/Down. Arrows across the orientation map to 0.
  if ((shift & Modifier_Or_Button) == 0) {
    switch (key) {
      case TSlider_Key::Home: direction = 1; break;
      case TSlider_Key::End: direction = 2; break;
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
