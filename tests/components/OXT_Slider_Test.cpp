// The single-thumb slider's model: value, range, snapping, orientation, keys and the ruler repeat.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "components/Fake_Slider_Timer.h"
#include "components/OXT_Level_Window_Slider_Model.h"

namespace qrn {
namespace {

// Test harness around the slider model. It installs a fake timer, counts OnChange and OnChanged
// calls, and collects every value that OnChange observes.
class TTest_Slider : public TCustom_Slider_Model {
 public:
  TTest_Slider() {
    auto timer = std::make_unique<TFake_Slider_Timer>();
    // The raw pointer is taken before the unique_ptr is moved away, because after the move timer
    // is empty; tests use it to drive the ruler repeat.
    fake_timer = timer.get();
    Set_Timer(std::move(timer));
    OnChange = [this] {
      ++changes;
      // A set collapses repeats, so tests compare which values were reached rather than how often
      // or in what order.
      seen.insert(Value());
    };
    OnChanged = [this] { ++changeds; };
  }
  TFake_Slider_Timer* fake_timer = nullptr;
  int changes = 0, changeds = 0;
  std::set<int32_t> seen;
};

TEST(OXT_Slider_Model, Defaults) {
  TTest_Slider s;
  EXPECT_EQ(s.Value(), 0);
  EXPECT_EQ(s.MinValue(), 0);
  EXPECT_EQ(s.MaxValue(), 100);
  EXPECT_EQ(s.Increment(), 10);
  EXPECT_EQ(s.Options(), (T_Slider_Options{soShowFocus, soShowPoints, soSmooth}));
  EXPECT_EQ(s.Orientation(), soHorizontal);
  EXPECT_EQ(s.NumThumbStates(), 2);
  // 150 x 40: ruler 142 x 6 centred on the 13-pixel thumb, which lies over it.
  EXPECT_EQ(s.Ruler_Size().Width, 142);
  EXPECT_EQ(s.Ruler_Size().Height, 6);
  // Track_Length is the ruler width less the thumb's extent along it: the thumb spans x 4 to 11,
  // so 142 - 7 = 135.
  EXPECT_EQ(s.Track_Length(), 135);
  EXPECT_EQ(s.Ruler_Origin(), (TSlider_Point{4, 7}));
  EXPECT_EQ(s.Thumb_Rect(), (TSlider_Rect{4, 4, 11, 17}));
  EXPECT_EQ(s.Points_Rect().Top, 18);
  EXPECT_EQ(s.changes, 0);
}

TEST(OXT_Slider_Model, Value_Is_Clamped_And_Fires_On_Change_Only) {
  struct TCase {
    int32_t write, expected;
    int changes;
  };
  TTest_Slider s;
  // A write that lands on the current value after clamping fires nothing. For example, 200 clamps
  // to 100, which is already the value, so it gives 0 changes.
  const std::vector<TCase> cases = {{30, 30, 1}, {30, 30, 0}, {150, 100, 1}, {200, 100, 0}, {-5, 0, 1}, {-9, 0, 0}};
  for (const TCase& c : cases) {
    s.changes = 0;
    s.Set_Value(c.write);
    EXPECT_EQ(s.Value(), c.expected) << c.write;
    EXPECT_EQ(s.changes, c.changes) << c.write;
    EXPECT_EQ(s.Thumb_Rect().Left, s.Value_To_Pixel(c.expected)) << c.write;
  }
}

TEST(OXT_Slider_Model, Range_Refuses_Empty_And_Reversed) {
  TTest_Slider s;
  s.Set_MinValue(1);
  EXPECT_EQ(s.MinValue(), 1);
  EXPECT_EQ(s.Value(), 1);  // clamped into the new range, with OnChange
  EXPECT_EQ(s.changes, 1);
  // The range must stay non-empty, so max equal to min is refused and the old max stays.
  s.Set_MaxValue(1);  // min = max is refused
  EXPECT_EQ(s.MaxValue(), 100);
  s.Set_Range(50, 10);
  EXPECT_EQ(s.MinValue(), 1);
  EXPECT_EQ(s.MaxValue(), 100);
  s.Set_Range(1, 5);
  EXPECT_EQ(s.Increment(), 4);  // cut to the span
  s.Set_Value(5);
  s.changes = 0;
  // Lowering the max to 3 clamps the value 5 to 3 with one OnChange and cuts the increment to the
  // new span, 3 - 1 = 2.
  s.Set_MaxValue(3);
  EXPECT_EQ(s.Value(), 3);
  EXPECT_EQ(s.Increment(), 2);
  EXPECT_EQ(s.changes, 1);
}

TEST(OXT_Slider_Model, Increment_Guard_And_Rewrite_Of_The_Value) {
  TTest_Slider s;
  for (int32_t bad : {0, 101}) {
    try {
      // Both 0 and 101 must throw; ADD_FAILURE is reached only if the setter returns normally. The
      // refused writes leave the increment at 10.
      s.Set_Increment(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Wert muß zwischen 1 und 100 liegen");
    }
  }
  EXPECT_EQ(s.Increment(), 10);
  s.Set_Increment(9);
  EXPECT_EQ(s.Increment(), 9);
}

// Drags the thumb from its centre over every pixel of the control.
void Sweep(TTest_Slider& s) {
  // Grabs the thumb at offset (3, 6) inside its rectangle. Then it moves from -10 to 169 and back,
  // past both ends of the 150-pixel client, so both clamped ends are reached.
  const TSlider_Rect t = s.Thumb_Rect();
  const int32_t cx = t.Left + 3, cy = t.Top + 6;
  s.Mouse_Down(TSlider_Button::Left, ssLeft, cx, cy);
  ASSERT_TRUE(s.Sliding());
  for (int32_t x = -10; x < 170; ++x) s.Mouse_Move(ssLeft, x, cy);
  for (int32_t x = 170; x > -10; --x) s.Mouse_Move(ssLeft, x, cy);
  s.Mouse_Up(TSlider_Button::Left, 0, 0, cy);
}

TEST(OXT_Slider_Model, Snapping_Without_Smooth) {
  TTest_Slider s;
  s.Set_Range(1, 100);
  s.Set_Increment(9);
  s.Set_Options(s.Options() - soSmooth);
  s.seen.clear();
  Sweep(s);
  std::set<int32_t> expected;
  // Without soSmooth the value snaps to min plus multiples of the increment: 1, 10, …, 91. The max
  // 100 is still reachable though it is off that grid.
  for (int32_t v = 1; v <= 91; v += 9) expected.insert(v);
  expected.insert(100);
  s.seen.insert(1);  // the start value, seen without a change
  EXPECT_EQ(s.seen, expected);
  // The whole drag gives a single OnChanged, from Mouse_Up.
  EXPECT_EQ(s.changeds, 1);
}

TEST(OXT_Slider_Model, Smooth_Reaches_Every_Value) {
  TTest_Slider s;
  s.Set_Range(1, 100);
  s.Set_Increment(9);
  s.seen.clear();
  Sweep(s);
  s.seen.insert(1);
  // With smoothing, the 135-pixel track covers the 99-step span, so all 100 values from 1 to 100
  // show up.
  EXPECT_EQ(s.seen.size(), 100u);
  EXPECT_EQ(*s.seen.begin(), 1);
  EXPECT_EQ(*s.seen.rbegin(), 100);
}

TEST(OXT_Slider_Model, Drag_Fires_Only_When_The_Value_Changes) {
  TTest_Slider s;
  const TSlider_Rect t = s.Thumb_Rect();
  s.Mouse_Down(TSlider_Button::Left, ssLeft, t.Left + 3, t.Top + 6);
  s.Mouse_Move(ssLeft, t.Left + 3, t.Top + 6);
  s.Mouse_Move(ssLeft, t.Left + 3, t.Top + 7);
  // Moves that keep the same value, including vertical jitter, fire no OnChange.
  EXPECT_EQ(s.changes, 0);
  s.Mouse_Move(ssLeft, s.Value_To_Pixel(40) + 3, t.Top + 7);
  EXPECT_EQ(s.Value(), 40);
  EXPECT_EQ(s.changes, 1);
  s.Mouse_Up(TSlider_Button::Left, 0, 0, 0);
  EXPECT_EQ(s.changeds, 1);
}

TEST(OXT_Slider_Model, Orientation_Swaps_The_Size) {
  TTest_Slider s;
  s.Set_Client_Size(150, 21);
  s.Set_Orientation(soVertical);
  EXPECT_EQ(s.Client_Width(), 21);
  EXPECT_EQ(s.Client_Height(), 150);
  // Vertical: the minimum at the bottom, the thumb 6 wide (13 div 2) and 14 high.
  EXPECT_EQ(s.Ruler_Size().Width, 6);
  EXPECT_EQ(s.Ruler_Size().Height, 142);
  EXPECT_EQ(s.Track_Length(), 128);
  // Vertically the minimum sits at the bottom: 150 minus the 4-pixel margin minus the 14-pixel
  // thumb gives 132, and the track is 142 - 14 = 128.
  EXPECT_EQ(s.Value_To_Pixel(0), 150 - 4 - 14);
  EXPECT_EQ(s.Value_To_Pixel(100), 4);
  EXPECT_EQ(s.Pixel_To_Value(4), 100);
  EXPECT_EQ(s.Pixel_To_Value(132), 0);
  EXPECT_EQ(s.Thumb_Rect().Width(), 6);
  EXPECT_EQ(s.Thumb_Rect().Top, 132);
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Up, 0));
  EXPECT_EQ(s.Value(), 10);
  // In vertical orientation Up steps the value, while Right is not handled and returns false.
  EXPECT_FALSE(s.Key_Down(TSlider_Key::Right, 0));
  s.Set_Orientation(soHorizontal);
  EXPECT_EQ(s.Client_Width(), 150);
  EXPECT_EQ(s.Client_Height(), 21);
  // While loading the size stays.
  s.Begin_Loading();
  s.Set_Orientation(soVertical);
  EXPECT_EQ(s.Client_Width(), 150);
  s.End_Loading();
}

TEST(OXT_Slider_Model, Keys) {
  TTest_Slider s;
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Right, 0));
  EXPECT_EQ(s.Value(), 10);
  EXPECT_TRUE(s.Key_Down(TSlider_Key::End, 0));
  EXPECT_EQ(s.Value(), 100);
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Left, 0));
  EXPECT_EQ(s.Value(), 90);
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Home, 0));
  EXPECT_EQ(s.Value(), 0);
  EXPECT_FALSE(s.Key_Down(TSlider_Key::Up, 0));
  EXPECT_FALSE(s.Key_Down(TSlider_Key::Right, ssCtrl));
  // Each handled key fires OnChange and OnChanged once, giving 4 of each. Up in horizontal
  // orientation and Ctrl+Right are refused and fire nothing.
  EXPECT_EQ(s.changes, 4);
  EXPECT_EQ(s.changeds, 4);
}

