#pragma once
// The sliders' model without a toolkit: values and their setters, the value-to-pixel mapping, the layout
// of ruler, thumbs and tick marks, the hint text and the mouse, key and repeat-timer handling. The widgets
// in OXT_Level_Window_Slider_Unit derive from these classes, paint, and forward their events.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception_Unit.h"
#include "platform/Bevel_Cut.h"
#include "platform/Component_State.h"

namespace qrn {

enum T_Slider_Option : uint8_t {
  soShowFocus = 0,
  soShowPoints = 1,
  soSmooth = 2,
  soRulerOpaque = 3,
  soThumbOpaque = 4,
  soJump = 5,
  soLimitWindowRange = 6,
  soShowRangeLine = 7,
  soAdjustMainThumb = 8,
  soToggleThumb = 9
};

// A set of slider options, stored as 16 bits (bit n = option with ordinal n).
class T_Slider_Options {
 public:
  constexpr T_Slider_Options() = default;
  constexpr T_Slider_Options(std::initializer_list<T_Slider_Option> options) {
    for (T_Slider_Option o : options) bits_ = uint16_t(bits_ | Bit(o));
  }
  static constexpr T_Slider_Options From_Bits(uint16_t bits) {
    T_Slider_Options s;
    s.bits_ = uint16_t(bits & 0x03FF);
    return s;
  }
  constexpr uint16_t Bits() const { return bits_; }
  constexpr bool Contains(T_Slider_Option o) const { return (bits_ & Bit(o)) != 0; }
  constexpr T_Slider_Options operator+(T_Slider_Option o) const { return From_Bits(uint16_t(bits_ | Bit(o))); }
  constexpr T_Slider_Options operator-(T_Slider_Option o) const { return From_Bits(uint16_t(bits_ & ~Bit(o))); }
  friend constexpr bool operator==(T_Slider_Options a, T_Slider_Options b) { return a.bits_ == b.bits_; }

 private:
  static constexpr uint16_t Bit(T_Slider_Option o) { return uint16_t(1u << unsigned(o)); }
  uint16_t bits_ = 0;
};

enum T_Slider_Image : uint8_t {
  si_Ruler = 0,
  si_Ruler_BW = 1,
  si_Ruler_Color = 2,
  si_Ruler_Increasing_Color = 3,
  si_Left_Thumb = 4,
  si_Main_Thumb = 5,
  si_Right_Thumb = 6,
  si_H_Thumb = 7,
  si_H_Ruler = 8,
  si_V_Thumb = 9,
  si_V_Ruler = 10
};
constexpr int Slider_Image_Count = 11;

// Ruler picture per lookup-table kind (item index of the main window's kind box).
inline constexpr std::array<T_Slider_Image, 3> LUT_Ruler_Kinds = {si_Ruler_BW, si_Ruler_Color,
                                                                  si_Ruler_Increasing_Color};

using T_Thumb_States_N = uint8_t;  // 1..2 state pictures side by side in a thumb picture

enum T_Slider_Orientation : uint8_t { soHorizontal = 0, soVertical = 1 };

// Names of the default pictures; the second list is the thumb set used with soAdjustMainThumb.
const char* Slider_Default_Picture_Name(T_Slider_Image slot);
extern const char* const Slider_LR_Thumb_Picture_Names[3];  // slots 4, 5, 6

struct TSlider_Size {
  int32_t Width = 0;
  int32_t Height = 0;
};
// Size of a named default picture (0 x 0 for an unknown name).
TSlider_Size Slider_Default_Picture_Size(const std::string& name);

struct TSlider_Point {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(TSlider_Point a, TSlider_Point b) { return a.X == b.X && a.Y == b.Y; }
};

// Rectangle with exclusive right and bottom edges.
struct TSlider_Rect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool Contains_Inclusive(int32_t x, int32_t y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
  friend bool operator==(const TSlider_Rect& a, const TSlider_Rect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }
};

// Modifier keys and mouse buttons held during an event.
enum TSlider_Shift : uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64  // the press is the second press of a double-click
};
using TSlider_Shift_State = uint8_t;

enum class TSlider_Button : uint8_t { Left, Right, Middle };
enum class TSlider_Key : uint8_t { Other, Home, End, Left, Right, Up, Down };

