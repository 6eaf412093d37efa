// The volume viewer's actions and controls in the main window: each reaches its setting only while the
// volume viewer is active (or in any viewer where that is the rule), the resets write their controls,
// the camera actions, and the settings through qrn.ini.

#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/Status_Bar_Unit.h"
#include "scene/Scene_Model.h"
#include "support/Active_Window.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Answers every message with No, and takes the graphics notice of the offscreen platform.
struct Quiet_Sink : IMessage_Sink {
  // Returning mrNo declines any question the form puts, so no test can wait on an answer.
  int Message(const TMessage_Request&) override { return mrNo; }
};

// Each test gets its own scratch folder as its XDG homes, so the qrn.ini a form reads or writes
// lies inside that folder. The sink is installed in SetUp and removed in TearDown, so no later
// code is left pointing at a sink that is gone.
struct Main_Form_Volume_Actions : ::testing::Test {
  TScratch_Folder scratch{"qrn_volume_actions"};
  Quiet_Sink sink;
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    Set_Message_Sink(&sink);
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
  // Write_Settings lands here because the XDG config home points into the scratch folder. The
  // settings test reads and edits this file between two forms.
  fs::path Ini() const { return scratch.Path() / "config" / "qrn" / "qrn.ini"; }
  // Only the camera and settings tests call this; they need a form that has finished starting. The
  // ASSERT inside a helper returns only from the helper, not from the test.
  static void Start(TMain_Form& form) {
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
  }
};

// One control of the volume viewer. `changed` must be false on the settings the volume viewer has
// when it becomes active, and true once `act` has run with that viewer active.
struct Action_Case {
  const char* name;
  // Sets a plain state; `changed` reads it back.
  std::function<void(TMain_Form&)> act;  // sets the control the handler reads, then runs the action
  std::function<bool(const TVolume_Viewer_Settings&)> changed;
};

// The toggles set their button or button-slider-edit first, because the handler reads the
// control's state rather than flipping a setting. The value cases need only Set_Value, except the
// spin edit, which is finished with OnFinalChange. As `changed` reads them: Slice_Visible index 0
// is axial and 2 is sagittal, high resolution is Texture_Resolution 2, and green red is
// Stereo_Kind 3.
std::vector<Action_Case> Action_Cases() {
  using S = TVolume_Viewer_Settings;
  return {
      {"frame",
       [](TMain_Form& f) {
         f.Tools_Frame_Visible_B->Set_Down(true);
         f.Tools_Frame_Visible_A->trigger();
       },
       [](const S& s) { return s.Frame_Visible; }},
      {"fps button",
       [](TMain_Form& f) {
         f.Tools_FPS_Visible_B->Set_Down(true);
         // Unlike the other toggles, this one goes through the button's Click instead of the
         // action.
         f.Tools_FPS_Visible_B->Click();
       },
       [](const S& s) { return s.FPS_Visible; }},
      {"grid",
       [](TMain_Form& f) {
         f.Tools_Grid_Visible_B->Set_Down(true);
         f.Tools_Grid_Visible_A->trigger();
       },
       [](const S& s) { return s.Grid_Visible; }},
      {"mip",
       [](TMain_Form& f) {
         f.Tools_Volume_MIP_B->Set_Down(true);
         f.Tools_Volume_MIP_A->trigger();
       },
       [](const S& s) { return s.MIP_Enabled; }},
      {"axial off",
       [](TMain_Form& f) {
         f.Axis_Axial_BSE->Set_Button_Down(false);
         f.Axis_Axial_Enabled_A->trigger();
       },
       [](const S& s) { return !s.Slice_Visible[0]; }},
      {"sagittal off",
       [](TMain_Form& f) {
         f.Axis_Sagittal_BSE->Set_Button_Down(false);
         f.Axis_Sagittal_Enabled_A->trigger();
       },
       [](const S& s) { return !s.Slice_Visible[2]; }},
      {"slice transparency off",
       [](TMain_Form& f) {
         f.Axis_Transparency_BSE->Set_Button_Down(false);
         f.Axis_Transparency_Enabled_A->trigger();
       },
       [](const S& s) { return !s.Slice_Transparency_Enabled; }},
      {"resolution high", [](TMain_Form& f) { f.Resolution_High_A->trigger(); },
       [](const S& s) { return s.Texture_Resolution == 2; }},
      {"lighting",
       [](TMain_Form& f) {
         f.Lighting_Enable_B->Set_Down(true);
         f.Lighting_Enable_A->trigger();
       },
       [](const S& s) { return s.Lighting_Enabled; }},
      {"green red", [](TMain_Form& f) { f.Stereo_Green_Red_A->trigger(); },
       [](const S& s) { return s.Stereo_Kind == 3; }},
      {"stereo",
       [](TMain_Form& f) {
         // Stereo enable reads the eye distance control's button, not a button of its own.
         f.Stereo_Eye_Distance_BSE->Set_Button_Down(true);
         f.Stereo_Enable_A->trigger();
       },
       [](const S& s) { return s.Stereo_Enabled; }},
      {"eye distance", [](TMain_Form& f) { f.Stereo_Eye_Distance_BSE->Set_Value(150); },
       [](const S& s) { return s.Stereo_Eye_Distance == 150; }},
      {"quality", [](TMain_Form& f) { f.Clipping_Volume_Quality_BSE->Set_Value(500); },
       [](const S& s) { return s.Volume_Quality == 500; }},
      {"pitch", [](TMain_Form& f) { f.Clipping_Pitch_BSE->Set_Value(-45); },
       [](const S& s) { return s.Pitch_Angle == -45; }},
      {"ambient",
       [](TMain_Form& f) {
         f.Lighting_Ambient_E->Set_Value(33);
         // The spin edit's value is passed on through OnFinalChange after Set_Value, as a finished
         // edit would pass it.
         f.Lighting_Ambient_E->OnFinalChange();
       },
       [](const S& s) { return s.Lighting_Ambient == 33; }},
      {"slice transparency", [](TMain_Form& f) { f.Axis_Transparency_BSE->Set_Value(40); },
       [](const S& s) { return s.Slice_Transparency == 40; }},
  };
}