TEST(OXT_Slider_Model, Ruler_Press_Repeat_And_Buttonless_Move_Ends_It) {
  TTest_Slider s;
  s.Set_Options(s.Options() + soJump);
  const int32_t y = s.Ruler_Origin().Y + 1;
  const int32_t x = s.Value_To_Pixel(60) + 3;
  // With soJump a press on the ruler at the pixel for 60 steps only one increment toward it, 0 to
  // 10. Then one step follows after Advance(400), and one per Advance(100).
  s.Mouse_Down(TSlider_Button::Left, ssLeft, x, y);
  EXPECT_TRUE(s.Tracking());
  EXPECT_EQ(s.Value(), 10);
  s.fake_timer->Advance(400);
  EXPECT_EQ(s.Value(), 20);
  s.fake_timer->Advance(100);
  EXPECT_EQ(s.Value(), 30);
  // A move with the button still down follows the mouse; one without ends the press.
  s.Mouse_Move(ssLeft, s.Value_To_Pixel(40) + 3, y);
  s.fake_timer->Advance(100);
  EXPECT_EQ(s.Value(), 40);
  s.fake_timer->Advance(300);
  // Once the value reaches the mouse's new target of 40, further timer ticks leave it there.
  EXPECT_EQ(s.Value(), 40);
  EXPECT_EQ(s.changeds, 0);
  // A move with no button state ends tracking, stops the timer and fires the only OnChanged. The
  // later Mouse_Up adds none.
  s.Mouse_Move(0, 5, y);
  EXPECT_FALSE(s.Tracking());
  EXPECT_FALSE(s.fake_timer->Running());
  EXPECT_EQ(s.changeds, 1);
  s.Mouse_Up(TSlider_Button::Left, 0, 5, y);
  EXPECT_EQ(s.changeds, 1);
}