// The auto-repeat timer of a ruler press. Start (re)starts a repeating timer with the given period;
// every period calls On_Tick until Stop.
class TSlider_Timer {
 public:
  virtual ~TSlider_Timer() = default;
  virtual void Start(int interval_ms) = 0;
  virtual void Stop() = 0;
  std::function<void()> On_Tick;
};

// One tick mark: its x (or y for a vertical slider) and its length.
struct TSlider_Tick {
  int32_t Position = 0;
  int32_t Length = 0;
};

// The values MinValue, MinValue + step * k, ... with the last at MaxValue, where k is the smallest factor
// that leaves at least 4 pixels between ticks on a track of `track_length` pixels (or fewer ticks than
// that allow); empty when there is nothing to draw.
std::vector<int32_t> Slider_Tick_Values(int32_t min_value, int32_t max_value, int32_t step, int32_t track_length);

// Target of a step of `value`: 1 the minimum, 2 the maximum, 3 one increment up, 4 one increment down
// (from the value rounded to a multiple of the increment, halves to even); limited to the range.
// Returns false for any other direction.
bool Slider_Step_Target(int32_t value, int direction, int32_t increment, int32_t min_value, int32_t max_value,
                        int32_t& target);

// Behaviour and state shared by both sliders: pictures (sizes only), options, bevel, range bookkeeping,
// the host hooks and the repeat timer.
class TSlider_Model_Base : public TComponent_State {
 public:
  TSlider_Model_Base();
  virtual ~TSlider_Model_Base();
  TSlider_Model_Base(const TSlider_Model_Base&) = delete;
  TSlider_Model_Base& operator=(const TSlider_Model_Base&) = delete;

  int32_t MinValue() const { return min_value_; }
  int32_t MaxValue() const { return max_value_; }
  int32_t Increment() const { return increment_; }
  T_Slider_Options Options() const { return options_; }
  TBevelCut BevelStyle() const { return bevel_style_; }
  int32_t Bevel_Width() const { return 1; }
  int32_t EdgeSize() const { return edge_size_; }
  uint16_t UserImages() const { return user_images_; }
  TSlider_Size Picture_Size(T_Slider_Image slot) const { return picture_sizes_[slot]; }

  // The control's client size; a change re-runs the layout (except while loading).
  int32_t Client_Width() const { return client_width_; }
  int32_t Client_Height() const { return client_height_; }
  void Set_Client_Size(int32_t width, int32_t height);

  virtual bool Can_Modify() const { return true; }
  void Get_Bounds_Rect(TSlider_Rect& r) const;

  void Set_MinValue(int32_t value);
  void Set_MaxValue(int32_t value);
  virtual void Set_Range(int32_t min_value, int32_t max_value) = 0;
  void Set_BevelStyle(TBevelCut value);

  // Geometry of the track each slider lays out.
  virtual int32_t Track_Length() const = 0;
  virtual int32_t Value_To_Pixel(int32_t value) const = 0;
  virtual int32_t Pixel_To_Value(int32_t p) const = 0;

  // Focus notification: `focused` tells whether this control is now the focused one.
  void Focus_Changed(bool focused);

  // The repeat timer; the default is inert until a host installs a real one (tests install a fake).
  void Set_Timer(std::unique_ptr<TSlider_Timer> timer);
  TSlider_Timer& Timer() { return *timer_; }

  // Ruler picture size after the last layout.
  TSlider_Size Ruler_Size() const { return ruler_size_; }
  TSlider_Point Ruler_Origin() const { return ruler_origin_; }
  TSlider_Rect Points_Rect() const { return points_rect_; }

  bool Focused() const { return focused_; }
  bool Sliding() const { return sliding_; }
  bool Tracking() const { return tracking_; }
  bool Timer_Active() const { return timer_active_; }

  std::function<void()> OnChange;
  std::function<void()> OnChanged;

 protected:
  // After a stored form was applied: user pictures are written again and the layout runs.
  void Loaded() override;

