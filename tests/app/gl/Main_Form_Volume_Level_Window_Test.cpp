// The level/window group on a real OpenGL context: each change reaches the volume viewer's transfer
// function as uploaded and the rendered picture. With QRN_SHOT_DIR set, each step's picture is saved there.

#include <QComboBox>
#include <QTest>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "app/File_Interface_Unit.h"
#include "app/Main_Form_Unit.h"
#include "app/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

// Calls processEvents first so the viewer has repainted after the last change before its
// framebuffer is grabbed; the picture is saved only when QRN_SHOT_DIR is set, as lw_<name>.png in
// that folder.
QImage Shot(TMain_Form& form, const std::string& name) {
  QApplication::processEvents();
  const QImage img = form.Volume_Viewer_Frame->Volume_GL_Scene_Viewer->grabFramebuffer();
  if (const char* dir = std::getenv("QRN_SHOT_DIR")) img.save(QString::fromLocal8Bit(dir) + "/lw_" + name.c_str() + ".png");
  return img;
}

TEST(Main_Form_Volume_Level_Window, EachChangeReachesTheTransferFunctionAndThePicture) {
  TScratch_Folder scratch{"qrn_volume_level_window_gl"};
  scratch.Use_As_Xdg_Homes();
  TScripted_Message_Sink sink;
  // The sink answers No to any question the form asks, so no dialog waits for a user during the
  // test.
  sink.default_result = mrNo;
  Set_Message_Sink(&sink);
  const std::string file = scratch / "vol.dcm";
  // The file name is single-quoted for the shell, and the shell turns the doubled backslash into
  // one, so the script gets spacing=1\1: a 48 x 40 x 32 volume of 1 mm voxels.
  const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" +
                          file + "' rows=48 cols=40 frames=32 spacing=1\\\\1 spacing_between=1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  {
    // The form lives in its own block so that it is destroyed before the message sink is cleared
    // below.
    TMain_Form form({}, "/opt/qrn/qrn");
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, 5000));
    form.Open_Files({file});
    ASSERT_TRUE(form.Data_Loaded);
    // Tab 1 is the volume viewer; the click must make it active, or the frame below has no scene
    // viewer.
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    ASSERT_EQ(form.Active_Viewer, 1);
    TVolume_Viewer_Frame& frame = *form.Volume_Viewer_Frame;
    ASSERT_TRUE(frame.Volume_GL_Scene_Viewer);
    const T_DICOM_Data& d = *form.DICOM_Data;

    struct Step {
      const char* name;
      std::function<void()> act;
    };
    TOXT_Level_Window_Slider* slider = form.Level_Window_S;
    const Step steps[] = {
        {"main_thumb",
         [&] {
           // A real drag of the main thumb to a third of the range.
           const TSlider_Rect r = slider->Main_Thumb_Rect();
           const QPoint start(r.Left + 3, r.Top + 5);
           // The end keeps the start's offset of 3 pixels into the thumb, so the thumb's left edge
           // lands at a third of the maximum.
           const QPoint end(slider->Value_To_Pixel(d.Maximum_Value / 3) + 3, start.y());
           QTest::mousePress(slider, Qt::LeftButton, {}, start);
           QTest::mouseMove(slider, end);
           QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
         }},
        {"window_edit", [&] { form.Level_Window_Window_E->Set_Value(form.Level_Window_S->Window() / 2); }},
        {"lookup_table",
         [&] {
           form.Level_Window_LUT_Kind_CB->setCurrentIndex(1);
           // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
           // choice would.
           emit form.Level_Window_LUT_Kind_CB->activated(1);
         }},
        {"inversion",
         [&] {
           form.Level_Window_Inversion_B->Set_Down(true);
           form.Level_Window_Invert_Color_A->trigger();
         }},
        {"transparency", [&] { form.Transparency_S->Set_Left_Right_Value(d.Maximum_Value / 2, d.Maximum_Value); }},
        {"preset", [&] { form.Level_Window_Reset_A->trigger(); }},
    };
    QImage before = Shot(form, "0_start");
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      // A copy of the texels before the step, so the step can be shown to have changed them.
      const std::array<uint32_t, 256> texels = frame.Color_Texels;
      step.act();
      const QImage after = Shot(form, step.name);
      const TVolume_Viewer_Settings& s = form.Volume_Viewer_State;
      EXPECT_EQ(frame.Color_Texels,
                Build_Transfer_Function(s.LUT_Kind, s.Level, s.Window, s.Color_Inversion, s.Transparency_Left,
                                        s.Transparency_Right, d.Minimum_Value, d.Maximum_Value));
      // Each step must change the texels and the picture from the step before, so every step has
      // to alter what the previous one left.
      EXPECT_NE(frame.Color_Texels, texels);
      EXPECT_NE(after, before);
      before = after;
    }
    form.close();
    // Lets the events queued by the close run while the form still exists.
    QApplication::processEvents();
  }
  Set_Message_Sink(nullptr);
}

}  // namespace
