// The level/window and transparency controls drive the volume viewer through its property setters: each
// user action changes the properties and refreshes the view once; a repeated report of the same value
// starts no interaction; with the image viewer active only the transparency reset reaches the volume viewer.

#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Graphics_Notice_Filter.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Passes every effect on to the frame and counts the refreshes that reach it outside an update group
// (inside one the frame ignores them).
struct Counting_View : IVolume_Viewer_View {
  TVolume_Viewer_Frame* frame = nullptr;
  int refreshes = 0;
  void Update_Volume_View() override {
    if (!frame->Updating) ++refreshes;
    frame->Update_Volume_View();
  }
  void Set_Clipping_Rotation(int32_t p, int32_t t, int32_t r) override { frame->Set_Clipping_Rotation(p, t, r); }
  void Set_Frame_Boxes_Visible(bool v) override { frame->Set_Frame_Boxes_Visible(v); }
  void Set_FPS_Display(bool on) override { frame->Set_FPS_Display(on); }
  void Update_Grids() override { frame->Update_Grids(); }
  void Move_Slice(int32_t kind) override { frame->Move_Slice(kind); }
  void Update_Slice_Textures() override { frame->Update_Slice_Textures(); }
  void Repaint_Now() override { frame->Repaint_Now(); }
  void Update_Stereo_Cameras() override { frame->Update_Stereo_Cameras(); }
  void Reload_Textures() override { frame->Reload_Textures(); }
};

// Counts interaction starts (each restarts the one-second timer).
struct Counting_Timer : IInteraction_Timer {
  int starts = 0;
  void Restart() override { ++starts; }
  void Stop() override {}
};

using S = TVolume_Viewer_Settings;

struct Main_Form_Volume_Level_Window : ::testing::Test {
  TScratch_Folder scratch{"qrn_volume_level_window"};
  TScripted_Message_Sink sink;
  Graphics_Notice_Filter filter;
  Counting_View view;
  Counting_Timer timer;
  std::unique_ptr<TMain_Form> form;
  std::string file;

  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    filter.inner = &sink;
    sink.default_result = mrNo;
    Set_Message_Sink(&filter);
    // Values 0..195 and two stored windows (40/80, 100/50).
    file = scratch / "vol.dcm";
    const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" +
                            file +
                            "' rows=32 cols=40 frames=10 spacing=1\\\\1 spacing_between=1 "
                            "centers=40\\\\100 widths=80\\\\50";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // Starts the main window with the study as its argument.
  void Start() {
    form = std::make_unique<TMain_Form>(std::vector<std::string>{file}, "/opt/qrn/qrn");
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Started(); }, qrn::test::Wait_Limit_Ms));
    ASSERT_TRUE(form->Data_Loaded);
    ASSERT_EQ(form->DICOM_Data->Maximum_Value, 195);
  }
  // Starts, then counts the refreshes and interaction starts of the volume viewer.
  void Start_Counting() {
    Start();
    view.frame = form->Volume_Viewer_Frame;
    form->Volume_Viewer_Properties.View = &view;
    form->Volume_Viewer_Properties.Quality.Timer = &timer;
  }
  void TearDown() override {
    if (form) {
      form->Volume_Viewer_Properties.View = form->Volume_Viewer_Frame;
      form->Volume_Viewer_Properties.Quality.Timer = nullptr;
      form.reset();
    }
    Set_Message_Sink(nullptr);
  }
  void Reset_Counts() { view.refreshes = timer.starts = 0; }
  const S& State() const { return form->Volume_Viewer_State; }
};

// Drags the level/window slider's main thumb to `value` with the mouse.
void Drag_Main_Thumb(TOXT_Level_Window_Slider* slider, int32_t value) {
  const TSlider_Rect r = slider->Main_Thumb_Rect();
  const QPoint start(r.Left + 3, r.Top + 5);
  const QPoint end(slider->Value_To_Pixel(value) + 3, start.y());
  QTest::mousePress(slider, Qt::LeftButton, {}, start);
  QTest::mouseMove(slider, end);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
}

void Choose_LUT_Kind(TMain_Form& f, int index) {
  f.Level_Window_LUT_Kind_CB->setCurrentIndex(index);
  emit f.Level_Window_LUT_Kind_CB->activated(index);
}

struct Action_Case {
  const char* name;
  std::function<void(TMain_Form&)> act;
  // The properties took the controls' new values (compared with the settings before the action).
  std::function<bool(const TMain_Form&, const S& before)> taken;
  bool interaction;  // level, window and the opacity range start one; the table and inversion do not
};

bool Level_Window_Taken(const TMain_Form& f, const S& before) {
  const S& s = f.Volume_Viewer_State;
  return s.Level == f.Level_Window_S->Level() && s.Window == f.Level_Window_S->Window() &&
         (s.Level != before.Level || s.Window != before.Window);
}

