// The volume viewer's property setters: their effects, equal values, lighting in an interaction, the
// texture resolution hook, and the clamping of stored settings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/volume_viewer/Volume_Viewer_Model_Properties.h"

using namespace qrn;

namespace {

// Each call the view receives is stored as a string, so a test can compare both which effects a
// setter ran and their order. A rotation entry holds all three angles, so a later turn or roll
// entry also shows the pitch stored before it.
struct Recording_View : IVolume_Viewer_View {
  std::vector<std::string> calls;
  void Update_Volume_View() override { calls.push_back("refresh"); }
  void Set_Clipping_Rotation(int32_t p, int32_t t, int32_t r) override {
    calls.push_back("rotation " + std::to_string(p) + " " + std::to_string(t) + " " + std::to_string(r));
  }
  void Set_Frame_Boxes_Visible(bool v) override { calls.push_back(v ? "frames on" : "frames off"); }
  void Set_FPS_Display(bool on) override { calls.push_back(on ? "fps on" : "fps off"); }
  void Update_Grids() override { calls.push_back("grids"); }
  void Move_Slice(int32_t kind) override { calls.push_back("slice " + std::to_string(kind)); }
  void Update_Slice_Textures() override { calls.push_back("slice textures"); }
  void Repaint_Now() override { calls.push_back("repaint"); }
  void Update_Stereo_Cameras() override { calls.push_back("stereo cameras"); }
  void Reload_Textures() override { calls.push_back("reload"); }
};

// Each restart marks the start of an interaction; the tests count restarts to tell which setters
// begin one. Stops are counted but not checked here.
struct Counting_Timer : IInteraction_Timer {
  int restarts = 0, stops = 0;
  void Restart() override { ++restarts; }
  void Stop() override { ++stops; }
};

// The setters' results are read back from `settings`, so `p` writes into it. `settings` is
// declared before `p` so that it exists when `p` is built from it.
struct Volume_Viewer_Properties : testing::Test {
  TVolume_Viewer_Settings settings;
  TVolume_Viewer_Properties p{settings};
  Recording_View view;
  Counting_Timer timer;
  // The view and timer are wired in before every test. The slice counts give kinds 0, 1 and 2
  // their upper bounds, so position 500 of kind 0 later clamps to 99.
  void SetUp() override {
    p.View = &view;
    p.Quality.Timer = &timer;
    p.Slice_Counts = {100, 200, 300};
  }
};

using V = std::vector<std::string>;

// Each case calls one setter and checks four things: the stored value, the exact view calls in
// order, whether the colour table was marked changed, and whether an interaction started.
TEST_F(Volume_Viewer_Properties, EachSetterStoresItsValueAndRunsItsEffectsInOrder) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool()> stored;
    V effects;
    bool lut, interaction;
  };
  // The cases read this alias after each call; it views the fixture's `settings`.
  const TVolume_Viewer_Settings& s = settings;
  // The cases run in order on shared state. The turn case records "rotation 30 -20 0" only because
  // the pitch case stored 30 first, and roll relies on both. Every value here must differ from the
  // one stored before it.
  const Case cases[] = {
      {"level", [&] { p.Set_Level(300); }, [&] { return s.Level == 300; }, {"refresh"}, true, true},
      {"window", [&] { p.Set_Window(50); }, [&] { return s.Window == 50; }, {"refresh"}, true, true},
      {"lut kind", [&] { p.Set_LUT_Kind(2); }, [&] { return s.LUT_Kind == 2; }, {"refresh"}, true, false},
      {"inversion", [&] { p.Set_Color_Inversion(true); }, [&] { return s.Color_Inversion; }, {"refresh"}, true, false},
      {"opacity left",
       [&] { p.Set_Transparency_Left(5); },
       [&] { return s.Transparency_Left == 5; },
       {"refresh"},
       true,
       true},
      {"opacity right",
       [&] { p.Set_Transparency_Right(99); },
       [&] { return s.Transparency_Right == 99; },
       {"refresh"},
       true,
       true},
      {"quality",
       [&] { p.Set_Volume_Quality(200); },
       [&] { return s.Volume_Quality == 200; },
       {"refresh"},
       false,
       true},
      {"rotating quality",
       [&] { p.Set_Rotating_Volume_Quality(30); },
       [&] { return s.Rotating_Volume_Quality == 30; },
       {"refresh"},
       false,
       true},
      {"clipping z1",
       [&] { p.Set_Clipping_Plane_Z_1(7); },
       [&] { return s.Clipping_Planes[5] == 7; },
       {"refresh"},
       false,
       true},
      {"clipping x0",
       [&] { p.Set_Clipping_Plane_X_0(3); },
       [&] { return s.Clipping_Planes[0] == 3; },
       {"refresh"},
       false,
       true},
      {"pitch",
       [&] { p.Set_Clipping_Pitch(30); },
       [&] { return s.Pitch_Angle == 30; },
       {"rotation 30 0 0", "refresh"},
       false,
       true},
      {"turn",
       [&] { p.Set_Clipping_Turn(-20); },
       [&] { return s.Turn_Angle == -20; },
       {"rotation 30 -20 0", "refresh"},
       false,
       true},
      {"roll",
       [&] { p.Set_Clipping_Roll(90); },
       [&] { return s.Roll_Angle == 90; },
       {"rotation 30 -20 90", "refresh"},
       false,
       true},
      {"mip", [&] { p.Set_Volume_MIP(true); }, [&] { return s.MIP_Enabled; }, {"refresh"}, true, false},
      {"frame",
       [&] { p.Set_Frame_Visible(true); },
       [&] { return s.Frame_Visible; },
       {"frames on", "refresh"},
       false,
       false},
      {"fps", [&] { p.Set_FPS_Visible(true); }, [&] { return s.FPS_Visible; }, {"fps on"}, false, false},
      {"grid", [&] { p.Set_Grid_Visible(true); }, [&] { return s.Grid_Visible; }, {"grids"}, false, false},
      {"slice visible",
       [&] { p.Set_Slice_Visible(1, false); },
       [&] { return !s.Slice_Visible[1]; },
       {"refresh"},
       false,
       false},
      {"slice position",
       [&] { p.Set_Slice_Position(2, 17); },
       [&] { return s.Slice_Position[2] == 17; },
       {"slice 2"},
       false,
       false},
      {"slice transparency on",
       [&] { p.Set_Slice_Transparency_Enabled(false); },
       [&] { return !s.Slice_Transparency_Enabled; },
       {"slice textures"},
       false,
       false},
      {"slice transparency",
       [&] { p.Set_Slice_Transparency(50); },
       [&] { return s.Slice_Transparency == 50; },
       {"slice textures"},
       false,
       false},
      {"ambient",
       [&] { p.Set_Lighting_Ambient(30); },
       [&] { return s.Lighting_Ambient == 30; },
       {"refresh"},
       false,
       false},
      {"diffuse",
       [&] { p.Set_Lighting_Diffuse(60); },
       [&] { return s.Lighting_Diffuse == 60; },
       {"refresh"},
       false,
       false},
      {"stereo",
       [&] { p.Set_Stereo_Enabled(true); },
       [&] { return s.Stereo_Enabled; },
       {"refresh", "repaint", "repaint"},
       false,
       false},
      {"stereo kind",
       [&] { p.Set_Stereo_Kind(3); },
       [&] { return s.Stereo_Kind == 3; },
       {"refresh", "repaint", "repaint"},
       false,
       false},
      {"eye distance",
       [&] { p.Set_Stereo_Eye_Distance(150); },
       [&] { return s.Stereo_Eye_Distance == 150; },
       {"stereo cameras", "refresh"},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorders are cleared so that only this setter's effects are counted.
    view.calls.clear();
    p.LUT_Changed = false;
    timer.restarts = 0;
    // `before` is taken so that the check at the end can prove the first call really changed
    // something.
    const TVolume_Viewer_Settings before = settings;
    c.set();
    EXPECT_TRUE(c.stored());
    EXPECT_EQ(view.calls, c.effects);
    EXPECT_EQ(p.LUT_Changed, c.lut);
    // A case marked as an interaction restarts the timer exactly once, for example Set_Level(300)
    // gives 1 while Set_LUT_Kind(2) gives 0.
    EXPECT_EQ(timer.restarts, c.interaction ? 1 : 0);
    // The same value again: nothing at all.
    view.calls.clear();
    // The second call repeats the same value and must do nothing: no stored change, no view call,
    // no colour table flag and no timer restart.
    p.LUT_Changed = false;
    timer.restarts = 0;
    const TVolume_Viewer_Settings after = settings;
    c.set();
    EXPECT_EQ(settings, after);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(p.LUT_Changed);
    EXPECT_EQ(timer.restarts, 0);
    // If the case's value equalled the stored one, the first call would already have been a no-op
    // and the checks above would pass without testing anything.
    EXPECT_NE(before, after);
  }
}

