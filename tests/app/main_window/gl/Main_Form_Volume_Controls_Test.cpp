// The volume viewer's control groups on a real OpenGL context: mouse clicks on the buttons change the
// rendered picture, the resolution buttons rebuild the study's textures, the camera's turn action turns the view,
// and each level/window change reaches the uploaded transfer function and the picture.
// With QRN_SHOT_DIR set, each step's picture is saved there.

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

QImage Shot(TMain_Form& form, const char* name) {
  QApplication::processEvents();
  const QImage img = form.Volume_Viewer_Frame->Volume_GL_Scene_Viewer->grabFramebuffer();
  if (const char* dir = std::getenv("QRN_SHOT_DIR")) img.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
  return img;
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

// A main window of 900 x 700 with a 40 x 48 x 32 volume loaded and the volume tab clicked.
struct Main_Form_Volume_Controls : ::testing::Test {
  TScratch_Folder scratch{"qrn_volume_controls"};
  TScripted_Message_Sink sink;
  std::unique_ptr<TMain_Form> main_form;
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    sink.default_result = mrNo;
    Set_Message_Sink(&sink);
    const std::string file = scratch / "vol.dcm";
    const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" +
                            file + "' rows=48 cols=40 frames=32 spacing=1\\\\1 spacing_between=1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    main_form = std::make_unique<TMain_Form>(std::vector<std::string>{}, "/opt/qrn/qrn");
    TMain_Form& form = *main_form;
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
    form.Open_Files({file});
    ASSERT_TRUE(form.Data_Loaded);
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    ASSERT_EQ(form.Active_Viewer, 1);
    ASSERT_TRUE(form.Volume_Viewer_Frame->Volume_GL_Scene_Viewer);
  }
  void TearDown() override {
    if (main_form) {
      main_form->close();
      QApplication::processEvents();
      main_form.reset();
    }
    Set_Message_Sink(nullptr);
  }
};