bool Transparency_Taken(const TMain_Form& f, const S& before) {
  const S& s = f.Volume_Viewer_State;
  return s.Transparency_Left == f.Transparency_S->Left_Value() &&
         s.Transparency_Right == f.Transparency_S->Right_Value() &&
         (s.Transparency_Left != before.Transparency_Left || s.Transparency_Right != before.Transparency_Right);
}

std::vector<Action_Case> Action_Cases() {
  return {
      {"main thumb drag", [](TMain_Form& f) { Drag_Main_Thumb(f.Level_Window_S, 150); }, Level_Window_Taken, true},
      {"slider key",
       [](TMain_Form& f) {
         f.Level_Window_S->setFocus();
         QTest::keyClick(f.Level_Window_S, Qt::Key_Right);
       },
       Level_Window_Taken, true},
      {"level edit", [](TMain_Form& f) { f.Level_Window_Level_E->Set_Value(70); }, Level_Window_Taken, true},
      {"left edit", [](TMain_Form& f) { f.Level_Window_Left_E->Set_Value(5); }, Level_Window_Taken, true},
      {"preset step", [](TMain_Form& f) { f.Level_Window_Reset_A->trigger(); },
       [](const TMain_Form& f, const S& before) {
         // The second stored window, the opacity ramp following it, and the table of the box.
         const S& s = f.Volume_Viewer_State;
         return s.Level == 100 && s.Window == 50 && Transparency_Taken(f, before) &&
                s.LUT_Kind == f.Level_Window_LUT_Kind_CB->currentIndex();
       },
       true},
      {"lookup table", [](TMain_Form& f) { Choose_LUT_Kind(f, 2); },
       [](const TMain_Form& f, const S&) { return f.Volume_Viewer_State.LUT_Kind == 2; }, false},
      {"inversion",
       [](TMain_Form& f) {
         f.Level_Window_Inversion_B->Set_Down(true);
         f.Level_Window_Invert_Color_A->trigger();
       },
       [](const TMain_Form& f, const S&) { return f.Volume_Viewer_State.Color_Inversion; }, false},
      {"transparency slider", [](TMain_Form& f) { f.Transparency_S->Set_Left_Right_Value(30, 150); },
       Transparency_Taken, true},
      {"transparency level edit", [](TMain_Form& f) { f.Transparency_Level_E->Set_Value(60); }, Transparency_Taken,
       true},
      {"transparency window edit", [](TMain_Form& f) { f.Transparency_Window_E->Set_Value(20); }, Transparency_Taken,
       true},
      {"transparency left edit", [](TMain_Form& f) { f.Transparency_Left_E->Set_Value(12); }, Transparency_Taken, true},
      {"transparency right edit", [](TMain_Form& f) { f.Transparency_Right_E->Set_Value(190); }, Transparency_Taken,
       true},
  };
}

TEST_F(Main_Form_Volume_Level_Window, EachActionSetsThePropertiesWithOneRefresh) {
  ASSERT_NO_FATAL_FAILURE(Start_Counting());
  form->Show_Volume_Viewer();
  ASSERT_EQ(form->Active_Viewer, 1);
  for (const Action_Case& c : Action_Cases()) {
    SCOPED_TRACE(c.name);
    const S before = State();
    Reset_Counts();
    c.act(*form);
    EXPECT_TRUE(c.taken(*form, before));
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(timer.starts > 0, c.interaction);
    // The frame holds what the properties hold.
    EXPECT_EQ(form->Volume_Viewer_Frame->Settings(), State());
  }
}

TEST_F(Main_Form_Volume_Level_Window, TheSameValueReportedAgainStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start_Counting());
  form->Show_Volume_Viewer();
  form->Level_Window_S->Set_Level_Window(90, 70);
  form->Transparency_S->Set_Left_Right_Value(30, 150);
  const S before = State();
  Reset_Counts();
  // The level/window slider reports its unchanged values: nothing happens.
  form->Level_Window_S->OnChange();
  EXPECT_EQ(view.refreshes, 0);
  EXPECT_EQ(timer.starts, 0);
  // A typed value equal to the slider's is no change either.
  form->Level_Window_Left_E->Set_Value(form->Level_Window_S->Left_Value() + 1);
  Reset_Counts();
  form->Level_Window_Left_E->OnFinalChange();
  EXPECT_EQ(view.refreshes, 0);
  EXPECT_EQ(timer.starts, 0);
  // The transparency slider has no such test: its group refreshes, but the unchanged setters start no
  // interaction.
  const S now = State();
  form->Transparency_S->OnChange();
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(timer.starts, 0);
  EXPECT_EQ(State(), now);
  EXPECT_NE(now, before);
  // Choosing the table that is chosen, or the inversion as it is: no interaction, nothing stored.
  Choose_LUT_Kind(*form, form->Level_Window_LUT_Kind_CB->currentIndex());
  form->Level_Window_Invert_Color_A->trigger();
  form->Level_Window_Invert_Color_A->trigger();
  EXPECT_EQ(timer.starts, 0);
  EXPECT_EQ(State(), now);
}