  // Host hooks; the plain model does nothing (or reports no capture/focus).
  virtual void Invalidate() {}
  virtual void Invalidate_Rect(const TSlider_Rect& r) {}
  virtual void Repaint_Now() {}
  virtual bool Can_Focus() const { return true; }
  virtual void Take_Focus() {}
  virtual void Capture_Mouse() { capture_ = true; }
  virtual void Release_Mouse() { capture_ = false; }
  virtual bool Has_Mouse_Capture() const { return capture_; }
  virtual void Set_Bounds_Size(int32_t width, int32_t height) { Set_Client_Size(width, height); }
  // Builds the ruler picture of `size` from the picture in `slot` (see Build_Ruler of each slider).
  virtual void Build_Ruler_Picture(T_Slider_Image slot, TSlider_Size size) {}
  // Loads the named default picture into `slot` and returns its size.
  virtual TSlider_Size Load_Picture(T_Slider_Image slot, const std::string& name);

  // Set_Image with a user picture (of the given size) or, with none, the slot's default picture.
  void Image_Assigned(T_Slider_Image slot, TSlider_Size size);
  void Image_Reset(T_Slider_Image slot);
  void Load_Named_Picture(T_Slider_Image slot, const std::string& name);
  virtual void Image_Changed();
  virtual bool Is_Thumb_Slot(T_Slider_Image slot) const = 0;
  // Fills every slot from its default picture, then lays out once.
  void Create_Pictures();

  virtual void Adjust_Elements() = 0;
  virtual void Changed() = 0;
  // 0 over the main thumb, 3 on the side of higher values, 4 on the side of lower ones.
  virtual uint8_t Hit_Test_Main_Thumb(int32_t x, int32_t y) const = 0;
  // One step of the main value in a direction of Slider_Step_Target.
  virtual void Step_Main_Value(int direction) = 0;
  void Timer_Tick();

  struct Thumb {
    TSlider_Rect rect;
    bool pressed = false;
  };

  // Increment writer common to both sliders; returns true when the value was stored.
  bool Store_Increment(int32_t value);
  // Stores the range, shrinks the increment to fit and repaints the tick marks.
  void Store_Range(int32_t min_value, int32_t max_value);
  void Store_Edge_Size(int32_t value, int32_t ruler_extent);
  void Store_Thumb_States(T_Thumb_States_N& states, T_Thumb_States_N value);
  // Pixels from the track start to `value`, and the value (snapped unless soSmooth) `offset` pixels in.
  int64_t Value_Offset_Pixels(int32_t value) const;
  int64_t Pixel_Offset_Value(int64_t offset) const;
  // `p` limited to start .. end and moved onto the pixel of the value it shows.
  int32_t Snap_Thumb_Position(int32_t p, int32_t start, int32_t end) const;
  // Ticks at the tick values, shifted by `half` (half the thumb) along the track.
  std::vector<TSlider_Tick> Ticks_Along_Track(int32_t step, int32_t normal_length, int32_t extreme_length,
                                              int32_t half) const;

  // Mouse and key handling shared by both sliders. A press remembers where the thumb was (`start_pixel`,
  // its left or top edge) and the value it showed (`start_value`).
  void Press_Thumb(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t drag_offset, int32_t start_pixel,
                   int32_t start_value);
  // The value a dragged thumb at `p` shows: the value it had at the press while it is back where it was
  // pressed (a pixel covers several values on a wide range), else the value of the pixel.
  int32_t Dragged_Value(int32_t p) const;
  void Thumb_Mouse_Up(Thumb& thumb, TSlider_Button button);
  void Start_Tracking(int32_t x, int32_t y);
  void Stop_Tracking();
  void Track_Step();
  bool Key_Step(int direction);
  void Start_Repeat();
  void Stop_Repeat();

  std::array<TSlider_Size, Slider_Image_Count> picture_sizes_{};
  uint16_t user_images_ = 0;
  int32_t edge_size_ = 2;
  TSlider_Size ruler_size_{};
  TSlider_Point ruler_origin_{};
  TSlider_Rect points_rect_{};
  T_Slider_Options options_;
  TBevelCut bevel_style_ = bvNone;
  int32_t min_value_ = 0, max_value_ = 100, increment_ = 10;
  int32_t drag_offset_ = 0;
  int32_t drag_start_pixel_ = 0, drag_start_value_ = 0;
  bool focused_ = false, sliding_ = false, tracking_ = false, timer_active_ = false;
  TSlider_Point hit_point_{};
  uint8_t track_direction_ = 0;
  uint8_t sliding_thumb_ = 0;  // picture slot of the thumb being dragged
  int32_t client_width_ = 150, client_height_ = 40;
  bool creating_ = false, capture_ = false;
  std::unique_ptr<TSlider_Timer> timer_;
};