TEST_F(Main_Form_Volume_Controls, ButtonsAndKeysChangeTheRenderedVolume) {
  TMain_Form& form = *main_form;
  // The slice planes hide the volume behind them; the axis buttons hide them.
  const QImage with_planes = Shot(form, "0_planes");
  TOXT_Button_Slider_Edit* axes[3] = {form.Axis_Axial_BSE, form.Axis_Coronal_BSE, form.Axis_Sagittal_BSE};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(form.Volume_Viewer_Frame->Slice_Planes[size_t(k)]->Visible);
    Click(axes[k]->Button());
    EXPECT_FALSE(form.Volume_Viewer_State.Slice_Visible[size_t(k)]);
    EXPECT_FALSE(form.Volume_Viewer_Frame->Slice_Planes[size_t(k)]->Visible);
  }
  const QImage plain = Shot(form, "0_plain");
  EXPECT_NE(plain, with_planes);

  Click(form.Tools_Volume_MIP_B);
  EXPECT_TRUE(form.Volume_Viewer_State.MIP_Enabled);
  const QImage mip = Shot(form, "1_mip");
  EXPECT_NE(mip, plain);
  Click(form.Tools_Volume_MIP_B);
  EXPECT_FALSE(form.Volume_Viewer_State.MIP_Enabled);

  // The medium resolution rebuilds both texture files at 256 per edge.
  Click(form.Resolution_Medium_B);
  EXPECT_EQ(form.Volume_Viewer_State.Texture_Resolution, 1);
  EXPECT_EQ(fs::file_size(form.DICOM_Data->Texture_File_Name(1)), 256u * 256 * 256);
  Shot(form, "2_medium");

  // Clipping the box from above leaves less of the volume.
  auto drawn = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(0, 0, 0x20);
    return n;
  };
  const int before = drawn(Shot(form, "3_before_clip"));
  form.Clipping_Plane_Z_1_BSE->Set_Value(form.Clipping_Plane_Z_1_BSE->MaxValue() / 3);
  EXPECT_EQ(form.Volume_Viewer_State.Clipping_Planes[5], form.Clipping_Plane_Z_1_BSE->MaxValue() / 3 - 1);
  const int after = drawn(Shot(form, "4_clipped"));
  EXPECT_LT(after, before);

  // Stereo with red-blue glasses: the picture has no green.
  Click(form.Stereo_Eye_Distance_BSE->Button());
  EXPECT_TRUE(form.Volume_Viewer_State.Stereo_Enabled);
  const QImage stereo = Shot(form, "5_stereo");
  int green = 0;
  for (int y = 0; y < stereo.height(); ++y)
    for (int x = 0; x < stereo.width(); ++x) green += qGreen(stereo.pixel(x, y)) != 0;
  EXPECT_EQ(green, 0);
  Click(form.Stereo_Eye_Distance_BSE->Button());

  // Dragging the sagittal line across the axial view moves the sagittal slice, its control and its plane.
  for (TOXT_Button_Slider_Edit* axis : axes) Click(axis->Button());
  ASSERT_EQ(form.Volume_Viewer_State.Slice_Visible, (std::array<bool, 3>{true, true, true}));
  TVolume_Viewer_Frame* frame = form.Volume_Viewer_Frame;
  TImage_Canvas* axial = frame->Small_Views[0];
  const TView_Crosshair cross = frame->Crosshair(0);
  const int y = std::min(cross.Horizontal.Position + 8, axial->height() - 1);
  QTest::mousePress(axial, Qt::LeftButton, {}, QPoint(cross.Vertical.Position - 2, y));
  const int x = axial->width() / 4;
  QTest::mouseMove(axial, QPoint(x, y));
  QTest::mouseRelease(axial, Qt::LeftButton, {}, QPoint(x, y));
  const int sagittal = std::clamp(int(std::nearbyint(40 - 1 - x / frame->View_Zoom)), 0, 39);
  EXPECT_EQ(form.Axis_Sagittal_BSE->Value(), sagittal + 1);
  EXPECT_EQ(form.Volume_Viewer_State.Slice_Position[2], sagittal);
  EXPECT_EQ(frame->Slice_Planes[2]->Position.x, form.DICOM_Data->Get_Scaled_Position(2, sagittal));
  EXPECT_EQ(frame->Crosshair(0).Vertical.Position,
            int(std::nearbyint(std::nearbyint(39 - sagittal) * form.DICOM_Data->Scale_X * frame->View_Zoom)));
  Shot(form, "5a_crosshair_drag");

  // The frame-rate display pauses while the application is inactive.
  Click(form.Tools_FPS_Visible_B);
  ASSERT_TRUE(form.Volume_Viewer_Frame->FPS_Timer_Active());
  form.Application_Deactivate();
  EXPECT_FALSE(form.Volume_Viewer_Frame->FPS_Timer_Active());
  form.Application_Activate();
  EXPECT_TRUE(form.Volume_Viewer_Frame->FPS_Timer_Active());
  Click(form.Tools_FPS_Visible_B);
  EXPECT_FALSE(form.Volume_Viewer_Frame->FPS_Timer_Active());

  // Turning the camera's up vector turns the picture.
  const QImage upright = Shot(form, "6_upright");
  form.Camera_Turn_Z_Axis_A->trigger();  // Ctrl+Z (the key itself is tested offscreen)
  EXPECT_EQ(form.Volume_Viewer_Frame->Volume_Camera->Up, (TVec3{0, 0, -1}));
  EXPECT_NE(Shot(form, "7_upside_down"), upright);
}