TEST_F(Main_Form_Volume_Level_Window, WithTheImageViewerActiveOnlyTheTransparencyResetReachesIt) {
  ASSERT_NO_FATAL_FAILURE(Start_Counting());
  ASSERT_EQ(form->Active_Viewer, 0);
  for (const Action_Case& c : Action_Cases()) {
    SCOPED_TRACE(c.name);
    const S before = State();
    Reset_Counts();
    c.act(*form);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(view.refreshes, 0);
    EXPECT_EQ(timer.starts, 0);
  }
  // The reset: the middle half of 0..195 in the slider and in the volume viewer, each end its own refresh
  // (from another ramp: the load has just set the reset's).
  form->Volume_Viewer_Properties.Set_Transparency_Left(60);
  form->Volume_Viewer_Properties.Set_Transparency_Right(100);
  const S before = State();
  Reset_Counts();
  form->Transparency_Reset_A->trigger();
  EXPECT_EQ(form->Transparency_S->Left_Value(), 48);
  EXPECT_EQ(form->Transparency_S->Right_Value(), 147);
  EXPECT_TRUE(Transparency_Taken(*form, before));
  EXPECT_EQ(view.refreshes, 2);
  EXPECT_GT(timer.starts, 0);
  EXPECT_EQ(form->Active_Viewer, 0);
}

// At start-up the stored settings reach the volume viewer through its setters, clamped to the study.
TEST_F(Main_Form_Volume_Level_Window, StoredSettingsReachTheVolumeViewerAtStartUp) {
  const fs::path ini = scratch.Path() / "config" / "qrn" / "qrn.ini";
  fs::create_directories(ini.parent_path());
  // The stored file list is the one opened, so its stored view returns.
  std::ofstream(ini) << "[TMain_Form]\nFiles_ID=" << file << "\n"
                        "Volume_Viewer_Level_ID=70\nVolume_Viewer_Window_ID=30\nVolume_Viewer_LUT_Kind_ID=2\n"
                        "Volume_Viewer_Inverted_Color_ID=1\nVolume_Viewer_Transparency_Minimum_ID=10\n"
                        "Volume_Viewer_Transparency_Maximum_ID=90\nVolume_Viewer_Frame_Enabled_ID=1\n"
                        "Volume_Viewer_Stereoscopic_Eye_Distance_ID=150\n"
                        "Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID=2\nVolume_Viewer_Axial_Position_ID=999\n"
                        "Volume_Viewer_Clipping_Plane_X0_ID=5000\nVolume_Viewer_Volume_Quality_ID=5000\n";
  ASSERT_NO_FATAL_FAILURE(Start());
  const S& s = State();
  EXPECT_EQ(s.Level, 70);
  EXPECT_EQ(s.Window, 30);
  EXPECT_EQ(s.LUT_Kind, 2);
  EXPECT_TRUE(s.Color_Inversion);
  EXPECT_EQ(s.Transparency_Left, 10);
  EXPECT_EQ(s.Transparency_Right, 90);
  // The stored eye distance and anaglyph mode replace those the load set up.
  EXPECT_EQ(s.Stereo_Eye_Distance, 150);
  EXPECT_EQ(s.Stereo_Kind, 2);
  // Clamped: the last axial slice, the last display voxel along x, the highest quality.
  EXPECT_EQ(s.Slice_Position[0], 9);
  EXPECT_EQ(s.Clipping_Planes[0], 39);
  EXPECT_EQ(s.Volume_Quality, 1000);
  EXPECT_EQ(form->Volume_Viewer_Properties.Quality.Volume_Quality, 1000);
  // The frame took them over, and the frame flag's effect ran.
  EXPECT_EQ(form->Volume_Viewer_Frame->Settings(), s);
  EXPECT_TRUE(form->Volume_Viewer_Frame->Volume_Frame_Cube->Visible);
  // The controls show them in the volume viewer.
  form->Show_Volume_Viewer();
  EXPECT_EQ(form->Level_Window_S->Level(), 70);
  EXPECT_EQ(form->Level_Window_LUT_Kind_CB->currentIndex(), 2);
  EXPECT_TRUE(form->Level_Window_Inversion_B->Down());
  EXPECT_EQ(form->Transparency_S->Left_Value(), 10);
}

}  // namespace