TEST(OXT_Slider_Model, Double_Press_Is_Ignored) {
  TTest_Slider s;
  const TSlider_Rect t = s.Thumb_Rect();
  // Presses flagged ssDouble start neither a thumb drag nor a ruler track, and the value stays 0.
  s.Mouse_Down(TSlider_Button::Left, ssLeft | ssDouble, t.Left + 3, t.Top + 3);
  EXPECT_FALSE(s.Sliding());
  s.Mouse_Down(TSlider_Button::Left, ssLeft | ssDouble, 120, s.Ruler_Origin().Y);
  EXPECT_FALSE(s.Tracking());
  EXPECT_EQ(s.Value(), 0);
}

TEST(OXT_Slider_Model, Narrow_Vertical_Slider) {
  TTest_Slider s;
  s.Set_Client_Size(21, 5);
  s.Set_Orientation(soVertical);  // now 5 x 21
  // A client only 5 high leaves the vertical ruler 0 long. Set_Value must still not throw and must
  // store 50.
  s.Set_Client_Size(21, 5);
  EXPECT_EQ(s.Ruler_Size().Height, 0);
  EXPECT_NO_THROW(s.Set_Value(50));
  EXPECT_EQ(s.Value(), 50);
}

}  // namespace
}  // namespace qrn