TEST_F(Main_Form_Volume_Actions, EachControlReachesItsSettingOnlyWithTheVolumeViewerActive) {
  // Each case gets a fresh form, so no case's changes carry into the next one's "before".
  for (const Action_Case& c : Action_Cases()) {
    SCOPED_TRACE(c.name);
    TMain_Form form({}, "/opt/qrn/qrn");
    ASSERT_NE(form.Volume_Viewer_Frame, nullptr);
    // In the image viewer nothing reaches the volume viewer.
    ASSERT_EQ(form.Active_Viewer, 0);
    const TVolume_Viewer_Settings before = form.Volume_Viewer_State;
    c.act(form);
    // With the image viewer active (0), the handler must leave the settings exactly as they were.
    EXPECT_EQ(form.Volume_Viewer_State, before);
    // In the volume viewer it does (the controls are written from the settings first).
    form.Show_Volume_Viewer();
    ASSERT_EQ(form.Active_Viewer, 1);
    // This guards each case: if the setting already held the target value, the check after `act`
    // would prove nothing.
    ASSERT_FALSE(c.changed(form.Volume_Viewer_State));
    c.act(form);
    EXPECT_TRUE(c.changed(form.Volume_Viewer_State));
    // The form's copy and the frame's own settings must agree after each handler.
    EXPECT_EQ(form.Volume_Viewer_Frame->Settings(), form.Volume_Viewer_State);
  }
}

TEST_F(Main_Form_Volume_Actions, ABusyMainWindowIgnoresThem) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.Show_Volume_Viewer();
  const TVolume_Viewer_Settings before = form.Volume_Viewer_State;
  // All cases run on one form while it is busy, so the one comparison covers all of them. Busy is
  // cleared before the check and before the form is destroyed.
  form.Busy = true;
  for (const Action_Case& c : Action_Cases()) c.act(form);
  form.Busy = false;
  EXPECT_EQ(form.Volume_Viewer_State, before);
}