// Setting the idle quality is itself an interaction, so the rotating quality is current until the
// timer fires. Once the timer has fired, changing the rotating quality starts a new interaction,
// and its new value 20 becomes current at once.
TEST_F(Volume_Viewer_Properties, InteractionSwitchesToTheRotatingQualityAndTheTimerBringsTheIdleOneBack) {
  p.Set_Volume_Quality(300);
  EXPECT_EQ(p.Quality.Current_Quality, settings.Rotating_Volume_Quality);
  p.Quality.Timer_Expired();
  EXPECT_EQ(p.Quality.Current_Quality, 300);
  p.Set_Rotating_Volume_Quality(20);
  EXPECT_EQ(p.Quality.Current_Quality, 20);
}

// Lighting stays off while an interaction lasts, yet the switch takes effect immediately. After
// the interaction ends, the switched value is the one kept.
TEST_F(Volume_Viewer_Properties, LightingSwitchedDuringAnInteractionStaysAfterIt) {
  p.Set_Level(1000);  // an interaction starts: lighting off while it lasts
  EXPECT_FALSE(p.Quality.Lighting_Active);
  p.Set_Lighting_Enabled(true);
  EXPECT_TRUE(p.Quality.Lighting_Active);  // at once
  p.Set_Window(10);
  EXPECT_FALSE(p.Quality.Lighting_Active);
  p.Quality.Timer_Expired();
  EXPECT_TRUE(p.Quality.Lighting_Active);
  // The switch is turned off inside a new interaction, so ending that interaction must leave
  // lighting inactive rather than restore it.
  p.Set_Level(20);
  p.Set_Lighting_Enabled(false);
  p.Quality.End_Interaction();
  EXPECT_FALSE(p.Quality.Lighting_Active);
}

