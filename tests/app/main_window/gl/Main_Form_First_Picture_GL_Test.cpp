// The volume viewer's first picture of a CT stored with an intercept: without touching a control the
// head shows through the air, and the small views show the middle slices through it.

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "scene/Scene_Model.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

int Grey(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }
int Grey32(TColor32 c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; }

TEST(Main_Form_First_Picture, TheHeadShowsInTheFirstVolumePicture) {
  TScratch_Folder scratch{"qrn_first_picture"};
  scratch.Use_As_Xdg_Homes();
  TScripted_Message_Sink sink;
  sink.default_result = mrNo;
  Set_Message_Sink(&sink);
  const std::string dir = scratch / "head";
  const std::string cmd =
      std::string("/usr/bin/python3 ") + QRN_SOURCE_DIR + "/tests/app/fixtures/make_ct_head.py '" + dir + "' 48 32";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  // Settings of an earlier run with another study: the start values of level, window and ramp.
  fs::create_directories(scratch.Path() / "config" / "qrn");
  std::ofstream(scratch / "config/qrn/qrn.ini")
      << "[TMain_Form]\nFiles_ID=" << (scratch / "other.dcm")
      << "\nVolume_Viewer_Level_ID=128\nVolume_Viewer_Window_ID=256\n"
         "Volume_Viewer_Transparency_Minimum_ID=0\nVolume_Viewer_Transparency_Maximum_ID=128\n"
         "Volume_Viewer_Splitter_0_ID=150\n";
  {
    TMain_Form form(files, "/opt/qrn/qrn");
    form.resize(1000, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
    ASSERT_TRUE(form.Data_Loaded);
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(1).center());
    ASSERT_EQ(form.Active_Viewer, 1);
    TVolume_Viewer_Frame* frame = form.Volume_Viewer_Frame;
    ASSERT_TRUE(frame->Volume_GL_Scene_Viewer);
    QApplication::processEvents();
    const QImage img = frame->Volume_GL_Scene_Viewer->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(frame->Check_Render_Ready());
    // The skull (1000 HU) shows white under the brain window; air lies below the opacity ramp.
    int bright = 0, brightest = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int g = Grey(img.pixel(x, y));
        brightest = std::max(brightest, g);
        bright += g > 180;
      }
    EXPECT_GT(brightest, 200);
    EXPECT_GT(bright, 200);
    // Just inside the box edge nearest the camera the ray meets only air, up to the middle axial plane,
    // which shows air there black (on the box's faces, the slices of a stored view, air was grey).
    const T_DICOM_Data& d = *form.DICOM_Data;
    const TScene_Viewer* v = frame->Volume_GL_Scene_Viewer;
    const TVec3 near_edge{0.96 * d.Display_Dimension_X, 0.96 * d.Display_Dimension_Y, 0.6 * d.Display_Dimension_Z};
    const TVec3 ndc = (v->Projection_Matrix() * v->View_Matrix()).Transform_Point(near_edge);
    const QPoint at(int((ndc.x + 1) / 2 * v->width()), int((1 - ndc.y) / 2 * v->height()));
    ASSERT_TRUE(img.rect().contains(at));
    EXPECT_EQ(img.pixel(at) & 0xFFFFFF, 0u) << at.x() << "," << at.y();
    // With the slice planes off the air is clear: the background shows there.
    for (int32_t k = 0; k < 3; ++k) form.Volume_Viewer_Properties.Set_Slice_Visible(k, false);
    const QImage volume = frame->Volume_GL_Scene_Viewer->grabFramebuffer();
    EXPECT_EQ(volume.pixel(at), qRgb(0, 0, 0x20)) << at.x() << "," << at.y();
    // The small views' panel has its stored height, nothing beside them.
    EXPECT_EQ(frame->Small_View_Panel->height(), 150);
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("Histogram_P"))->width(), 0);
    // Each small view shows brain (40 HU, the window's middle) at its centre and air at its corner.
    for (size_t k = 0; k < 3; ++k) {
      const TBitmap32& b = frame->Small_Views[k]->Bitmap();
      ASSERT_GT(b.Width(), 2);
      ASSERT_GT(b.Height(), 2);
      const int centre = Grey32(b.Pixel(b.Width() / 2, b.Height() / 2));
      EXPECT_GT(centre, 100) << k;
      EXPECT_LT(centre, 160) << k;
      EXPECT_LT(Grey32(b.Pixel(0, 0)), 10) << k;
    }
    form.close();
    QApplication::processEvents();
  }
  Set_Message_Sink(nullptr);
}

}  // namespace