// The three-thumb level/window slider.
class TLevel_Window_Slider_Model : public TSlider_Model_Base {
 public:
  TLevel_Window_Slider_Model();

  int32_t Level() const { return level_; }
  int32_t Window() const { return window_; }
  int32_t Left_Value() const { return left_value_; }
  int32_t Right_Value() const { return right_value_; }
  void Set_Level(int32_t value);
  void Set_Window(int32_t value);
  void Set_Left_Value(int32_t value);
  void Set_Right_Value(int32_t value);
  void Set_Level_Window(int32_t level, int32_t window);
  void Set_Left_Right_Value(int32_t left, int32_t right);
  void Set_Range(int32_t min_value, int32_t max_value) override;
  // Throws Exception "Wert muß zwischen 1 und <span> liegen" outside 1 .. MaxValue - MinValue.
  void Set_Increment(int32_t value);

  void Set_Options(T_Slider_Options value);
  void Set_EdgeSize(int32_t value);
  T_Slider_Image Ruler_Kind() const { return ruler_kind_; }
  void Set_Ruler_Kind(T_Slider_Image value);
  T_Thumb_States_N Main_Thumb_States_N() const { return main_states_; }
  T_Thumb_States_N Left_Thumb_States_N() const { return left_states_; }
  T_Thumb_States_N Right_Thumb_States_N() const { return right_states_; }
  void Set_Main_Thumb_States_N(T_Thumb_States_N value);
  void Set_Left_Thumb_States_N(T_Thumb_States_N value);
  void Set_Right_Thumb_States_N(T_Thumb_States_N value);

  const std::string& Hint() const { return hint_; }
  bool Changing() const { return changing_; }

  // Geometry.
  int32_t Track_Length() const override;
  int32_t Value_To_Pixel(int32_t value) const override;
  int32_t Pixel_To_Value(int32_t x) const override;
  int32_t Adjust_Thumb_Position(int32_t p) const;
  TSlider_Rect Main_Thumb_Rect() const { return main_.rect; }
  TSlider_Rect Left_Thumb_Rect() const { return left_.rect; }
  TSlider_Rect Right_Thumb_Rect() const { return right_.rect; }
  bool Main_Thumb_Pressed() const { return main_.pressed; }
  bool Left_Thumb_Pressed() const { return left_.pressed; }
  bool Right_Thumb_Pressed() const { return right_.pressed; }
  // Thumb number of a drag in progress: 4 left, 5 main, 6 right.
  uint8_t Sliding_Thumb() const { return sliding_thumb_; }
  // Tick marks for the given step (x of each line and its length).
  std::vector<TSlider_Tick> Tick_Marks(int32_t step, int32_t normal_length, int32_t extreme_length) const;
  // True when (x, y) lies in one of the thumb rectangles (the hand cursor shows there).
  bool Is_Over_Thumb(int32_t x, int32_t y) const;