TEST_F(Main_Form_Volume_Actions, ResetsWriteTheirControlsInAnyViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  // The value 20 is set while the image viewer is active. The reset then writes 373 into the
  // control, and the state still reads 373 because the 20 never reached it.
  form.Clipping_Volume_Quality_BSE->Set_Value(20);
  form.Clipping_Quality_A->trigger();
  EXPECT_EQ(form.Clipping_Volume_Quality_BSE->Value(), 373);
  form.Clipping_Rotating_Volume_Quality_A->trigger();
  EXPECT_EQ(form.Clipping_Rotating_Volume_Quality_BSE->Value(), 64);
  // The image viewer is active: the frame keeps its values.
  EXPECT_EQ(form.Volume_Viewer_State.Volume_Quality, 373);
  // The maximum is raised to 300 so the reset has a known value to write.
  form.Clipping_Plane_X_0_BSE->Set_MaxValue(300);
  form.Clipping_Plane_X_0_BSE->Set_Value(120);
  form.Show_Volume_Viewer();
  // The value is set again after the switch, because the first Set_Value came while the image
  // viewer was active. The state holds the control's value less one: 120 gives 119, and the reset
  // to the maximum of 300 gives 299.
  form.Clipping_Plane_X_0_BSE->Set_Value(120);
  EXPECT_EQ(form.Volume_Viewer_State.Clipping_Planes[0], 119);
  form.Clipping_X_0_A->trigger();
  EXPECT_EQ(form.Clipping_Plane_X_0_BSE->Value(), 300);
  EXPECT_EQ(form.Volume_Viewer_State.Clipping_Planes[0], 299);
  form.Clipping_Plane_X_1_BSE->Set_MaxValue(300);
  form.Clipping_Plane_X_1_BSE->Set_Value(50);
  form.Clipping_X_1_A->trigger();
  // Resetting X1 leaves plane 1 at 0 in the state, whatever the control held before (here 50).
  EXPECT_EQ(form.Volume_Viewer_State.Clipping_Planes[1], 0);
  // An angle reset writes 0 into its control, which passes it on.
  form.Clipping_Turn_BSE->Set_Value(30);
  EXPECT_EQ(form.Volume_Viewer_State.Turn_Angle, 30);
  form.Clipping_Turn_A->trigger();
  EXPECT_EQ(form.Clipping_Turn_BSE->Value(), 0);
  EXPECT_EQ(form.Volume_Viewer_State.Turn_Angle, 0);
}

// The anaglyph panel follows the eye distance button even with the image viewer active.
// Stereo_Enabled stays false there, because the setting is reached only in the volume viewer.
TEST_F(Main_Form_Volume_Actions, StereoEnableSwitchesTheAnaglyphButtonsInAnyViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  form.Stereo_Eye_Distance_BSE->Set_Button_Down(true);
  form.Stereo_Enable_A->trigger();
  EXPECT_TRUE(form.Stereo_Tools_P->isEnabled());
  EXPECT_FALSE(form.Volume_Viewer_State.Stereo_Enabled);
  form.Stereo_Eye_Distance_BSE->Set_Button_Down(false);
  form.Stereo_Enable_A->trigger();
  EXPECT_FALSE(form.Stereo_Tools_P->isEnabled());
}