// The hook is asked for the new resolution once, and then the textures are reloaded before the
// view refreshes.
TEST_F(Volume_Viewer_Properties, TextureResolutionAsksTheStudyOnceAndReloads) {
  std::vector<int32_t> asked;
  p.Change_Texture_Resolution = [&](int32_t r) { asked.push_back(r); };
  p.Set_Texture_Resolution(2);
  EXPECT_EQ(asked, (std::vector<int32_t>{2}));
  EXPECT_EQ(view.calls, (V{"reload", "refresh"}));
  EXPECT_EQ(settings.Texture_Resolution, 2);
  // The current resolution does not rebuild; compared as a byte, 258 is 2.
  view.calls.clear();
  // Repeating 2 asks nothing. 258 is also treated as the current value because, compared as a
  // byte, 258 mod 256 is 2.
  p.Set_Texture_Resolution(2);
  p.Set_Texture_Resolution(258);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(view.calls.empty());
  // Resolution 0 differs from 2, so the hook is asked again.
  p.Set_Texture_Resolution(0);
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 0}));
}

// With 100 axial slices, 500 clamps to 99 and -4 clamps to 0.
TEST_F(Volume_Viewer_Properties, SlicePositionsStayInsideTheStudyAndOtherKindsReadAsNothing) {
  p.Set_Slice_Position(0, 500);
  EXPECT_EQ(p.Get_Slice_Position(0), 99);
  p.Set_Slice_Position(0, -4);
  EXPECT_EQ(p.Get_Slice_Position(0), 0);
  view.calls.clear();
  // Kinds 3 and 4 are outside the three slice kinds. They are ignored without view calls, and
  // reading them gives 0 or false.
  p.Set_Slice_Position(3, 5);
  p.Set_Slice_Visible(4, false);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_EQ(p.Get_Slice_Position(3), 0);
  EXPECT_EQ(p.Get_Slice_Position(4), 0);
  EXPECT_FALSE(p.Get_Slice_Visible(3));
  EXPECT_TRUE(p.Get_Slice_Visible(0));
  // Without a study a stored position is kept for the next one, but never negative.
  p.Slice_Counts = {};
  p.Set_Slice_Position(1, 357);
  EXPECT_EQ(p.Get_Slice_Position(1), 357);
  p.Set_Slice_Position(1, -2);
  EXPECT_EQ(p.Get_Slice_Position(1), 0);
}