TEST_F(Main_Form_Volume_Controls, EachLevelWindowChangeReachesTheTransferFunctionAndThePicture) {
  TMain_Form& form = *main_form;
  TVolume_Viewer_Frame& frame = *form.Volume_Viewer_Frame;
  const T_DICOM_Data& d = *form.DICOM_Data;
  TOXT_Level_Window_Slider* slider = form.Level_Window_S;
  // The volume alone: the slice planes off.
  for (TOXT_Button_Slider_Edit* axis : {form.Axis_Axial_BSE, form.Axis_Coronal_BSE, form.Axis_Sagittal_BSE})
    Click(axis->Button());
  ASSERT_EQ(form.Volume_Viewer_State.Slice_Visible, (std::array<bool, 3>{false, false, false}));
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"lw_1_main_thumb",
       [&] {
         // A real drag of the main thumb to a third of the range.
         const TSlider_Rect r = slider->Main_Thumb_Rect();
         const QPoint start(r.Left + 3, r.Top + 5);
         const QPoint end(slider->Value_To_Pixel(d.Maximum_Value / 3) + 3, start.y());
         QTest::mousePress(slider, Qt::LeftButton, {}, start);
         QTest::mouseMove(slider, end);
         QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
       }},
      {"lw_2_window_edit", [&] { form.Level_Window_Window_E->Set_Value(slider->Window() / 2); }},
      {"lw_3_lookup_table",
       [&] {
         form.Level_Window_LUT_Kind_CB->setCurrentIndex(1);
         emit form.Level_Window_LUT_Kind_CB->activated(1);
       }},
      {"lw_4_inversion",
       [&] {
         form.Level_Window_Inversion_B->Set_Down(true);
         form.Level_Window_Invert_Color_A->trigger();
       }},
      {"lw_5_transparency", [&] { form.Transparency_S->Set_Left_Right_Value(d.Maximum_Value / 2, d.Maximum_Value); }},
      {"lw_6_preset", [&] { form.Level_Window_Reset_A->trigger(); }},
  };
  QImage before = Shot(form, "lw_0_start");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::array<uint32_t, 256> texels = frame.Color_Texels;
    step.act();
    const QImage after = Shot(form, step.name);
    const TVolume_Viewer_Settings& s = form.Volume_Viewer_State;
    EXPECT_EQ(frame.Color_Texels, Build_Transfer_Function(s.LUT_Kind, s.Level, s.Window, s.Color_Inversion,
                                                          s.Transparency_Left, s.Transparency_Right, Texel_Values(d),
                                                          s.MIP_Enabled));
    EXPECT_NE(frame.Color_Texels, texels);
    EXPECT_NE(after, before);
    before = after;
  }
}

}  // namespace

namespace {

// Closing the program while the camera rotates: the rotation stops with the frame, nothing runs on a
// destroyed scene.
TEST_F(Main_Form_Volume_Controls, ClosingWhileTheCameraRotatesIsClean) {
  TMain_Form& form = *main_form;
  Click(form.Resolution_Medium_B);
  form.Camera_Rotate_A->trigger();
  ASSERT_TRUE(form.Volume_Viewer_Frame->Rotation_GL_Cadencer->isActive());
  const TVec3 before = form.Volume_Viewer_Frame->Volume_Camera->Position;
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Volume_Viewer_Frame->Volume_Camera->Position != before; },
                              qrn::test::Wait_Limit_Ms));
  form.close();
  main_form.reset();
  QTest::qWait(100);  // timer events that would still be queued
}

// Closing the window while the textures are rebuilt at another resolution: the close waits for the
// rebuild, then happens.
TEST_F(Main_Form_Volume_Controls, ClosingDuringAResolutionChangeClosesAfterIt) {
  TMain_Form& form = *main_form;
  bool asked = false;
  QTimer::singleShot(0, &form, [&] {
    asked = true;
    form.close();
  });
  Click(form.Resolution_High_B);
  ASSERT_TRUE(asked);  // the close came while the rebuild let events run
  EXPECT_EQ(form.Volume_Viewer_State.Texture_Resolution, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, qrn::test::Wait_Limit_Ms));
}

// The quit key during the rebuild: the same as the window's close request.
TEST_F(Main_Form_Volume_Controls, QuitKeyDuringAResolutionChangeClosesAfterIt) {
  TMain_Form& form = *main_form;
  bool asked = false;
  QTimer::singleShot(0, &form, [&] {
    asked = true;
    form.File_Quit_A->trigger();    // Alt+X
    EXPECT_TRUE(form.isVisible());  // not under the running rebuild
  });
  Click(form.Resolution_High_B);
  ASSERT_TRUE(asked);
  EXPECT_EQ(form.Volume_Viewer_State.Texture_Resolution, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, qrn::test::Wait_Limit_Ms));
}

// A second resolution clicked while the first one's textures are built is dropped, and its button does
// not stay pressed: the buttons show the textures in use.
TEST_F(Main_Form_Volume_Controls, AResolutionClickedDuringARebuildIsNotShown) {
  TMain_Form& form = *main_form;
  ASSERT_TRUE(form.Resolution_Low_B->Down());
  bool clicked = false;
  QTimer::singleShot(0, &form, [&] {
    clicked = true;
    Click(form.Resolution_Low_B);
  });
  Click(form.Resolution_High_B);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(form.Volume_Viewer_State.Texture_Resolution, 2);
  EXPECT_EQ(form.DICOM_Data->Texture_Resolution, 2);
  EXPECT_TRUE(form.Resolution_High_B->Down());
  EXPECT_FALSE(form.Resolution_Low_B->Down());
}

