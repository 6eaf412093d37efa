// The image selection window offscreen: thumbnail sizes and panel rows as painted, the caption, the
// selection by mouse, OK, Cancel and double-click on the image viewer's active cell, and a 2000-slice
// series that opens without a widget per slice.

#include "app/image_selection/Image_Selection_Form_Unit.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "base/Ini_File_Unit.h"
#include "components/OXT_Page_Control_Unit.h"
#include "platform/System_Colors.h"
#include "support/Scratch_Folder.h"
#include "tests/app/image_viewer/widget/Image_Viewer_Test_Host.h"

using namespace qrn;
using qrn::test::TTest_Host;

namespace {

int32_t Gradient(int x, int y, int z) { return 40 * x + 25 * y + 300 * z + 10; }

// An image viewer on a synthetic study with preview grids, and the selection window over it.
struct Selection_Fixture {
  TScratch_Folder scratch{"qrn_selection"};  // the window keeps its placement in the per-user folders
  TTest_Host host;
  std::unique_ptr<TImage_Viewer_Frame> frame;
  std::unique_ptr<TImage_Selection_Form> form;

  Selection_Fixture(int x, int y, int z, int32_t (*value)(int, int, int) = Gradient) {
    scratch.Use_As_Xdg_Homes();
    host.Make_Volume(x, y, z, 16, false, value);
    host.Slider_Level = 3000;
    host.Slider_Window = 6000;
    frame = std::make_unique<TImage_Viewer_Frame>();
    host.Attach(*frame);
    host.Synthetic.Calculate_Minimum_Maximum();
    host.Synthetic.Calculate_Preview_Planes();
    frame->resize(400, 400);
    frame->show();
    QApplication::processEvents();
    frame->Init_Cells();
    QApplication::processEvents();
  }
  void Open() {
    form = std::make_unique<TImage_Selection_Form>(nullptr, host.Study, &host, frame.get(), nullptr);
    form->show();
    QApplication::processEvents();
  }
  TThumbnail_Box* Box() const { return form->Current_Box(); }
  // A viewport point inside thumbnail `index` (scrolled into view first).
  QPoint Point_Of(int32_t index) {
    TThumbnail_Box* box = Box();
    const TPanel_Rect p = box->Layout.Panel(index);
    box->Set_Scroll(std::max(0, p.Top - 10));
    QApplication::processEvents();
    return QPoint(p.Left + box->Size.Image_Left + 5, p.Top - box->Scroll() + box->Size.Image_Top + 5);
  }
  void Click(int32_t index) { QTest::mouseClick(Box()->viewport(), Qt::LeftButton, {}, Point_Of(index)); }
  void Show_Page(int page) {
    TOXT_Page_Control* pc = form->Image_Selection_PC;
    QTest::mouseClick(pc, Qt::LeftButton, {}, pc->Tab_Rect(page).center());
    QApplication::processEvents();
  }
  QImage Shown() { return Box()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

TEST(Image_Selection_Form, OpensOnTheActiveCellsPageAndNamesTheSelection) {
  Selection_Fixture f(20, 16, 12);
  f.frame->Set_Slice_Kind(1);
  f.frame->Set_Position(4);
  f.Open();
  EXPECT_EQ(f.form->Slice_Kind, 1);
  EXPECT_EQ(f.form->Image_Selection_PC->ActivePage(), f.form->Coronal_TS);
  EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Selected Image : Coronal - 5"));
  EXPECT_TRUE(f.form->Thumbnails_Built[1]);
  EXPECT_FALSE(f.form->Thumbnails_Built[0]);  // a page is built when it is first shown

  f.Click(9);
  EXPECT_EQ(f.form->Selected_Index, 9);
  EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Selected Image : Coronal - 10"));
  // The frame lies around panel 9, in the frame colour.
  TThumbnail_Box* box = f.Box();
  ASSERT_TRUE(box->Frame_Visible);
  const TPanel_Rect p = box->Layout.Panel(9);
  EXPECT_EQ(box->Frame, (TPanel_Rect{p.Left - 2, p.Top - 2, p.Width + 4, p.Height + 4}));
  const QImage shown = f.Shown();
  EXPECT_EQ(QColor(shown.pixel(p.Left - 1, p.Top - box->Scroll() + 20)), QColor(0xFF, 0xFF, 0x20));
  EXPECT_EQ(QColor(shown.pixel(p.Left + 20, p.Top - box->Scroll() - 2)), QColor(0xFF, 0xFF, 0x20));

  // A right click selects too.
  QTest::mouseClick(box->viewport(), Qt::RightButton, {}, f.Point_Of(3));
  EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Selected Image : Coronal - 4"));
}

TEST(Image_Selection_Form, CancelLeavesTheViewerOkAppliesThePagesSlice) {
  // 6 axial slices, 24 coronal: the coronal slice 16 lies past the axial count.
  Selection_Fixture f(30, 24, 6);
  f.frame->Set_Position(2);
  const TImage_View before = f.frame->View();
  f.Open();
  f.Show_Page(1);
  EXPECT_EQ(f.form->Slice_Kind, 1);
  EXPECT_EQ(f.form->Selected_Index, 2);  // the selection carries over to the page
  f.Click(15);
  QTest::mouseClick(f.form->Cancel_B, Qt::LeftButton);
  EXPECT_EQ(f.form->result(), QDialog::Rejected);
  EXPECT_EQ(f.frame->View(), before);

  f.Open();
  EXPECT_EQ(f.form->Slice_Kind, 0);
  f.Show_Page(1);
  f.Click(15);
  QTest::mouseClick(f.form->OK_B, Qt::LeftButton);
  EXPECT_EQ(f.form->result(), QDialog::Accepted);
  EXPECT_EQ(f.frame->Slice_Kind(), 1);
  EXPECT_EQ(f.frame->Position(), 15);

  // OK without a click applies the slice that was active on opening; a double-click applies and closes.
  f.Open();
  EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Selected Image : Coronal - 16"));
  QTest::keyClick(f.form.get(), Qt::Key_Return);
  EXPECT_EQ(f.form->result(), QDialog::Accepted);
  EXPECT_EQ(f.frame->Position(), 15);
  f.Open();
  f.Show_Page(2);
  QTest::mouseDClick(f.Box()->viewport(), Qt::LeftButton, {}, f.Point_Of(7));
  EXPECT_EQ(f.form->result(), QDialog::Accepted);
  EXPECT_FALSE(f.form->isVisible());
  EXPECT_EQ(f.frame->Slice_Kind(), 2);
  EXPECT_EQ(f.frame->Position(), 7);
}

TEST(Image_Selection_Form, PanelsInRowsOfTheClientWidthAndPaintedPreviews) {
  Selection_Fixture f(24, 24, 20);
  f.Open();
  TThumbnail_Box* box = f.Box();
  // Widen the window until the scroll box's client (beside its scroll bar) is 300 pixels wide.
  f.form->resize(f.form->width() + 300 - box->viewport()->width(), 300);
  QApplication::processEvents();
  f.form->Resize_TimerTimer();
  ASSERT_EQ(box->viewport()->width(), 300);
  ASSERT_TRUE(box->verticalScrollBar()->isVisible());
  const int xs[] = {3, 74, 145, 216};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(box->Layout.Panel(i), (TPanel_Rect{xs[i], 3, 68, 68})) << i;
  EXPECT_EQ(box->Layout.Panel(4), (TPanel_Rect{3, 74, 68, 68}));

  // What is painted: the bevel, and the preview through the level/window of the moment.
  box->Set_Scroll(0);
  const QImage shown = f.Shown();
  EXPECT_EQ(QColor(shown.pixel(74, 3)), To_QColor(clBtnShadow));  // outer bevel lowered: shadow at top left
  EXPECT_EQ(QColor(shown.pixel(74 + 67, 3 + 67)), To_QColor(clBtnHighlight));
  TColor_LUT lut{};
  Build_Color_LUT(lut, f.frame->LUT_Kind(), f.host.Study->Get_Pixel_Type(), 3000, 6000, false, false);
  TBitmap32 preview;
  f.host.Study->Get_Preview_Bitmap(0, 5, preview, lut);
  const TPanel_Rect p = box->Layout.Panel(5);
  int same = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      same += QColor(shown.pixel(p.Left + 2 + x, p.Top + 2 + y)).rgb() == (preview.Pixel(x, y) | 0xFF000000);
  EXPECT_EQ(same, 64 * 64);
  // The thumbnails keep the mapping they were built with.
  f.host.Slider_Level = 100;
  box->viewport()->update();
  EXPECT_EQ(f.Shown(), shown);
}

TEST(Image_Selection_Form, ThumbnailsByAspect) {
  // 40 x 20 voxels of equal spacing: axial aspect 2.0; sagittal 20 x 10: aspect 2.0 as well, coronal 4.0.
  Selection_Fixture f(40, 20, 10);
  ASSERT_DOUBLE_EQ(f.host.Study->Aspect_XY, 2.0);
  f.Open();
  TThumbnail_Box* box = f.Box();
  EXPECT_EQ(box->Size.Image_Width, 64);
  EXPECT_EQ(box->Size.Image_Height, 32);
  const QImage shown = f.Shown();
  const QColor panel = To_QColor(clBtnShadow);
  // Column 30 of panel 0: panel colour above and below the image, the image from row 3 + 18 to 3 + 49.
  EXPECT_EQ(QColor(shown.pixel(3 + 30, 3 + 17)), panel);
  EXPECT_NE(QColor(shown.pixel(3 + 30, 3 + 18)), panel);
  EXPECT_NE(QColor(shown.pixel(3 + 30, 3 + 49)), panel);
  EXPECT_EQ(QColor(shown.pixel(3 + 30, 3 + 50)), panel);
  // Clicks on the panel beside the image select nothing.
  const int32_t selected = f.form->Selected_Index;
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(3 + 30, 3 + 10));
  EXPECT_EQ(f.form->Selected_Index, selected);
  EXPECT_EQ(box->Thumbnail_At(QPoint(3 + 30, 3 + 10)), -1);

  // The other way round: 20 x 40 gives 0.5, an image of 32 x 64 centred horizontally.
  Selection_Fixture g(20, 40, 10);
  g.Open();
  EXPECT_EQ(g.Box()->Size.Image_Width, 32);
  EXPECT_EQ(g.Box()->Size.Image_Left, 18);
  EXPECT_EQ(g.Box()->Size.Image_Top, 2);
}

TEST(Image_Selection_Form, TwoThousandSlicesWithoutAWidgetPerSlice) {
  Selection_Fixture f(8, 8, 2000, [](int x, int y, int z) { return z + x + y; });
  const int widgets_before = int(QApplication::allWidgets().size());
  f.Open();
  const int widgets_of_form = int(QApplication::allWidgets().size()) - widgets_before;
  EXPECT_LT(widgets_of_form, 60);
  TThumbnail_Box* box = f.Box();
  EXPECT_EQ(box->Layout.Count(), 2000);
  // Scroll from top to bottom a page at a time: the painted thumbnails stay few.
  QScrollBar* bar = box->verticalScrollBar();
  size_t most = 0;
  for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
    bar->setValue(v);
    box->viewport()->repaint();
    most = std::max(most, box->Cached());
  }
  EXPECT_LE(most, TThumbnail_Box::Cache_Limit + 100);
  // The last slice is reachable and selectable.
  f.Click(1999);
  EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Selected Image : Axial - 2000"));
}

TEST(Image_Selection_Form, PagesDoNotChangeWithoutAVolume) {
  Selection_Fixture f(20, 16, 12);
  f.Open();
  f.host.Synthetic.Is_Volume = false;
  f.Show_Page(2);
  EXPECT_EQ(f.form->Slice_Kind, 0);
  EXPECT_EQ(f.form->Image_Selection_PC->ActivePage(), f.form->Axial_TS);
}

TEST(Image_Selection_Form, PlacementIsKeptInItsSectionOfTheIniFile) {
  Selection_Fixture f(20, 16, 12);
  f.Open();
  f.form->setGeometry(40, 50, 420, 380);
  QApplication::processEvents();
  QTest::mouseClick(f.form->Cancel_B, Qt::LeftButton);
  TIni_File ini(f.scratch / "config/qrn/qrn.ini");
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.Read_String("TImage_Selection_Form", "NormPos", ""), "40,50,460,430");
  f.form.reset();
  f.Open();
  EXPECT_EQ(f.form->size(), QSize(420, 380));
  // The layout follows the restored size.
  EXPECT_EQ(f.Box()->Layout.Columns(), (f.Box()->viewport()->width() - 68 - 2 - 3) / 71 + 1);
}