// With a null view the setters only store their values, and even the resolution change runs
// without a view call.
TEST_F(Volume_Viewer_Properties, WithoutAViewValuesAreOnlyStored) {
  p.View = nullptr;
  p.Set_Stereo_Kind(2);
  p.Set_Slice_Position(1, 3);
  p.Set_Texture_Resolution(1);
  EXPECT_EQ(settings.Stereo_Kind, 2);
  EXPECT_EQ(settings.Slice_Position[1], 3);
  EXPECT_EQ(settings.Texture_Resolution, 1);
}

// Each field out of its range is pulled to the nearest end: resolution to 0..2, quality to
// 1..1000, angles to -90..90, lighting and transparency to 0..100, eye distance to at least 1, and
// stereo kind to at most 3. Negative planes and positions go to 0. Position 1000 is kept because
// no study is known yet.
TEST(Volume_Viewer_Settings_Clamp, StoredValuesOutsideTheControlRangesAreClamped) {
  TVolume_Viewer_Settings s;
  s.Texture_Resolution = 5;
  s.Volume_Quality = 0;
  s.Rotating_Volume_Quality = 5000;
  s.Pitch_Angle = -200;
  s.Turn_Angle = 91;
  s.Roll_Angle = 45;
  s.LUT_Kind = -1;
  s.Lighting_Ambient = 150;
  s.Lighting_Diffuse = -5;
  s.Slice_Transparency = 101;
  s.Stereo_Eye_Distance = 0;
  s.Stereo_Kind = 9;
  s.Clipping_Planes = {-3, 5, 0, -1, 2, 3};
  s.Slice_Position = {-1, 4, 1000};
  const TVolume_Viewer_Settings c = Clamp_Volume_Viewer_Settings(s);
  EXPECT_EQ(c.Texture_Resolution, 2);
  EXPECT_EQ(c.Volume_Quality, 1);
  EXPECT_EQ(c.Rotating_Volume_Quality, 1000);
  EXPECT_EQ(c.Pitch_Angle, -90);
  EXPECT_EQ(c.Turn_Angle, 90);
  EXPECT_EQ(c.Roll_Angle, 45);
  EXPECT_EQ(c.LUT_Kind, 0);
  EXPECT_EQ(c.Lighting_Ambient, 100);
  EXPECT_EQ(c.Lighting_Diffuse, 0);
  EXPECT_EQ(c.Slice_Transparency, 100);
  EXPECT_EQ(c.Stereo_Eye_Distance, 1);
  EXPECT_EQ(c.Stereo_Kind, 3);
  EXPECT_EQ(c.Clipping_Planes, (std::array<int32_t, 6>{0, 5, 0, 0, 2, 3}));
  EXPECT_EQ(c.Slice_Position, (std::array<int32_t, 3>{0, 4, 1000}));
  // Values inside their ranges are kept.
  const TVolume_Viewer_Settings d;
  EXPECT_EQ(Clamp_Volume_Viewer_Settings(d), d);

  // Against a study: positions below the slice counts, bounds inside the display edges.
  TVolume_Viewer_Settings t = c;
  // Planes come in pairs per axis (X0, X1, Y0, Y1, Z0, Z1). Each is held below its display edge,
  // so 400 becomes 299 for edge 300, 250 becomes 199 for edge 200, and 100 becomes 99 for edge
  // 100.
  t.Clipping_Planes = {400, 0, 0, 250, 0, 100};
  Clamp_To_Study(t, {128, 256, 1}, {300, 200, 100});
  // The sagittal count of 1 allows only position 0, so 1000 falls to 0, while 0 and 4 lie below
  // 128 and 256.
  EXPECT_EQ(t.Slice_Position, (std::array<int32_t, 3>{0, 4, 0}));
  EXPECT_EQ(t.Clipping_Planes, (std::array<int32_t, 6>{299, 0, 0, 199, 0, 99}));
  // A study with zero edges pulls every plane down to 0.
  Clamp_To_Study(t, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(t.Clipping_Planes, (std::array<int32_t, 6>{}));
}

}  // namespace