TEST_F(Main_Form_Volume_Actions, CameraKeysTurnTheUpVectorAndRotateToggles) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  TCamera* camera = form.Volume_Viewer_Frame->Volume_Camera;
  camera->Up = {0, 1, 0};
  // The shortcuts reach the form only when it is the active window, so the test stops here
  // otherwise.
  ASSERT_TRUE(qrn::test::Make_Active_Window(form)) << "the active window is " << qrn::test::Active_Window_Name();
  // Starting from (0,1,0), the first Ctrl+X gives (1,0,0), the second gives (-1,0,0), and Ctrl+Z
  // then gives (0,0,1).
  QTest::keyClick(&form, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(camera->Up, (TVec3{1, 0, 0}));
  QTest::keyClick(&form, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(camera->Up, (TVec3{-1, 0, 0}));
  QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(camera->Up, (TVec3{0, 0, 1}));

  const TVec3 start = camera->Position;
  const TVec3 centre = form.Volume_Viewer_Frame->Volume_Target_Cube->Position;
  // Triggering starts the cadencer at a 25 ms interval and presses the button. The tick is then
  // called directly, so the test does not wait for the timer.
  form.Camera_Rotate_A->trigger();
  EXPECT_TRUE(form.Camera_Rotate_B->Down());
  EXPECT_TRUE(form.Volume_Viewer_Frame->Rotation_GL_Cadencer->isActive());
  EXPECT_EQ(form.Volume_Viewer_Frame->Rotation_GL_Cadencer->interval(), 25);
  form.Volume_Viewer_Frame->Rotation_GL_CadencerProgress();
  // One tick: 2 degrees about the up vector, same height and distance.
  const TVec3 a = start - centre, b = camera->Position - form.Volume_Viewer_Frame->Volume_Target_Cube->Position;
  EXPECT_NEAR(b.z, a.z, 1e-6);
  // The up vector is (0,0,1), so one tick turns the offset from the centre about z. Its z stays
  // the same and its angle in the xy-plane grows by 2 degrees, about 0.0349 radians.
  EXPECT_NEAR(std::atan2(b.y, b.x) - std::atan2(a.y, a.x), 2 * 3.14159265358979 / 180, 1e-6);
  // A second trigger toggles the rotation off and stops the timer.
  form.Camera_Rotate_A->trigger();
  EXPECT_FALSE(form.Camera_Rotate_B->Down());
  EXPECT_FALSE(form.Volume_Viewer_Frame->Rotation_GL_Cadencer->isActive());
}

TEST_F(Main_Form_Volume_Actions, SettingsGoThroughQrnIniAndAreClampedWhenRead) {
  {
    // This form lives only inside its block, so it is gone before the file is read back.
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    form.Show_Volume_Viewer();
    form.Clipping_Rotating_Volume_Quality_BSE->Set_Value(40);
    form.Lighting_Diffuse_E->Set_Value(55);
    form.Lighting_Diffuse_E->OnFinalChange();
    form.Stereo_Red_Green_A->trigger();
    form.Tools_Volume_MIP_B->Set_Down(true);
    form.Tools_Volume_MIP_A->trigger();
    form.Write_Settings();
  }
  {
    TIni_File ini(Ini().string());
    EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Rotating_Volume_Quality_ID"), "40");
    EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Gradient_Lighting_Diffuse_Part_ID"), "55");
    // Red green is stored as 2, and MIP as 1 for enabled.
    EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_Stereoscopic_Anaglyph_Mode_ID"), "2");
    EXPECT_EQ(ini.Read_String("TMain_Form", "Volume_Viewer_MIP_Enabled_ID"), "1");
    // Out-of-range values are written by hand to show the clamping on reading: 5000 gives 1000,
    // -300 gives -90, 0 gives 1 and 101 gives 100.
    ini.Write_String("TMain_Form", "Volume_Viewer_Volume_Quality_ID", "5000");
    ini.Write_String("TMain_Form", "Volume_Viewer_Pitch_Angle_ID", "-300");
    ini.Write_String("TMain_Form", "Volume_Viewer_Stereoscopic_Eye_Distance_ID", "0");
    ini.Write_String("TMain_Form", "Volume_Viewer_Gradient_Lighting_Ambient_Part_ID", "101");
    // The ini object is saved and released at the end of its block, before the next form reads the
    // file.
    ini.Save();
  }
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Show_Volume_Viewer();
  EXPECT_EQ(form.Clipping_Rotating_Volume_Quality_BSE->Value(), 40);
  EXPECT_EQ(form.Lighting_Diffuse_E->Value(), 55);
  EXPECT_TRUE(form.Stereo_Red_Green_B->Down());
  EXPECT_TRUE(form.Tools_Volume_MIP_B->Down());
  EXPECT_EQ(form.Volume_Viewer_State.Volume_Quality, 1000);
  // The clamped quality reaches both the state and its control.
  EXPECT_EQ(form.Clipping_Volume_Quality_BSE->Value(), 1000);
  EXPECT_EQ(form.Volume_Viewer_State.Pitch_Angle, -90);
  EXPECT_EQ(form.Volume_Viewer_State.Stereo_Eye_Distance, 1);
  EXPECT_EQ(form.Volume_Viewer_State.Lighting_Ambient, 100);
}

TEST_F(Main_Form_Volume_Actions, CaptionsHintsAndShortcutsOfTheVolumeActions) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    QAction* a;
    const char *caption, *hint, *shortcut;
  };
  // For most actions the caption is the action's own name. Rotating quality and Rotate Camera are
  // the exceptions, and Rotate Camera has no hint.
  const Row rows[] = {
      {form.Tools_Frame_Visible_A, "Tools_Frame_Visible_A", "Display frame", ""},
      {form.Tools_FPS_Visible_A, "Tools_FPS_Visible_A", "Display frames / second", ""},
      {form.Tools_Volume_MIP_A, "Tools_Volume_MIP_A", "Maximum intensity projection (MIP)", ""},
      {form.Axis_Axial_Enabled_A, "Axis_Axial_Enabled_A", "Display axial slice", ""},
      {form.Axis_Coronal_Enabled_A, "Axis_Coronal_Enabled_A", "Display coronal slice", ""},
      {form.Axis_Sagittal_Enabled_A, "Axis_Sagittal_Enabled_A", "Display sagittal slice", ""},
      {form.Axis_Transparency_Enabled_A, "Axis_Transparency_Enabled_A", "Display slices transparent", ""},
      {form.Axis_Brightness_Enabled_A, "Axis_Brightness_Enabled_A", "Enable brightness adjustment", ""},
      {form.Resolution_Low_A, "Resolution_Low_A", "Low resolution (128 x 128 x 128)", ""},
      {form.Resolution_Medium_A, "Resolution_Medium_A", "Medium resolution (256 x 256 x 256)", ""},
      {form.Resolution_High_A, "Resolution_High_A", "High resolution (512 x 512 x 512)", ""},
      {form.Stereo_Enable_A, "Stereo_Enable_A", "Enable stereoscopic view", ""},
      {form.Stereo_Eye_Distance_A, "Stereo_Eye_Distance_A", "Adjust eye distance", ""},
      {form.Stereo_Red_Blue_A, "Stereo_Red_Blue_A", "Red blue glasses", ""},
      {form.Stereo_Blue_Red_A, "Stereo_Blue_Red_A", "Blue red glasses", ""},
      {form.Stereo_Red_Green_A, "Stereo_Red_Green_A", "Red green glasses", ""},
      {form.Stereo_Green_Red_A, "Stereo_Green_Red_A", "Green red glasses", ""},
      {form.Lighting_Enable_A, "Lighting_Enable_A", "Lighting", ""},
      {form.Clipping_Quality_A, "Clipping_Quality_A", "Reset volume quality", ""},
      {form.Clipping_Rotating_Volume_Quality_A, "Rotating quality", "Reset rotating quality", ""},
      {form.Clipping_X_0_A, "Clipping_X_0_A", "Reset clipping plane X0", ""},
      {form.Clipping_X_1_A, "Clipping_X_1_A", "Reset clipping plane X1", ""},
      {form.Clipping_Y_0_A, "Clipping_Y_0_A", "Reset clipping plane Y0", ""},
      {form.Clipping_Y_1_A, "Clipping_Y_1_A", "Reset clipping plane Y1", ""},
      {form.Clipping_Z_0_A, "Clipping_Z_0_A", "Reset clipping plane Z0", ""},
      {form.Clipping_Z_1_A, "Clipping_Z_1_A", "Reset clipping plane Z1", ""},
      {form.Clipping_Pitch_A, "Clipping_Pitch_A", "Reset clipping pitch angle", ""},
      {form.Clipping_Turn_A, "Clipping_Turn_A", "Reset clipping turn angle", ""},
      {form.Clipping_Roll_A, "Clipping_Roll_A", "Reset clipping roll angle", ""},
      {form.Camera_Turn_X_Axis_A, "Camera_Turn_X_Axis_A", "Turn x-axis of camera", "Ctrl+X"},
      {form.Camera_Turn_Y_Axis_A, "Camera_Turn_Y_Axis_A", "Turn y-axis of camera", "Ctrl+Y"},
      {form.Camera_Turn_Z_Axis_A, "Camera_Turn_Z_Axis_A", "Turn z-axis of camera", "Ctrl+Z"},
      {form.Camera_Rotate_A, "Rotate Camera", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    EXPECT_EQ(r.a->text(), QString::fromLatin1(r.caption));
    EXPECT_EQ(r.a->statusTip(), QString::fromLatin1(r.hint));
    // An empty shortcut string gives an empty QKeySequence, so actions without a shortcut are
    // checked too.
    EXPECT_EQ(r.a->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
  }
  // The frame-rate button has its own hint; the button-slider-edits theirs.
  EXPECT_EQ(form.Tools_FPS_Visible_B->toolTip(), QStringLiteral("Display frames/second"));
  EXPECT_EQ(form.Clipping_Plane_Z_1_BSE->toolTip(), QStringLiteral("Clipping plane Z1"));
  EXPECT_EQ(form.Stereo_Eye_Distance_BSE->toolTip(), QStringLiteral("Adjust eye distance"));
  EXPECT_EQ(form.Axis_Axial_BSE->toolTip(), QStringLiteral("Position of axial slice"));
  EXPECT_EQ(form.Lighting_Ambient_E->toolTip(), QStringLiteral("Level"));
  EXPECT_EQ(form.Lighting_Diffuse_E->toolTip(), QStringLiteral("Window"));
  // Brightness has an action but no handler: triggering it changes nothing.
  form.Show_Volume_Viewer();
  const TVolume_Viewer_Settings before = form.Volume_Viewer_State;
  form.Axis_Brightness_Enabled_A->trigger();
  EXPECT_EQ(form.Volume_Viewer_State, before);
}

}  // namespace
