// The level/window slider's model: setters, mapping, drags, keys, the ruler repeat and the mode switch.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "components/Fake_Slider_Timer.h"
#include "components/OXT_Level_Window_Slider_Model.h"

namespace qrn {
namespace {

// A slider model with a fake timer installed so the ruler repeat can be driven by hand, with
// counters for OnChange and OnChanged and a record of every picture name loaded.
class TTest_LW_Slider : public TLevel_Window_Slider_Model {
 public:
  TTest_LW_Slider() {
    auto timer = std::make_unique<TFake_Slider_Timer>();
    // The raw pointer is taken before Set_Timer takes ownership, so tests can still advance and
    // inspect the timer afterwards.
    fake_timer = timer.get();
    Set_Timer(std::move(timer));
    OnChange = [this] { ++changes; };
    OnChanged = [this] { ++changeds; };
  }
  // Clears the model's capture flag without any mouse release, so the next timer tick finds the
  // capture lost.
  void Lose_Capture() { capture_ = false; }
  bool Captured() const { return capture_; }

  TFake_Slider_Timer* fake_timer = nullptr;
  int changes = 0, changeds = 0;
  std::vector<std::string> loaded;

 protected:
  // Records the name, then loads through the base so picture sizes and layout are the same as
  // without the override.
  TSlider_Size Load_Picture(T_Slider_Image slot, const std::string& name) override {
    loaded.push_back(name);
    return TLevel_Window_Slider_Model::Load_Picture(slot, name);
  }
};

struct TValues {
  int32_t level, window, left, right;
};

// Checks all four values together; what labels any failure with the case name.
void Expect_Values(const TLevel_Window_Slider_Model& s, TValues v, const std::string& what) {
  EXPECT_EQ(s.Level(), v.level) << what;
  EXPECT_EQ(s.Window(), v.window) << what;
  EXPECT_EQ(s.Left_Value(), v.left) << what;
  EXPECT_EQ(s.Right_Value(), v.right) << what;
}

TEST(OXT_Level_Window_Slider_Model, Defaults) {
  TTest_LW_Slider s;
  // The defaults keep Window = Right - Left + 1 and Level = Left + Window / 2: 20 values from 40
  // to 59 centred on 50.
  Expect_Values(s, {50, 20, 40, 59}, "defaults");
  EXPECT_EQ(s.MinValue(), 0);
  EXPECT_EQ(s.MaxValue(), 100);
  EXPECT_EQ(s.Increment(), 10);
  EXPECT_EQ(s.Options(), (T_Slider_Options{soShowFocus, soSmooth}));
  EXPECT_EQ(s.Ruler_Kind(), si_Ruler_BW);
  EXPECT_EQ(s.EdgeSize(), 2);
  EXPECT_EQ(s.Client_Width(), 150);
  EXPECT_EQ(s.Client_Height(), 40);
  EXPECT_EQ(s.Picture_Size(si_Left_Thumb).Height, 16);
  EXPECT_EQ(s.Picture_Size(si_Ruler_BW).Width, 128);
  EXPECT_EQ(s.UserImages(), 0);
  EXPECT_EQ(s.changes, 0);
}

// One setter case: the options set first, the action, the four values expected and how many
// OnChange calls the action makes.
struct TSetter_Case {
  const char* name;
  T_Slider_Options options;
  std::function<void(TLevel_Window_Slider_Model&)> action;
  TValues expected;
  int changes;
};

TEST(OXT_Level_Window_Slider_Model, Setter_Table) {
  const T_Slider_Options plain{soShowFocus, soSmooth};
  const T_Slider_Options limit{soShowFocus, soSmooth, soLimitWindowRange};
  // Without the limit, an edge moved past the other stops at it, a window below 1 becomes 1, and a
  // new range pulls the edges inside it: MinValue 45 moves left from 40 to 45, giving window 15
  // and level 45 + 7 = 52. With soLimitWindowRange, edges are clamped to the range, and when a
  // level would push them out the window shrinks to twice the level's distance to the nearer end,
  // at least 1: level 95 gives 10 and level 0 gives 1.
  const std::vector<TSetter_Case> cases = {
      {"Window 30", plain, [](auto& s) { s.Set_Window(30); }, {50, 30, 35, 64}, 1},
      {"Window unchanged", plain, [](auto& s) { s.Set_Window(20); }, {50, 20, 40, 59}, 0},
      {"Window 0 is 1", plain, [](auto& s) { s.Set_Window(0); }, {50, 1, 50, 50}, 1},
      {"Window -50 is 1", plain, [](auto& s) { s.Set_Window(-50); }, {50, 1, 50, 50}, 1},
      {"Level/window 10, -8 is 10, 1", plain, [](auto& s) { s.Set_Level_Window(10, -8); }, {10, 1, 10, 10}, 1},
      {"Level 70", plain, [](auto& s) { s.Set_Level(70); }, {70, 20, 60, 79}, 1},
      {"Level unchanged", plain, [](auto& s) { s.Set_Level(50); }, {50, 20, 40, 59}, 0},
      {"Left 30", plain, [](auto& s) { s.Set_Left_Value(30); }, {45, 30, 30, 59}, 1},
      {"Left beyond right stops there", plain, [](auto& s) { s.Set_Left_Value(70); }, {59, 1, 59, 59}, 1},
      {"Right below left stops there", plain, [](auto& s) { s.Set_Right_Value(20); }, {40, 1, 40, 40}, 1},
      {"Left/right 200, 100", plain, [](auto& s) { s.Set_Left_Right_Value(200, 100); }, {200, 1, 200, 200}, 1},
      {"Left/right unchanged", plain, [](auto& s) { s.Set_Left_Right_Value(40, 59); }, {50, 20, 40, 59}, 0},
      {"Level/window 10, 8", plain, [](auto& s) { s.Set_Level_Window(10, 8); }, {10, 8, 6, 13}, 1},
      {"Level/window unchanged", plain, [](auto& s) { s.Set_Level_Window(50, 20); }, {50, 20, 40, 59}, 0},
      {"MinValue 45", plain, [](auto& s) { s.Set_MinValue(45); }, {52, 15, 45, 59}, 1},
      {"MaxValue 55", plain, [](auto& s) { s.Set_MaxValue(55); }, {48, 16, 40, 55}, 1},
      {"MaxValue below MinValue ignored", plain, [](auto& s) { s.Set_MaxValue(-5); }, {50, 20, 40, 59}, 0},
      {"MinValue unchanged", plain, [](auto& s) { s.Set_MinValue(0); }, {50, 20, 40, 59}, 0},
      {"Range inside keeps edges", plain, [](auto& s) { s.Set_Range(-10, 300); }, {50, 20, 40, 59}, 1},
      {"Level off the range (no limit)", plain, [](auto& s) { s.Set_Level(0); }, {0, 20, -10, 9}, 1},
      // With the range limit.
      {"Limit: level at minimum shrinks the window to 1", limit, [](auto& s) { s.Set_Level(0); }, {0, 1, 0, 0}, 1},
      {"Limit: level near maximum", limit, [](auto& s) { s.Set_Level(95); }, {95, 10, 90, 99}, 1},
      {"Limit: level clamped", limit, [](auto& s) { s.Set_Level(500); }, {100, 1, 100, 100}, 1},
      {"Limit: window is not clamped", limit, [](auto& s) { s.Set_Window(300); }, {50, 300, -100, 199}, 1},
      {"Limit: left clamped", limit, [](auto& s) { s.Set_Left_Value(-20); }, {30, 60, 0, 59}, 1},
      {"Limit: right clamped", limit, [](auto& s) { s.Set_Right_Value(900); }, {70, 61, 40, 100}, 1},
      {"Limit: left/right clamped", limit, [](auto& s) { s.Set_Left_Right_Value(-5, 500); }, {50, 101, 0, 100}, 1},
      {"Limit: level/window shrinks", limit, [](auto& s) { s.Set_Level_Window(5, 40); }, {5, 10, 0, 9}, 1},
  };
  for (const TSetter_Case& c : cases) {
    TTest_LW_Slider s;
    s.Set_Options(c.options);
    // The count is reset after Set_Options so that only the action's notifications are compared.
    s.changes = 0;
    c.action(s);
    Expect_Values(s, c.expected, c.name);
    EXPECT_EQ(s.changes, c.changes) << c.name;
    // Setters fire only OnChange; OnChanged comes at the end of a drag, a key or a ruler press.
    EXPECT_EQ(s.changeds, 0) << c.name;
  }
}

TEST(OXT_Level_Window_Slider_Model, Increment_Guard) {
  TTest_LW_Slider s;
  for (int32_t bad : {0, -3, 101}) {
    try {
      // The increment must lie between 1 and the range's span (100 here); a refused value throws
      // with both bounds in the message and leaves the increment at 10.
      s.Set_Increment(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Wert muß zwischen 1 und 100 liegen");
    }
    EXPECT_EQ(s.Increment(), 10);
  }
  // 100, the full span, is accepted.
  s.Set_Increment(100);
  EXPECT_EQ(s.Increment(), 100);
  // While a stored form is read, a larger value is taken and a non-positive one ignored.
  s.Begin_Loading();
  s.Set_Increment(500);
  EXPECT_EQ(s.Increment(), 500);
  s.Set_Increment(0);
  EXPECT_EQ(s.Increment(), 500);
  s.End_Loading();
  EXPECT_FALSE(s.Loading());
}

TEST(OXT_Level_Window_Slider_Model, Range_Cuts_Increment_Never_Below_One) {
  TTest_LW_Slider s;
  s.Set_Range(0, 4);
  // Set_Range cuts an increment larger than the new span: 10 becomes 4 for the range 0..4.
  EXPECT_EQ(s.Increment(), 4);
  s.Set_Range(7, 7);  // an empty range is accepted
  EXPECT_EQ(s.MinValue(), 7);
  EXPECT_EQ(s.MaxValue(), 7);
  // The range 7..7 has span 0, but the increment never drops below 1.
  EXPECT_EQ(s.Increment(), 1);
  Expect_Values(s, {7, 1, 7, 7}, "empty range");
  // Nothing divides by the empty span.
  s.Set_Options(s.Options() - soSmooth);
  // With no span, every value maps to the track start at pixel 4, and every pixel maps to the one
  // value 7.
  EXPECT_EQ(s.Value_To_Pixel(7), 4);
  EXPECT_EQ(s.Value_To_Pixel(1000), 4);
  EXPECT_EQ(s.Pixel_To_Value(120), 7);
  // Key_Down still reports the key as handled even though the level cannot move.
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Right, 0));
  EXPECT_EQ(s.Level(), 7);
  try {
    s.Set_Increment(1);
    ADD_FAILURE() << "an increment above the empty span must be refused";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Wert muß zwischen 1 und 0 liegen");
  }
  // An empty range gives a single tick.
  EXPECT_EQ(s.Tick_Marks(s.Increment(), 3, 5).size(), 1u);
}

TEST(OXT_Level_Window_Slider_Model, Stored_Form_Of_The_Application) {
  // Increment, MaxValue, Level, Window, Left_Value, Right_Value in declaration order.
  TTest_LW_Slider s;
  s.Begin_Loading();
  // These are set while MaxValue is still 100, so increment 1 passes. The window 256 then spans
  // exactly the 256 values 0..255, and the level 128 = 0 + 256 / 2 agrees with the edges.
  s.Set_Increment(1);
  s.Set_MaxValue(255);
  s.Set_Level(128);
  s.Set_Window(256);
  s.Set_Left_Value(0);
  s.Set_Right_Value(255);
  s.End_Loading();
  Expect_Values(s, {128, 256, 0, 255}, "stored form");
  // The hint reads L: level, W: window, then min ... [left ... right] ... max.
  EXPECT_EQ(s.Hint(), "L: 128,  W: 256,  (0 ... [0 ... 255] ... 255)");
}

TEST(OXT_Level_Window_Slider_Model, Handler_May_Call_Setters) {
  TTest_LW_Slider s;
  int calls = 0;
  // The handler's first call sets the window, which fires OnChange a second time from inside the
  // first. The values and hint still end consistent: left 60 - 20 = 40, right 40 + 39 = 79.
  s.OnChange = [&] {
    if (++calls == 1) s.Set_Window(40);
  };
  s.Set_Level(60);
  EXPECT_EQ(calls, 2);
  Expect_Values(s, {60, 40, 40, 79}, "handler wrote the window");
  EXPECT_EQ(s.Hint(), "L: 60,  W: 40,  (0 ... [40 ... 79] ... 100)");
}

TEST(OXT_Level_Window_Slider_Model, Mapping_On_150_Pixels) {
  TTest_LW_Slider s;
  // The track is the 142-pixel ruler minus the 7-pixel main thumb: 135 pixels, from pixel 4 to
  // 139.
  EXPECT_EQ(s.Track_Length(), 135);
  // A value maps to 4 + value × 135 / 100, rounded half to even: 10 gives 17.5 → 18, 30 gives 44.5
  // → 44, 50 gives 71.5 → 72, 59 gives 83.65 → 84.
  const std::vector<std::pair<int32_t, int32_t>> table = {{0, 4}, {10, 18}, {30, 44}, {50, 72}, {59, 84}, {100, 139}};
  for (auto [value, pixel] : table) EXPECT_EQ(s.Value_To_Pixel(value), pixel) << value;
  // Each thumb's left edge sits at its value's pixel: level 50 at 72, left 40 at 58, right 59 at
  // 84.
  EXPECT_EQ(s.Main_Thumb_Rect().Left, 72);
  EXPECT_EQ(s.Left_Thumb_Rect().Left, 58);
  EXPECT_EQ(s.Right_Thumb_Rect().Left, 84);
  EXPECT_EQ(s.Main_Thumb_Rect().Width(), 7);
  // Layout: the 8-pixel ruler is lower than the 13-pixel main thumb, so it is centred on it and the
  // thumbs hang below it.
  EXPECT_EQ(s.Ruler_Origin(), (TSlider_Point{4, 6}));
  EXPECT_EQ(s.Ruler_Size().Width, 142);
  EXPECT_EQ(s.Main_Thumb_Rect().Top, 14);
  EXPECT_EQ(s.Left_Thumb_Rect().Bottom, 30);
  EXPECT_EQ(s.Points_Rect().Top, 18);
  // Pixels back to values: any integer when smooth, multiples of the increment otherwise.
  EXPECT_EQ(s.Pixel_To_Value(72), 50);
  // Pixel 25 is (25 - 4) × 100 / 135 ≈ 15.6, which rounds to 16; without soSmooth it goes to the
  // nearest multiple of 10, which is 20.
  EXPECT_EQ(s.Pixel_To_Value(25), 16);
  s.Set_Options(s.Options() - soSmooth);
  EXPECT_EQ(s.Pixel_To_Value(25), 20);
  for (int32_t x = 4; x <= 139; ++x) EXPECT_EQ(s.Pixel_To_Value(x) % 10, 0) << x;
  // Without the limit a pixel left of the track maps below the minimum.
  EXPECT_EQ(s.Pixel_To_Value(-20), -20);
  s.Set_Options(s.Options() + soLimitWindowRange);
  // With the limit, pixels off the track give the range ends and values off the range give the
  // track ends.
  EXPECT_EQ(s.Pixel_To_Value(0), 0);
  EXPECT_EQ(s.Pixel_To_Value(500), 100);
  EXPECT_EQ(s.Value_To_Pixel(-50), 4);
  // With a bevel the track starts one pixel later.
  s.Set_BevelStyle(bvLowered);
  EXPECT_EQ(s.Value_To_Pixel(0), 5);
  // The start moves by one pixel while the length drops by two, from 135 to 133.
  EXPECT_EQ(s.Track_Length(), 133);
}

TEST(OXT_Level_Window_Slider_Model, Narrow_Control_Does_Not_Divide_By_Zero) {
  TTest_LW_Slider s;
  s.Set_Client_Size(6, 40);
  // A 6-pixel client leaves the ruler no width, so the track length is negative; Pixel_To_Value
  // then gives the minimum 0 instead of dividing by it.
  EXPECT_EQ(s.Ruler_Size().Width, 0);
  EXPECT_LT(s.Track_Length(), 0);
  EXPECT_EQ(s.Pixel_To_Value(100), 0);
  s.Set_Options(s.Options() - soSmooth);
  EXPECT_EQ(s.Pixel_To_Value(3), 0);
  EXPECT_NO_THROW(s.Tick_Marks(10, 3, 5));
}

TEST(OXT_Level_Window_Slider_Model, Wide_Values_Use_64_Bits) {
  TTest_LW_Slider s;
  s.Set_Range(INT32_MIN, INT32_MAX);
  // The span 2^32 - 1 exceeds the increment, so the 10 stays, and the full 32-bit range still maps
  // its ends to pixels 4 and 139.
  EXPECT_EQ(s.Increment(), 10);
  EXPECT_EQ(s.Value_To_Pixel(INT32_MIN), 4);
  EXPECT_EQ(s.Value_To_Pixel(INT32_MAX), 139);
  EXPECT_EQ(s.Pixel_To_Value(139), INT32_MAX);
  EXPECT_EQ(s.Pixel_To_Value(4), INT32_MIN);
  s.Set_Left_Right_Value(INT32_MIN, INT32_MAX);
  EXPECT_EQ(s.Window(), INT32_MAX);  // 2^32 values saturate
  // Level 0 lies midway between INT32_MIN and INT32_MAX.
  EXPECT_EQ(s.Level(), 0);
  s.Set_Level_Window(INT32_MAX, INT32_MAX);
  // Left is level - window / 2 = INT32_MAX - INT32_MAX / 2; the right edge stops at INT32_MAX
  // instead of wrapping past it.
  EXPECT_EQ(s.Left_Value(), INT32_MAX - INT32_MAX / 2);
  EXPECT_EQ(s.Right_Value(), INT32_MAX);
  EXPECT_TRUE(s.Key_Down(TSlider_Key::Right, 0));
  EXPECT_EQ(s.Level(), INT32_MAX);
  try {
    s.Set_Increment(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The upper bound in the message is the full span 4294967295, counted in 64 bits.
    EXPECT_STREQ(e.what(), "Wert muß zwischen 1 und 4294967295 liegen");
  }
  const auto ticks = s.Tick_Marks(1, 3, 5);
  ASSERT_FALSE(ticks.empty());
  // With a step of 1 across 2^32 values, the ticks thin out to a few dozen on 135 pixels; the
  // first and last sit at the thumb centres 4 + 3 and 139 + 3.
  EXPECT_LE(ticks.size(), 35u);
  EXPECT_EQ(ticks.front().Position, 7);
  EXPECT_EQ(ticks.back().Position, 142);
}

TEST(OXT_Level_Window_Slider_Model, Tick_Values) {
  // The arguments are minimum, maximum, step and track length in pixels.
  const std::vector<int32_t> tens = Slider_Tick_Values(0, 100, 10, 135);
  EXPECT_EQ(tens, (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // 0 .. 255 in steps of 1 on 135 pixels: every 8th value, then the maximum.
  const std::vector<int32_t> bytes = Slider_Tick_Values(0, 255, 1, 135);
  // The factor 8 is the first whose 32 steps leave 135 / 32 = 4 pixels each, while 7 gives 36
  // steps of 3 pixels. The values are 0, 8, ..., 248, then 255.
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes[1], 8);
  EXPECT_EQ(bytes[31], 248);
  EXPECT_EQ(bytes[32], 255);
  // A minimum above the maximum gives no ticks.
  EXPECT_TRUE(Slider_Tick_Values(10, 0, 1, 135).empty());
  // A track without length: the two ends only, whatever the range.
  EXPECT_EQ(Slider_Tick_Values(INT32_MIN, INT32_MAX, 1, 0), (std::vector<int32_t>{INT32_MIN, INT32_MAX}));
  EXPECT_EQ(Slider_Tick_Values(0, 100, 10, -7), (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(Slider_Tick_Values(5, 5, 1, -7), (std::vector<int32_t>{5}));
  // The search agrees with counting the factor up one by one.
  for (int32_t span : {1, 2, 7, 40, 99, 100, 255, 1000, 4095, 65535}) {
    for (int32_t step : {1, 3, 10, 64}) {
      for (int32_t w : {1, 3, 4, 10, 135, 500}) {
        // k multiplies the step; g is the rounded number of steps of step·k across the span;
        // spacing is the pixels per step, or the whole width when g is 0.
        int64_t k = 1, g = 0, spacing = 0;
        for (;; ++k) {
          g = int64_t(std::nearbyint(double(span) / double(step * k)));
          spacing = g + 1 > 1 ? w / g : w;
          // The loop stops at the first factor giving at least 4 pixels per step, or when no step
          // can be wider than the track.
          if (spacing >= 4 || spacing >= w) break;
        }
        const std::vector<int32_t> v = Slider_Tick_Values(0, span, step, w);
        // The function returns g + 1 values; the second is step·k unless only the two ends remain,
        // and the last is the maximum.
        ASSERT_EQ(int64_t(v.size()), g + 1) << span << " " << step << " " << w;
        if (v.size() > 1) {
          EXPECT_EQ(v[1], (v.size() == 2 ? span : step * k)) << span << " " << step << " " << w;
        }
        EXPECT_EQ(v.back(), span);
      }
    }
  }
}

TEST(OXT_Level_Window_Slider_Model, Tick_Marks_Under_The_Thumb_Centres) {
  TTest_LW_Slider s;
  // Ticks sit under the thumb centres: value 0 at 4 + 3 = 7, value 50 at 72 + 3 = 75, value 100 at
  // 142. The ends take length 5 and a middle tick such as 50 takes length 3.
  const auto ticks = s.Tick_Marks(10, 3, 5);
  ASSERT_EQ(ticks.size(), 11u);
  EXPECT_EQ(ticks[0].Position, 7);
  EXPECT_EQ(ticks[0].Length, 5);
  EXPECT_EQ(ticks[5].Position, 75);
  EXPECT_EQ(ticks[5].Length, 3);
  EXPECT_EQ(ticks[10].Position, 142);
  EXPECT_EQ(ticks[10].Length, 5);
}

// Presses the thumb at its centre, moves to each x in turn and releases; returns nothing.
void Drag(TTest_LW_Slider& s, TSlider_Rect thumb, std::vector<int32_t> xs, bool release = true) {
  // Left + 3 is the centre column of a 7-pixel thumb.
  const int32_t cx = thumb.Left + 3, cy = thumb.Top + 5;
  s.Mouse_Down(TSlider_Button::Left, ssLeft, cx, cy);
  for (int32_t x : xs) s.Mouse_Move(ssLeft, x, cy);
  // With no moves, the release lands at the press point.
  if (release) s.Mouse_Up(TSlider_Button::Left, 0, xs.empty() ? cx : xs.back(), cy);
}

// x of the mouse that puts a thumb (pressed at its centre) at `value`.
int32_t Mouse_For(const TTest_LW_Slider& s, int32_t value) { return s.Value_To_Pixel(value) + 3; }

struct TDrag_Case {
  const char* name;
  T_Slider_Options options;
  int32_t start_level;
  int thumb;  // 4 left, 5 main, 6 right
  int32_t target;
  TValues expected;
};

TEST(OXT_Level_Window_Slider_Model, Drags_Per_Mode) {
  const T_Slider_Options sym{soShowFocus, soSmooth};
  const T_Slider_Options lr{soShowFocus, soSmooth, soAdjustMainThumb};
  const T_Slider_Options sym_limit{soShowFocus, soSmooth, soLimitWindowRange};
  const T_Slider_Options lr_limit{soShowFocus, soSmooth, soAdjustMainThumb, soLimitWindowRange};
  // Symmetric mode keeps the level and moves the other edge the same distance the other way: left
  // 40 → 30 sends right 59 → 69, window 40. Right to 70 puts left at 50 - 21 = 29, window 42. With
  // the limit a cut edge shifts the level: left 40 from level 80 would need right 119, cut to 100,
  // so the window is 61 and the level 70. In left/right mode, left 30 with right 59 gives window
  // 30 and level 45.
  const std::vector<TDrag_Case> cases = {
      // Symmetric: the other edge moves as far the other way; the level stays.
      {"symmetric left stays at 40", sym, 50, 4, 40, {50, 20, 40, 59}},
      {"symmetric left to 30", sym, 50, 4, 30, {50, 40, 30, 69}},
      {"symmetric left past the level stops at it", sym, 50, 4, 80, {50, 1, 50, 50}},
      {"symmetric right to 70", sym, 50, 6, 70, {50, 42, 29, 70}},
      {"symmetric right past the level stops at it", sym, 50, 6, 10, {50, 2, 49, 50}},
      {"symmetric left, right edge cut at the maximum", sym_limit, 80, 4, 40, {70, 61, 40, 100}},
      {"symmetric right, left edge cut at the minimum", sym_limit, 20, 6, 60, {30, 61, 0, 60}},
      // Left/right mode: the other edge stays, the level follows.
      {"lr left to 30", lr, 50, 4, 30, {45, 30, 30, 59}},
      {"lr right to 80", lr, 50, 6, 80, {60, 41, 40, 80}},
      {"lr left past the right edge", lr, 50, 4, 90, {59, 1, 59, 59}},
      {"lr left clamped at the minimum", lr_limit, 50, 4, -30, {30, 60, 0, 59}},
      // The main thumb moves the whole window.
      {"main to 70", sym, 50, 5, 70, {70, 20, 60, 79}},
      {"main far left with the limit", sym_limit, 50, 5, -40, {10, 20, 0, 19}},
      {"main far right with the limit", lr_limit, 50, 5, 140, {90, 20, 80, 99}},
  };
  for (const TDrag_Case& c : cases) {
    TTest_LW_Slider s;
    s.Set_Options(c.options);
    s.Set_Level(c.start_level);
    s.changes = 0;
    const TSlider_Rect thumb = c.thumb == 4   ? s.Left_Thumb_Rect()
                               : c.thumb == 5 ? s.Main_Thumb_Rect()
                                              : s.Right_Thumb_Rect();
    // Targets off the track are reached through the last pixels of the control.
    int32_t x = Mouse_For(s, c.target);
    if (c.target < s.MinValue()) x = -20;
    // -20 and 170 lie outside the 150-pixel control.
    if (c.target > s.MaxValue()) x = 170;
    Drag(s, thumb, {x});
    Expect_Values(s, c.expected, c.name);
    // After any drag the edges, window and level stay consistent, and the level lies between the
    // edges.
    EXPECT_EQ(s.Window(), s.Right_Value() - s.Left_Value() + 1) << c.name;
    EXPECT_EQ(s.Level(), s.Left_Value() + s.Window() / 2) << c.name;
    EXPECT_LE(s.Left_Value(), s.Level()) << c.name;
    EXPECT_GE(s.Right_Value(), s.Level()) << c.name;
    // Each drag fires one OnChange for its single move and one OnChanged for the release, which
    // also ends Sliding.
    EXPECT_EQ(s.changes, 1) << c.name;
    EXPECT_EQ(s.changeds, 1) << c.name;
    EXPECT_FALSE(s.Sliding()) << c.name;
  }
}

// The application's options: whole values (no soSmooth, increment 1), edges that keep the other edge.
const T_Slider_Options Application_Options{soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb};

struct TDrag_Back_Case {
  const char* name;
  T_Slider_Options options;
  int32_t min, max, width;  // range and control width
  TValues start;
  int thumb;                // 4 left, 5 main, 6 right
  std::vector<int32_t> dx;  // mouse steps in pixels from the press point, the last one back at 0
};

// On a range wider than the track a pixel covers several values: a drag changes only the value it drags
// (the others never snap to their pixels) and a thumb dragged back to where it was pressed gives the
// values back exactly.
TEST(OXT_Level_Window_Slider_Model, Drag_Back_Restores_The_Values) {
  // A track under 200 pixels covers thousands of values here, so each pixel spans many values.
  const T_Slider_Options sym{soShowFocus};
  const std::vector<TDrag_Back_Case> cases = {
      {"CT 40/400, main thumb", Application_Options, -1024, 3071, 200, {40, 400, -160, 239}, 5, {30, -17, 1, 0}},
      {"CT 40/400, left bracket", Application_Options, -1024, 3071, 200, {40, 400, -160, 239}, 4, {-25, 9, 0}},
      {"transparency, right bracket", Application_Options, 0, 4095, 190, {1471, 1215, 864, 2078}, 6, {40, -3, 0}},
      {"16-bit, main thumb near the top", Application_Options, 5, 63992, 200, {60000, 6000, 57000, 62999}, 5,
       {20, 2, 0}},
      {"symmetric, left bracket", sym, -1024, 3071, 200, {40, 400, -160, 239}, 4, {-12, 5, 0}},
      {"symmetric, right bracket", sym, -1024, 3071, 200, {40, 401, -160, 240}, 6, {18, 0}},
  };
  for (const TDrag_Back_Case& c : cases) {
    TTest_LW_Slider s;
    s.Set_Client_Size(c.width, 34);
    s.Set_Options(c.options);
    s.Set_Range(c.min, c.max);
    // No case here has soSmooth, so the increment is set to 1 and any whole value can be reached.
    if (c.options.Contains(soSmooth) == false) s.Set_Increment(1);
    // The start is set by its edges, and the level and window follow: -160..239 gives window 400
    // and level -160 + 200 = 40.
    s.Set_Left_Right_Value(c.start.left, c.start.right);
    Expect_Values(s, c.start, std::string(c.name) + ": start");
    const TSlider_Rect thumb = c.thumb == 4 ? s.Left_Thumb_Rect() : c.thumb == 5 ? s.Main_Thumb_Rect() : s.Right_Thumb_Rect();
    const int32_t px = thumb.Left + 3, py = thumb.Top + 5;
    s.Mouse_Down(TSlider_Button::Left, ssLeft, px, py);
    // Each step is an offset from the press point; the last is 0, back where the thumb was
    // pressed.
    for (int32_t d : c.dx) {
      s.Mouse_Move(ssLeft, px + d, py);
      const std::string what = std::string(c.name) + ": step " + std::to_string(d);
      // What the drag does not move stays as it was.
      if (c.thumb == 5) EXPECT_EQ(s.Window(), c.start.window) << what;
      if (c.thumb == 6 && c.options.Contains(soAdjustMainThumb)) EXPECT_EQ(s.Left_Value(), c.start.left) << what;
      if (c.thumb == 4 && c.options.Contains(soAdjustMainThumb)) EXPECT_EQ(s.Right_Value(), c.start.right) << what;
      if (c.thumb != 5 && !c.options.Contains(soAdjustMainThumb)) EXPECT_EQ(s.Level(), c.start.level) << what;
      EXPECT_EQ(s.Window(), s.Right_Value() - s.Left_Value() + 1) << what;
    }
    s.Mouse_Up(TSlider_Button::Left, 0, px, py);
    // Coming back to the press point restores all four start values exactly, not the values that
    // pixel would map to.
    Expect_Values(s, c.start, std::string(c.name) + ": dragged back");
  }
}

TEST(OXT_Level_Window_Slider_Model, Single_Slider_Drag_Back_Restores_The_Value) {
  TCustom_Slider_Model s;
  s.Set_Client_Size(120, 21);
  // A single-value slider with 1..1000 on 120 pixels, so a pixel spans several values and the drag
  // back must restore 20 as pressed.
  s.Set_Range(1, 1000);
  s.Set_Value(20);
  const TSlider_Rect thumb = s.Thumb_Rect();
  const int32_t px = thumb.Left + 3, py = thumb.Top + 5;
  s.Mouse_Down(TSlider_Button::Left, ssLeft, px, py);
  s.Mouse_Move(ssLeft, px + 7, py);
  EXPECT_NE(s.Value(), 20);
  s.Mouse_Move(ssLeft, px, py);
  s.Mouse_Up(TSlider_Button::Left, 0, px, py);
  EXPECT_EQ(s.Value(), 20);
}

TEST(OXT_Level_Window_Slider_Model, Drag_Events) {
  TTest_LW_Slider s;
  // In left/right mode, dragging the left edge moves the level and keeps the right edge at 59.
  s.Set_Options({soShowFocus, soSmooth, soAdjustMainThumb});
  s.changes = 0;
  const TSlider_Rect thumb = s.Left_Thumb_Rect();
  s.Mouse_Down(TSlider_Button::Left, ssLeft, thumb.Left + 3, thumb.Top + 5);
  EXPECT_TRUE(s.Sliding());
  EXPECT_EQ(s.Sliding_Thumb(), 4);
  EXPECT_TRUE(s.Left_Thumb_Pressed());
  // Pressing alone changes nothing and fires nothing.
  EXPECT_EQ(s.changes, 0);
  // Every move to a new position fires once, also when the value stays; holding still fires nothing.
  s.Mouse_Move(ssLeft, Mouse_For(s, 35), thumb.Top + 5);
  EXPECT_EQ(s.changes, 1);
  EXPECT_EQ(s.Left_Value(), 35);
  s.Mouse_Move(ssLeft, Mouse_For(s, 35), thumb.Top + 5);
  EXPECT_EQ(s.changes, 1);
  // Only y differs from the last move, and that still counts as a new position.
  s.Mouse_Move(ssLeft, Mouse_For(s, 35), thumb.Top + 6);
  EXPECT_EQ(s.changes, 2);
  s.Mouse_Move(ssLeft, Mouse_For(s, 20), thumb.Top + 6);
  EXPECT_EQ(s.changes, 3);
  EXPECT_EQ(s.Left_Value(), 20);
  EXPECT_EQ(s.Left_Thumb_Rect().Left, s.Value_To_Pixel(20));
  EXPECT_EQ(s.Main_Thumb_Rect().Left, s.Value_To_Pixel(s.Level()));
  // Left 20 and right 59 give window 40 and level 20 + 20 = 40.
  EXPECT_EQ(s.Hint(), "L: 40,  W: 40,  (0 ... [20 ... 59] ... 100)");
  EXPECT_EQ(s.changeds, 0);
  // A move without the left button does not drag.
  s.Mouse_Move(0, Mouse_For(s, 60), thumb.Top + 6);
  EXPECT_EQ(s.Left_Value(), 20);
  // A right-button release does not end the drag; the left one does, with one OnChanged.
  s.Mouse_Up(TSlider_Button::Right, ssLeft, 0, 0);
  EXPECT_TRUE(s.Sliding());
  EXPECT_EQ(s.changeds, 0);
  s.Mouse_Up(TSlider_Button::Left, 0, 0, 0);
  EXPECT_FALSE(s.Sliding());
  EXPECT_FALSE(s.Left_Thumb_Pressed());
  EXPECT_EQ(s.changeds, 1);
  // The release fires only OnChanged, so the OnChange count stays at 3.
  EXPECT_EQ(s.changes, 3);
}

TEST(OXT_Level_Window_Slider_Model, Overlapping_Thumbs_Prefer_Left_Then_Right) {
  TTest_LW_Slider s;
  s.Set_Left_Right_Value(50, 50);  // all three thumbs at the same place
  const TSlider_Rect r = s.Main_Thumb_Rect();
  // With all three thumbs on one spot, the press picks the left thumb first.
  s.Mouse_Down(TSlider_Button::Left, ssLeft, r.Left + 3, r.Top + 2);
  EXPECT_EQ(s.Sliding_Thumb(), 4);
  s.Mouse_Up(TSlider_Button::Left, 0, 0, 0);
  // Right of the left thumb's (inclusive) right edge but inside the right thumb: the right thumb.
  TTest_LW_Slider t;
  t.Set_Left_Right_Value(50, 52);
  const TSlider_Rect rr = t.Right_Thumb_Rect();
  t.Mouse_Down(TSlider_Button::Left, ssLeft, rr.Right, rr.Top);
  EXPECT_EQ(t.Sliding_Thumb(), 6);
}

TEST(OXT_Level_Window_Slider_Model, Keys) {
  struct TKey_Case {
    const char* name;
    int32_t start_level;
    TSlider_Key key;
    TSlider_Shift_State shift;
    bool consumed;
    int32_t level;
    int changes;
  };
  // Left and Right first round the level half to even to a multiple of the increment 10, then step
  // by it: 55 → 60 → 70, 45 → 40 → 50. Results are clamped to 0..100, and Home and End jump to the
  // ends. Any modifier or held button leaves the key unhandled.
  const std::vector<TKey_Case> cases = {
      {"Right", 50, TSlider_Key::Right, 0, true, 60, 1},
      {"Left", 50, TSlider_Key::Left, 0, true, 40, 1},
      {"Home", 50, TSlider_Key::Home, 0, true, 0, 1},
      {"End", 50, TSlider_Key::End, 0, true, 100, 1},
      {"Home at the minimum", 0, TSlider_Key::Home, 0, true, 0, 0},
      {"Right from 55 rounds half to even first", 55, TSlider_Key::Right, 0, true, 70, 1},
      {"Right from 45 rounds half to even first", 45, TSlider_Key::Right, 0, true, 50, 1},
      {"Right from 97 stops at the maximum", 97, TSlider_Key::Right, 0, true, 100, 1},
      {"Left from 3 stops at the minimum", 3, TSlider_Key::Left, 0, true, 0, 1},
      {"Up is not handled", 50, TSlider_Key::Up, 0, false, 50, 0},
      {"Down is not handled", 50, TSlider_Key::Down, 0, false, 50, 0},
      {"Shift+Right is not handled", 50, TSlider_Key::Right, ssShift, false, 50, 0},
      {"Ctrl+Home is not handled", 50, TSlider_Key::Home, ssCtrl, false, 50, 0},
      {"Right with a button held is not handled", 50, TSlider_Key::Right, ssLeft, false, 50, 0},
  };
  for (const TKey_Case& c : cases) {
    TTest_LW_Slider s;
    s.Set_Level(c.start_level);
    s.changes = 0;
    EXPECT_EQ(s.Key_Down(c.key, c.shift), c.consumed) << c.name;
    EXPECT_EQ(s.Level(), c.level) << c.name;
    EXPECT_EQ(s.Window(), 20) << c.name;  // the window keeps its width
    EXPECT_EQ(s.changes, c.changes) << c.name;
    // Every handled key fires one OnChanged, even Home at the minimum, which moves nothing and so
    // fires no OnChange.
    EXPECT_EQ(s.changeds, c.consumed ? 1 : 0) << c.name;
  }
}

TEST(OXT_Level_Window_Slider_Model, Ruler_Press_Repeats_400_Then_100_ms) {
  TTest_LW_Slider s;
  // soJump turns a ruler press into a repeat that walks the main thumb toward the mouse.
  s.Set_Options(s.Options() + soJump);
  s.changes = 0;
  // The press is at value 90 in the ruler band, right of the main thumb at 50.
  const int32_t x = s.Value_To_Pixel(90) + 3, y = s.Ruler_Origin().Y + 2;
  s.Mouse_Down(TSlider_Button::Left, ssLeft, x, y);
  EXPECT_TRUE(s.Tracking());
  EXPECT_TRUE(s.Captured());
  EXPECT_EQ(s.Level(), 60);  // the first step at once
  EXPECT_EQ(s.changes, 1);
  s.fake_timer->Advance(399);
  EXPECT_EQ(s.Level(), 60);
  s.fake_timer->Advance(1);
  EXPECT_EQ(s.Level(), 70);  // 400 ms after the press
  s.fake_timer->Advance(99);
  EXPECT_EQ(s.Level(), 70);
  s.fake_timer->Advance(1);
  EXPECT_EQ(s.Level(), 80);  // then every 100 ms
  s.fake_timer->Advance(100);
  EXPECT_EQ(s.Level(), 90);
  s.fake_timer->Advance(500);  // the main thumb has reached the mouse
  EXPECT_EQ(s.Level(), 90);
  EXPECT_EQ(s.changes, 4);
  EXPECT_EQ(s.changeds, 0);
  // The timer was started four times: 400 ms at the press, then 100 ms after each step to 70, 80
  // and 90. The tick after 90 found the thumb at the mouse and did not restart.
  EXPECT_EQ(s.fake_timer->Starts(), (std::vector<int>{400, 100, 100, 100}));
  s.Mouse_Up(TSlider_Button::Left, 0, x, y);
  EXPECT_FALSE(s.Tracking());
  EXPECT_FALSE(s.Captured());
  EXPECT_FALSE(s.fake_timer->Running());
  EXPECT_FALSE(s.Timer_Active());
  // Only the release fires OnChanged, once for the whole press.
  EXPECT_EQ(s.changeds, 1);
}

TEST(OXT_Level_Window_Slider_Model, Ruler_Press_Follows_The_Mouse_And_Steps_Down) {
  TTest_LW_Slider s;
  s.Set_Options(s.Options() + soJump);
  const int32_t y = s.Ruler_Origin().Y + 2;
  // The mouse is left of the main thumb at value 5, so each step goes down by the increment: 50 →
  // 40 at once, then 30 after 400 ms.
  s.Mouse_Down(TSlider_Button::Left, ssLeft, s.Value_To_Pixel(5), y);
  EXPECT_EQ(s.Level(), 40);
  s.fake_timer->Advance(400);
  EXPECT_EQ(s.Level(), 30);
  s.Mouse_Move(ssLeft, s.Main_Thumb_Rect().Left + 3, y);  // the mouse moves onto the thumb: no more steps
  s.fake_timer->Advance(300);
  EXPECT_EQ(s.Level(), 30);
  s.Mouse_Up(TSlider_Button::Left, 0, 0, 0);
}

TEST(OXT_Level_Window_Slider_Model, Ruler_Press_Without_Jump_Steps_Once) {
  TTest_LW_Slider s;
  const int32_t x = s.Value_To_Pixel(90), y = s.Ruler_Origin().Y - 3;  // 3 pixels above the ruler still count
  s.Mouse_Down(TSlider_Button::Left, ssLeft, x, y);
  // Without soJump there is a single step toward the mouse, 50 → 60, and no timer start.
  EXPECT_EQ(s.Level(), 60);
  EXPECT_TRUE(s.fake_timer->Starts().empty());
  s.fake_timer->Advance(1000);
  EXPECT_EQ(s.Level(), 60);
  s.Mouse_Up(TSlider_Button::Left, 0, x, y);
  EXPECT_EQ(s.changeds, 1);
  // Below the ruler's band nothing happens.
  s.Mouse_Down(TSlider_Button::Left, ssLeft, x, s.Ruler_Origin().Y + s.Ruler_Size().Height + 3);
  EXPECT_FALSE(s.Tracking());
  EXPECT_EQ(s.Level(), 60);
}

TEST(OXT_Level_Window_Slider_Model, Lost_Capture_Stops_The_Repeat) {
  TTest_LW_Slider s;
  s.Set_Options(s.Options() + soJump);
  const int32_t x = s.Value_To_Pixel(100), y = s.Ruler_Origin().Y + 2;
  s.Mouse_Down(TSlider_Button::Left, ssLeft, x, y);
  s.fake_timer->Advance(400);
  EXPECT_EQ(s.Level(), 70);
  // The capture is lost between ticks, so the next tick stops the timer instead of stepping.
  s.Lose_Capture();
  s.fake_timer->Advance(1000);
  EXPECT_EQ(s.Level(), 70);
  EXPECT_FALSE(s.fake_timer->Running());
  EXPECT_FALSE(s.Timer_Active());
  s.Mouse_Up(TSlider_Button::Left, 0, x, y);
  // The release still ends the press with one OnChanged.
  EXPECT_EQ(s.changeds, 1);
}

TEST(OXT_Level_Window_Slider_Model, Double_Click_Switches_Mode_Without_Events) {
  TTest_LW_Slider s;
  s.Set_Options({soShowFocus, soSmooth, soToggleThumb});
  s.loaded.clear();
  s.changes = 0;
  const TSlider_Rect thumb = s.Main_Thumb_Rect();
  // The double-click arrives before the second press; that press neither drags nor tracks.
  s.Toggle_Thumb_Mode();
  s.Mouse_Down(TSlider_Button::Left, ssLeft | ssDouble, thumb.Left + 3, thumb.Top + 3);
  EXPECT_FALSE(s.Sliding());
  EXPECT_FALSE(s.Tracking());
  s.Mouse_Up(TSlider_Button::Left, 0, thumb.Left + 3, thumb.Top + 3);
  // The double-click switched to left/right mode and reloaded the thumb pictures, the right one
  // last; no change events fired because no value moved.
  EXPECT_TRUE(s.Options().Contains(soAdjustMainThumb));
  ASSERT_GE(s.loaded.size(), 3u);
  EXPECT_EQ(s.loaded.back(), "LW_RIGHT_LR_THUMB");
  EXPECT_EQ(s.changes, 0);
  EXPECT_EQ(s.changeds, 0);
  s.Toggle_Thumb_Mode();
  // A second toggle switches back and loads the plain right thumb picture.
  EXPECT_FALSE(s.Options().Contains(soAdjustMainThumb));
  EXPECT_EQ(s.loaded.back(), "LW_RIGHT_THUMB");
  // Without soToggleThumb nothing changes.
  s.Set_Options({soShowFocus, soSmooth});
  s.Toggle_Thumb_Mode();
  EXPECT_FALSE(s.Options().Contains(soAdjustMainThumb));
  EXPECT_EQ(s.changes, 0);
}

TEST(OXT_Level_Window_Slider_Model, Options_Swap_Thumb_Pictures) {
  TTest_LW_Slider s;
  s.loaded.clear();
  // Adding soAdjustMainThumb reloads the left, main and right thumb pictures in that order.
  s.Set_Options(s.Options() + soAdjustMainThumb);
  EXPECT_EQ(s.loaded, (std::vector<std::string>{"LW_LEFT_LR_THUMB", "LW_MAIN_THUMB", "LW_RIGHT_LR_THUMB"}));
  s.loaded.clear();
  s.Set_Options(s.Options() + soAdjustMainThumb);  // unchanged: nothing loaded
  EXPECT_TRUE(s.loaded.empty());
}

TEST(OXT_Level_Window_Slider_Model, Edge_Size_Guard) {
  TTest_LW_Slider s;
  s.Set_EdgeSize(64);  // leaves no middle in a 128-pixel ruler picture
  // A refused size leaves the edge size as it was.
  EXPECT_EQ(s.EdgeSize(), 2);
  s.Set_EdgeSize(-1);
  EXPECT_EQ(s.EdgeSize(), 2);
  // 63 is the largest edge that still leaves a middle in 128 pixels.
  s.Set_EdgeSize(63);
  EXPECT_EQ(s.EdgeSize(), 63);
  s.Set_Ruler_Kind(si_Ruler);  // 10 pixels wide
  s.Set_EdgeSize(5);
  // The 10-pixel ruler refuses 5, which would leave no middle, yet switching the ruler kept the
  // earlier 63.
  EXPECT_EQ(s.EdgeSize(), 63);
  s.Set_EdgeSize(4);
  EXPECT_EQ(s.EdgeSize(), 4);
}

TEST(OXT_Level_Window_Slider_Model, Focus_And_Thumb_States) {
  TTest_LW_Slider s;
  s.Focus_Changed(true);
  EXPECT_TRUE(s.Focused());
  s.Set_Main_Thumb_States_N(1);
  // One main-thumb state makes the thumb 14 pixels wide, so the track is 142 - 14 = 128.
  EXPECT_EQ(s.Main_Thumb_Rect().Width(), 14);
  EXPECT_EQ(s.Track_Length(), 128);
  s.Set_Main_Thumb_States_N(3);  // outside 1..2: ignored
  EXPECT_EQ(s.Main_Thumb_States_N(), 1);
  s.Set_Main_Thumb_States_N(0);
  EXPECT_EQ(s.Main_Thumb_States_N(), 1);
  EXPECT_TRUE(s.Is_Over_Thumb(s.Left_Thumb_Rect().Left, s.Left_Thumb_Rect().Top));
  // (2, 2) lies left of the track start and above the ruler at y 6, over no thumb.
  EXPECT_FALSE(s.Is_Over_Thumb(2, 2));
}

}  // namespace
}  // namespace qrn