// Every toggle and choice of the volume viewer changed while the textures are rebuilt at another
// resolution reaches the viewer after the rebuild: its state and the frame's settings follow the control,
// and so does the picture (the maximum intensity projection clicked during the rebuild draws as one
// clicked off and on again afterwards).
TEST_F(Main_Form_Volume_Controls, ControlsChangedDuringARebuildReachTheViewerAfterIt) {
  TMain_Form& form = *main_form;
  TVolume_Viewer_Frame& frame = *form.Volume_Viewer_Frame;
  using TSettings = TVolume_Viewer_Settings;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::function<bool(const TSettings&)> holds;
  };
  const int32_t max = form.DICOM_Data->Maximum_Value;
  const Step steps[] = {
      {"maximum intensity projection", [&] { Click(form.Tools_Volume_MIP_B); },
       [](const TSettings& s) { return s.MIP_Enabled; }},
      {"lighting", [&] { Click(form.Lighting_Enable_B); }, [](const TSettings& s) { return s.Lighting_Enabled; }},
      {"stereo", [&] { Click(form.Stereo_Eye_Distance_BSE->Button()); },
       [](const TSettings& s) { return s.Stereo_Enabled; }},
      {"anaglyph kind", [&] { Click(form.Stereo_Green_Red_B); }, [](const TSettings& s) { return s.Stereo_Kind == 3; }},
      {"axial slice plane", [&] { Click(form.Axis_Axial_BSE->Button()); },
       [](const TSettings& s) { return !s.Slice_Visible[0]; }},
      {"slice transparency", [&] { Click(form.Axis_Transparency_BSE->Button()); },
       [](const TSettings& s) { return !s.Slice_Transparency_Enabled; }},
      {"colour table",
       [&] {
         form.Level_Window_LUT_Kind_CB->setCurrentIndex(2);
         emit form.Level_Window_LUT_Kind_CB->activated(2);
       },
       [](const TSettings& s) { return s.LUT_Kind == 2; }},
      {"inversion", [&] { Click(form.Level_Window_Inversion_B); },
       [](const TSettings& s) { return s.Color_Inversion; }},
      {"frame boxes", [&] { Click(form.Tools_Frame_Visible_B); }, [](const TSettings& s) { return s.Frame_Visible; }},
      {"opacity range", [&] { form.Transparency_S->Set_Left_Right_Value(max / 4, max / 2); },
       [max](const TSettings& s) { return s.Transparency_Left == max / 4 && s.Transparency_Right == max / 2; }},
  };
  TOXT_Speed_Button* resolutions[3] = {form.Resolution_Low_B, form.Resolution_Medium_B, form.Resolution_High_B};
  int32_t resolution = 2;  // the first rebuild at the high resolution, then medium and low in turn
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    bool changed = false;
    QTimer::singleShot(0, &form, [&] {
      changed = true;
      step.act();
    });
    Click(resolutions[resolution]);
    ASSERT_TRUE(changed);  // while the rebuild let events run
    ASSERT_EQ(form.Volume_Viewer_State.Texture_Resolution, resolution);
    ASSERT_TRUE(step.holds(form.Volume_Controls_Settings()));  // the control shows the change
    EXPECT_TRUE(step.holds(form.Volume_Viewer_State));
    EXPECT_TRUE(step.holds(frame.Settings()));
    EXPECT_EQ(frame.Settings(), form.Volume_Viewer_State);
    resolution = resolution == 1 ? 0 : 1;
  }
  EXPECT_TRUE(form.Stereo_Tools_P->isEnabled());
  // The picture: the last state drawn, then MIP clicked off and on again. The opacity range started an
  // interaction, drawn at the rotating quality without lighting until its timer ends; both pictures are
  // taken at rest, whatever the time the clicks take.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.Interaction_Timer_Active(); }, qrn::test::Wait_Limit_Ms));
  const QImage after_rebuild = Shot(form, "rebuild_0_after");
  Click(form.Tools_Volume_MIP_B);
  Click(form.Tools_Volume_MIP_B);
  ASSERT_FALSE(frame.Interaction_Timer_Active());
  EXPECT_EQ(Shot(form, "rebuild_1_reclicked"), after_rebuild);
}

}  // namespace
