// The main window on a real OpenGL context: a loaded volume gets its textures and the volume tab.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// A DICOM volume written by the study's fixture script.
std::string Make_Volume(const TScratch_Folder& scratch) {
  const std::string file = scratch / "vol.dcm";
  // The file name is single-quoted for the shell. The C++ literal holds two backslashes, which the
  // unquoted shell word reduces to one, so the script receives spacing=1\1.
  const std::string cmd = std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_dicom.py '" +
                          file + "' rows=24 cols=20 frames=16 spacing=1\\\\1 spacing_between=1";
  // EXPECT rather than ASSERT: a failing script is reported, but the path is still returned and
  // the test carries on.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return file;
}

// The texture folder is forced under a plain file, so the texture files cannot be written. The
// study must still load, exactly one message must name the failure, and the volume tab must stay
// refused.
TEST(Main_Form_Volume_Tab, UnwritableTextureFilesAreReportedAndTheStudyStaysIn2D) {
  TScratch_Folder scratch{"qrn_volume_tab"};
  // Use_As_Xdg_Homes points the cache and config homes into the scratch folder, which is where the
  // texture folder lands later.
  scratch.Use_As_Xdg_Homes();
  TScripted_Message_Sink sink;
  // Any question without a scripted answer gets No.
  sink.default_result = mrNo;
  Set_Message_Sink(&sink);
  const std::string file = Make_Volume(scratch);
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
    // With "plain" a regular file, "plain/textures" has a non-directory as its parent, so every
    // write below it fails.
    std::ofstream(scratch / "plain") << "x";
    form.DICOM_Data->Texture_Folder = scratch / "plain/textures";
    form.Open_Files({file});
    ASSERT_TRUE(form.Data_Loaded);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].text.find("could not be written"), std::string::npos);
    // Tab 1 is the volume tab. Without textures the click is refused, so the tab index and
    // Active_Viewer both stay 0.
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
    EXPECT_EQ(form.Active_Viewer, 0);
    form.close();
  }
  // The sink is cleared only after the form's block ends, so anything the form reports while being
  // destroyed still reaches it.
  Set_Message_Sink(nullptr);
}

TEST(Main_Form_Volume_Tab, VolumeTabShowsTheRenderedVolumeAndShutDownRemovesTheTextureFiles) {
  TScratch_Folder scratch{"qrn_volume_tab"};
  scratch.Use_As_Xdg_Homes();
  TScripted_Message_Sink sink;
  sink.default_result = mrNo;
  Set_Message_Sink(&sink);
  const std::string file = Make_Volume(scratch);
  std::string folder;
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
    // The image viewer first: the volume tab is refused without data.
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);

    form.Open_Files({file});
    ASSERT_TRUE(form.Data_Loaded);
    ASSERT_TRUE(form.DICOM_Data->Is_Volume);
    EXPECT_TRUE(form.DICOM_Data->Textures_Available);
    // The folder is copied out because the form, and with it DICOM_Data, is gone when the folder
    // is checked after the block.
    folder = form.DICOM_Data->Texture_Folder;
    EXPECT_EQ(fs::path(folder).parent_path(), scratch.Path() / "cache" / "qrn");
    // Both textures are sized for a 128-cube grid whatever the 24 x 20 x 16 source. Texture 1
    // takes one byte per voxel (2,097,152 bytes) and texture 0 four (8,388,608 bytes).
    EXPECT_EQ(fs::file_size(form.DICOM_Data->Texture_File_Name(1)), 128u * 128 * 128);
    EXPECT_EQ(fs::file_size(form.DICOM_Data->Texture_File_Name(0)), 128u * 128 * 128 * 4);

    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    EXPECT_EQ(form.Viewer_TC->TabIndex(), 1);
    EXPECT_EQ(form.Active_Viewer, 1);
    TVolume_Viewer_Frame* frame = form.Volume_Viewer_Frame;
    ASSERT_TRUE(frame->isVisible());
    ASSERT_TRUE(frame->Volume_GL_Scene_Viewer);
    const QImage img = frame->Volume_GL_Scene_Viewer->grabFramebuffer();
    EXPECT_TRUE(frame->Check_Render_Ready());
    EXPECT_FALSE(frame->Hud_Visible);
    // The window passes a wheel turn over the 3D view on to the frame.
    {
      const double scale = frame->Volume_Camera->Scene_Scale;
      QWidget* view = frame->Volume_GL_Scene_Viewer;
      // A delta of 120 is one wheel notch, which must lower Scene_Scale by exactly 0.024.
      QWheelEvent e(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &e);
      EXPECT_NEAR(frame->Volume_Camera->Scene_Scale, scale - 0.024, 1e-12);
    }
    // Something of the volume shows over the background.
    int drawn = 0;
    // This counts pixels that differ from the background colour qRgb(0, 0, 0x20).
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) drawn += img.pixel(x, y) != qRgb(0, 0, 0x20);
    EXPECT_GT(drawn, 100);
    form.close();
    // Processing the events that closing queued lets shutdown run before the scope ends and the
    // folder is checked.
    QApplication::processEvents();
  }
  EXPECT_FALSE(fs::exists(folder));
  Set_Message_Sink(nullptr);
}

}  // namespace