  // Input.
  void Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  void Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);
  void Mouse_Up(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  // Returns true when the key was consumed.
  bool Key_Down(TSlider_Key key, TSlider_Shift_State shift);
  // The double-click handler: with soToggleThumb swaps soAdjustMainThumb and the thumb pictures.
  void Toggle_Thumb_Mode();
  void Enabled_Changed();
  void Step_Level(int direction);

 protected:
  bool Is_Thumb_Slot(T_Slider_Image slot) const override { return slot >= si_Left_Thumb && slot <= si_Right_Thumb; }
  void Adjust_Elements() override;
  virtual void Hint_Changed(const std::string& hint) {}
  void Notify_Change() { Change(); }
  void Change();
  void Changed() override;
  void Load_Thumb_Pictures();

  void Main_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  void Left_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  void Right_Thumb_Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  void Main_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);
  void Left_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);
  void Right_Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);

 private:
  void Thumb_Mouse_Down(Thumb& thumb, uint8_t number, TSlider_Button button, int32_t x, int32_t value);
  bool Begin_Drag_Step(TSlider_Shift_State shift, int32_t x, int64_t& c);
  void End_Drag_Step(int64_t left, int64_t right);
  void Set_Thumb_Position(Thumb& thumb, int32_t p);
  uint8_t Hit_Test_Main_Thumb(int32_t x, int32_t y) const override;
  void Step_Main_Value(int direction) override { Step_Level(direction); }
  bool Begin_Set();
  void End_Set();
  void Store_Level_Window(int64_t level, int64_t window);
  void Store_Edges(int64_t left, int64_t right);
  int64_t Clamp_Value(int64_t v) const;

  Thumb main_, left_, right_;
  T_Thumb_States_N main_states_ = 2, left_states_ = 2, right_states_ = 2;
  int32_t level_ = 50, window_ = 20, left_value_ = 40, right_value_ = 59;
  // The values at the press of a thumb: every drag step works from them, so a drag changes only what it
  // drags and a thumb dragged back to where it was pressed gives the values back.
  struct {
    int32_t level = 0, window = 0, left = 0, right = 0;
  } drag_start_;
  T_Slider_Image ruler_kind_ = si_Ruler_BW;
  bool changing_ = false;
  TSlider_Point last_mouse_point_{-1, -1};
  std::string hint_;
};

// The one-thumb slider.
class TCustom_Slider_Model : public TSlider_Model_Base {
 public:
  TCustom_Slider_Model();

  int32_t Value() const { return value_; }
  void Set_Value(int32_t value);
  void Set_Range(int32_t min_value, int32_t max_value) override;
  void Set_Increment(int32_t value);
  void Set_Options(T_Slider_Options value);
  void Set_EdgeSize(int32_t value);
  T_Slider_Orientation Orientation() const { return orientation_; }
  void Set_Orientation(T_Slider_Orientation value);
  T_Thumb_States_N NumThumbStates() const { return states_; }
  void Set_NumThumbStates(T_Thumb_States_N value);
  virtual int32_t Current_Value() const { return value_; }

  int32_t Track_Length() const override;
  int32_t Value_To_Pixel(int32_t value) const override;
  int32_t Pixel_To_Value(int32_t p) const override;
  int32_t Adjust_Thumb_Position(int32_t p) const;
  TSlider_Rect Thumb_Rect() const { return thumb_.rect; }
  bool Thumb_Pressed() const { return thumb_.pressed; }
  T_Slider_Image Thumb_Slot() const { return orientation_ == soHorizontal ? si_H_Thumb : si_V_Thumb; }
  T_Slider_Image Ruler_Slot() const { return orientation_ == soHorizontal ? si_H_Ruler : si_V_Ruler; }
  std::vector<TSlider_Tick> Tick_Marks(int32_t step, int32_t normal_length, int32_t extreme_length) const;
  bool Is_Over_Thumb(int32_t x, int32_t y) const { return thumb_.rect.Contains(x, y); }

  void Mouse_Down(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  void Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);
  void Mouse_Up(TSlider_Button button, TSlider_Shift_State shift, int32_t x, int32_t y);
  bool Key_Down(TSlider_Key key, TSlider_Shift_State shift);
  void Enabled_Changed() { Invalidate_Rect(thumb_.rect); }
  void Step_Value(int direction);

 protected:
  bool Is_Thumb_Slot(T_Slider_Image slot) const override { return slot == si_H_Thumb || slot == si_V_Thumb; }
  void Adjust_Elements() override;
  virtual void Range_Changed() {}
  virtual void Change();
  void Changed() override;
  void Thumb_Mouse_Down(TSlider_Button button, int32_t x, int32_t y);
  void Thumb_Mouse_Move(TSlider_Shift_State shift, int32_t x, int32_t y);
  void Thumb_Mouse_Up(TSlider_Button button);

 private:
  int32_t Start_Position() const;  // a: first pixel of the track
  void Set_Thumb_Position(int32_t p);
  uint8_t Hit_Test_Main_Thumb(int32_t x, int32_t y) const override;
  void Step_Main_Value(int direction) override { Step_Value(direction); }

  Thumb thumb_;
  T_Thumb_States_N states_ = 2;
  T_Slider_Orientation orientation_ = soHorizontal;
  int32_t value_ = 0;
};

}  // namespace qrn
