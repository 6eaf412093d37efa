// The image viewer frame on a synthetic study: layouts, active cell, rendering to the pixel, zoom and
// fit, grid, rotate and flip, and the mouse (read-out, level/window, paging, wheel, measuring).

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "platform/System_Colors.h"
#include "tests/app/image_viewer/widget/Image_Viewer_Test_Host.h"

using namespace qrn;
using qrn::test::TTest_Host;

namespace {

int32_t Gradient(int x, int y, int z) { return 40 * x + 25 * y + 300 * z + 10; }

struct Frame_Fixture {
  TTest_Host host;
  std::unique_ptr<TImage_Viewer_Frame> frame;

  explicit Frame_Fixture(int x = 12, int y = 9, int z = 7, int32_t (*value)(int, int, int) = Gradient) {
    host.Make_Volume(x, y, z, 16, false, value);
    frame = std::make_unique<TImage_Viewer_Frame>();
    host.Attach(*frame);
    frame->resize(600, 600);
    frame->show();
    QApplication::processEvents();
    frame->Init_Cells();
    QApplication::processEvents();
  }
  TImage_Viewer_Cell& Active() { return frame->Cells[size_t(frame->Get_Active_Cell())]; }
  TImage_Canvas* Image() { return frame->Get_Active_Image(); }
  // What the active image shows on screen.
  QImage Shown() { return Image()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QPoint Global(QPoint p) { return Image()->mapToGlobal(p); }
};

TColor_LUT Lut_Of(const TImage_Viewer_Cell& c, const TTest_Host& h) {
  TColor_LUT lut{};
  Build_Color_LUT(lut, c.View.LUT_Kind, h.Study->Get_Pixel_Type(), c.View.Level, c.View.Window, c.View.Inverted,
                  h.Study->Signed_Data);
  return lut;
}

}  // namespace

TEST(Image_Viewer_Frame, LayoutKindThreeShowsTwoByTwoAndMovesTheActiveCell) {
  Frame_Fixture f;
  f.frame->Set_Layout_Kind(6);
  f.frame->Set_Active_Cell(2);
  f.frame->Set_Layout_Kind(3);
  QApplication::processEvents();
  std::vector<int> shown;
  for (int i = 0; i < 16; ++i)
    if (!f.frame->Cells[size_t(i)].Panel->isHidden()) shown.push_back(i);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 4, 5}));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 0);
  auto at = [&](int i) { return f.frame->Cells[size_t(i)].Panel->mapTo(f.frame.get(), QPoint(0, 0)); };
  EXPECT_LT(at(0).x(), at(1).x());
  EXPECT_EQ(at(0).y(), at(1).y());
  EXPECT_EQ(at(0).x(), at(4).x());
  EXPECT_LT(at(0).y(), at(4).y());
  // Cells share the room equally.
  EXPECT_NEAR(f.frame->Cells[0].Panel->width(), f.frame->Cells[1].Panel->width(), 1);
  EXPECT_NEAR(f.frame->Cells[0].Panel->height(), f.frame->Cells[4].Panel->height(), 1);
  EXPECT_GT(f.frame->Cells[0].Panel->width(), 250);
  // Kind 1 again: one cell over the whole frame; cell 0 stays active.
  f.frame->Set_Layout_Kind(1);
  QApplication::processEvents();
  EXPECT_TRUE(f.frame->Cells[1].Panel->isHidden());
  EXPECT_GT(f.frame->Cells[0].Panel->width(), 550);
  EXPECT_EQ(f.frame->Layout_Kind(), 1);
  f.frame->Set_Layout_Kind(9);  // no such kind
  EXPECT_EQ(f.frame->Layout_Kind(), 1);
}

TEST(Image_Viewer_Frame, InitCellsShowsTheMiddleSliceFitted) {
  Frame_Fixture f;
  EXPECT_EQ(f.frame->Get_Active_Cell(), 0);
  EXPECT_EQ(f.frame->Position(), 3);  // 7 axial slices
  EXPECT_EQ(f.frame->Slice_Kind(), 0);
  EXPECT_EQ(f.frame->Grid_Color, 0x800000FFu);
  EXPECT_GE(f.host.Index_Shows, 1);
  EXPECT_EQ(f.Image()->size(), f.Active().Scroll_Box->viewport()->size());
  // Fitted, the zoom is the bound side's percentage: the image's width over 12 columns when the 12 x 9
  // slice meets the sides first, else its height over 9 rows.
  const int w = f.Image()->width(), h = f.Image()->height();
  ASSERT_GT(w, 100);
  EXPECT_DOUBLE_EQ(f.frame->Zoom_Factor(), w * 9 <= h * 12 ? w * 100.0 / 12 : h * 100.0 / 9);
  // The cells start from the study's own window, never the slider's (which may hold another viewer's):
  // its value range as the window's edges, or its first stored window.
  f.host.Set_Level_Window_Level(90);
  f.host.Set_Level_Window_Window(33);
  T_DICOM_Data& d = f.host.Synthetic;
  d.Minimum_Value = 10;
  d.Maximum_Value = 2450;
  f.frame->Init_Cells();
  EXPECT_EQ(f.frame->Level(), 1230);
  EXPECT_EQ(f.frame->Window(), 2441);
  d.Level_Presets[0] = 700;
  d.Window_Presets[0] = 300;
  f.frame->Init_Cells();
  EXPECT_EQ(f.frame->Level(), 700);
  EXPECT_EQ(f.frame->Window(), 300);
  // Without an active cell the properties answer their defaults; no data: the image collapses.
  TImage_Viewer_Frame bare;
  EXPECT_EQ(bare.Get_Active_Cell(), 0);  // the first layout makes cell 0 active
  TTest_Host empty;
  empty.Attach(bare);
  bare.Init_Cells();
  EXPECT_EQ(bare.Position(), -1);
  bare.Render_Active_Cell();
  EXPECT_EQ(bare.Get_Active_Image()->size(), QSize(0, 0));
}

TEST(Image_Viewer_Frame, DefaultsWithoutActiveCell) {
  TImage_Viewer_Frame frame;
  frame.Set_Layout_Kind(0);
  frame.Active_Cell = -1;
  EXPECT_EQ(frame.Slice_Kind(), 4);
  EXPECT_EQ(frame.Position(), -1);
  EXPECT_EQ(frame.Zoom_Factor(), -1.0);
  EXPECT_FALSE(frame.Interpolated_Enabled());
  EXPECT_FALSE(frame.Grid_Enabled());
  EXPECT_EQ(frame.Level(), -1);
  EXPECT_EQ(frame.Window(), -1);
  EXPECT_EQ(frame.LUT_Kind(), 3);
  EXPECT_FALSE(frame.Inverted_Color());
  EXPECT_EQ(frame.Get_Active_Image(), nullptr);
  frame.Set_Position(3);  // nothing to write to
  frame.Render_Active_Cell();
}

TEST(Image_Viewer_Frame, EmptyCellTakesOverThePreviousSettings) {
  Frame_Fixture f;
  f.frame->Set_Layout_Kind(2);
  f.frame->Begin_Update();
  f.frame->Set_Slice_Kind(1);
  f.frame->Set_Position(5);
  f.frame->Set_Level(500);
  f.frame->Set_Window(900);
  f.frame->Set_LUT_Kind(2);
  f.frame->Set_Inverted_Color(true);
  f.frame->Set_Interpolated_Enabled(true);
  f.frame->End_Update();
  f.frame->Render_Active_Cell();
  f.frame->Set_Zoom_Factor(150);
  f.frame->Set_Active_Cell(1);
  EXPECT_EQ(f.frame->Cells[0].Panel->Color(), clBtnFace);
  EXPECT_EQ(f.frame->Cells[1].Panel->Color(), TColor(0x0020FFFF));
  const TImage_Viewer_Cell& c = f.frame->Cells[1];
  EXPECT_TRUE(c.View == f.frame->Cells[0].View);
  EXPECT_EQ(c.View.Slice_Kind, 1);
  EXPECT_EQ(c.View.Position, 5);
  EXPECT_EQ(c.View.Level, 500);
  EXPECT_EQ(c.View.Window, 900);
  EXPECT_EQ(c.View.LUT_Kind, 2);
  EXPECT_TRUE(c.View.Inverted);
  EXPECT_TRUE(c.View.Interpolated);
  EXPECT_EQ(c.View.Zoom, 150.0);
  EXPECT_EQ(c.Image->size(), QSize(18, 10));  // 12 x 7 coronal at 150 %
  // The same picture as cell 0.
  const TBitmap32& a = f.frame->Cells[0].Image->Bitmap();
  const TBitmap32& b = c.Image->Bitmap();
  ASSERT_EQ(a.Width(), b.Width());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y));
  // A cell with a picture keeps its own settings.
  f.frame->Set_Level(100);
  f.frame->Set_Active_Cell(0);
  EXPECT_EQ(f.frame->Level(), 500);
}

TEST(Image_Viewer_Frame, SliceKindChangeLimitsThePosition) {
  Frame_Fixture f(12, 9, 30);
  f.frame->Set_Position(25);
  f.frame->Set_Slice_Kind(1);  // 9 coronal slices
  EXPECT_EQ(f.frame->Position(), 8);
  EXPECT_EQ(f.Image()->Bitmap().Width(), 12);
  EXPECT_EQ(f.Image()->Bitmap().Height(), 30);
  f.frame->Set_Position(100);  // beyond the end: the last slice
  EXPECT_EQ(f.frame->Position(), 8);
  f.frame->Set_Slice_Kind(7);  // no such orientation
  EXPECT_EQ(f.frame->Slice_Kind(), 1);
}

// Each orientation through each colour table kind, pixel by pixel at 300 %.
TEST(Image_Viewer_Frame, RendersEachOrientationThroughEachColourTable) {
  Frame_Fixture f(6, 5, 4);
  for (uint8_t kind = 0; kind < 3; ++kind) {
    for (uint8_t lut_kind = 0; lut_kind < 4; ++lut_kind) {
      for (bool inverted : {false, true}) {
        f.frame->Begin_Update();
        f.frame->Set_Slice_Kind(kind);
        f.frame->Set_Position(1);
        f.frame->Set_LUT_Kind(lut_kind);
        f.frame->Set_Inverted_Color(inverted);
        f.frame->Set_Level(700);
        f.frame->Set_Window(1100);
        f.frame->End_Update();
        f.frame->Render_Active_Cell();
        f.frame->Set_Zoom_Factor(300);
        const TColor_LUT lut = Lut_Of(f.Active(), f.host);
        const auto axes = Get_Plane_Axes(kind);
        const int w = f.host.Dims[axes.first], h = f.host.Dims[axes.second];
        ASSERT_EQ(f.Image()->size(), QSize(3 * w, 3 * h));
        const QImage shown = f.Shown();
        for (int y = 0; y < 3 * h; ++y)
          for (int x = 0; x < 3 * w; ++x) {
            const int32_t raw = f.host.Slice_Value(kind, 1, x / 3, y / 3);
            ASSERT_EQ(shown.pixel(x, y), lut[size_t(raw + LUT_Offset)] | 0xFF000000u)
                << int(kind) << " " << int(lut_kind) << " " << inverted << " at " << x << "," << y;
          }
      }
    }
  }
}

TEST(Image_Viewer_Frame, ColourStudiesShowOpaqueAndGridIsWhite) {
  TTest_Host host;
  host.Make_Volume(4, 3, 2, 8, false,
                   [](int x, int y, int z) { return int32_t((x * 60) | (y * 80) << 8 | (z * 100) << 16); });
  host.Colour = true;
  TImage_Viewer_Frame frame;
  host.Attach(frame);
  frame.resize(300, 300);
  frame.show();
  QApplication::processEvents();
  frame.Init_Cells();
  EXPECT_EQ(frame.Grid_Color, 0x80FFFFFFu);
  frame.Set_Zoom_Factor(100);
  const QImage shown = frame.Get_Active_Image()->grab().toImage();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(shown.pixel(x, y), TColor32(host.Slice_Value(0, 1, x, y)) | 0xFF000000u);
}

TEST(Image_Viewer_Frame, FitOf512By256InA300Box) {
  Frame_Fixture f(512, 256, 3, [](int x, int y, int) { return (x + y) & 0xFF; });
  QScrollArea* box = f.Active().Scroll_Box;
  // Size the frame so that the box is 300 x 300.
  const QSize v = box->viewport()->size();
  f.frame->resize(600 + 300 - v.width(), 600 + 300 - v.height());
  QApplication::processEvents();
  ASSERT_EQ(box->viewport()->size(), QSize(300, 300));
  f.frame->Set_Zoom_Factor(-2);
  EXPECT_DOUBLE_EQ(f.frame->Zoom_Factor(), 58.59375);
  EXPECT_EQ(f.Image()->size(), QSize(300, 300));
  // Steps from fit start from the effective percentage; 100 -> 110 -> 99.
  f.frame->Set_Zoom_Factor(100);
  f.frame->Set_Zoom_Factor(f.frame->Zoom_Factor() * 110 / 100);
  EXPECT_DOUBLE_EQ(f.frame->Zoom_Factor(), 110.0);
  f.frame->Set_Zoom_Factor(f.frame->Zoom_Factor() * 90 / 100);
  EXPECT_DOUBLE_EQ(f.frame->Zoom_Factor(), 99.0);
  EXPECT_EQ(f.Image()->size(), QSize(506, 253));
  // Larger than the box: scroll bars, the image at the top-left when scrolled home.
  EXPECT_TRUE(box->horizontalScrollBar()->maximum() > 0);
  // A zoom of 0 or below is the smallest zoom, never an empty or negative size.
  f.frame->Set_Zoom_Factor(0);
  EXPECT_EQ(f.frame->Zoom_Factor(), Image_Min_Zoom);
  EXPECT_EQ(f.Image()->size(), QSize(5, 2));
  // Smaller than the box: centred.
  EXPECT_EQ(f.Image()->pos(), QPoint((300 - 5) / 2, (300 - 2) / 2));
}

TEST(Image_Viewer_Frame, HighZoomPaintsOnlyTheVisiblePart) {
  Frame_Fixture f(64, 64, 2);
  f.frame->Set_Zoom_Factor(4000);  // 2560 x 2560
  ASSERT_EQ(f.Image()->size(), QSize(2560, 2560));
  QWidget* view = f.Active().Scroll_Box->viewport();
  const QImage shot = view->grab().toImage();
  EXPECT_GT(f.Image()->Last_Painted_Pixels(), 0);
  EXPECT_LE(f.Image()->Last_Painted_Pixels(), int64_t(view->width()) * view->height());
  // Scrolled to the end the visible part shows the last bitmap pixels.
  f.Active().Scroll_Box->horizontalScrollBar()->setValue(f.Active().Scroll_Box->horizontalScrollBar()->maximum());
  f.Active().Scroll_Box->verticalScrollBar()->setValue(f.Active().Scroll_Box->verticalScrollBar()->maximum());
  const QImage end = view->grab().toImage();
  const TColor_LUT lut = Lut_Of(f.Active(), f.host);
  EXPECT_EQ(end.pixel(view->width() - 1, view->height() - 1),
            lut[size_t(f.host.Slice_Value(0, f.frame->Position(), 63, 63) + LUT_Offset)] | 0xFF000000u);
}

// A zoomed cell's scroll bars tell where the shown part lies and how much of the picture it is: each
// handle is the shown part over the whole picture, at the shown part's place, and reads as the handle
// (darker than the track on either side of it).
TEST(Image_Viewer_Frame, ZoomedScrollBarsShowTheShownPart) {
  Frame_Fixture f(256, 256, 2);
  f.frame->Set_Zoom_Factor(416);  // 1064 x 1064
  QApplication::processEvents();
  QScrollArea* box = f.Active().Scroll_Box;
  const QSize view = box->viewport()->size();
  box->horizontalScrollBar()->setValue(50);
  box->verticalScrollBar()->setValue(60);
  QApplication::processEvents();
  EXPECT_EQ(f.Image()->pos(), QPoint(-50, -60));
  for (QScrollBar* bar : {box->horizontalScrollBar(), box->verticalScrollBar()}) {
    const bool across = bar->orientation() == Qt::Horizontal;
    const int shown = across ? view.width() : view.height();
    SCOPED_TRACE(across ? "horizontal" : "vertical");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1064 - shown);
    EXPECT_EQ(bar->pageStep(), shown);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.sliderPosition = option.sliderValue = bar->value();
    option.subControls = QStyle::SC_All;
    auto rect = [&](QStyle::SubControl part) {
      return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    };
    const QRect handle = rect(QStyle::SC_ScrollBarSlider), groove = rect(QStyle::SC_ScrollBarGroove);
    // Most of the track: the shown part over the whole picture, where the shown part starts.
    const int length = across ? handle.width() : handle.height(), track = across ? groove.width() : groove.height();
    EXPECT_NEAR(double(length) / track, double(shown) / 1064, 0.05);
    EXPECT_NEAR(double(across ? handle.left() - groove.left() : handle.top() - groove.top()) / track,
                double(across ? 50 : 60) / 1064, 0.03);
    const QImage shot = bar->grab().toImage();
    const int handle_grey = qGray(shot.pixel(handle.center()));
    for (const QRect& part : {rect(QStyle::SC_ScrollBarSubPage), rect(QStyle::SC_ScrollBarAddPage)}) {
      ASSERT_FALSE(part.isEmpty());
      EXPECT_GE(qGray(shot.pixel(part.center())) - handle_grey, 40) << part.x() << "," << part.y();
    }
  }
}

TEST(Image_Viewer_Frame, InterpolationSmoothsAndKeepsFlatAreas) {
  Frame_Fixture f(8, 8, 2, [](int x, int, int) { return x < 4 ? 0 : 255; });
  f.frame->Set_Level(128);
  f.frame->Set_Window(256);
  f.frame->Set_Zoom_Factor(400);
  const QImage nearest = f.Shown();
  f.frame->Set_Interpolated_Enabled(true);
  EXPECT_TRUE(f.Image()->Interpolated());
  EXPECT_EQ(f.Image()->size(), QSize(32, 32));
  const QImage smooth = f.Shown();
  int grey_nearest = 0, grey_smooth = 0;
  for (int x = 0; x < 32; ++x) {
    const int a = qRed(nearest.pixel(x, 16)), b = qRed(smooth.pixel(x, 16));
    grey_nearest += a > 20 && a < 235;
    grey_smooth += b > 20 && b < 235;
  }
  EXPECT_EQ(grey_nearest, 0);
  EXPECT_GE(grey_smooth, 2);
  EXPECT_EQ(smooth.pixel(0, 0), nearest.pixel(0, 0));
  EXPECT_EQ(smooth.pixel(31, 31), nearest.pixel(31, 31));
}

TEST(Image_Viewer_Frame, GridEveryTwentyPixelsAtHalfAMillimetre) {
  Frame_Fixture f(100, 60, 2);
  f.host.Set_Spacing(0.5);
  f.frame->Set_Grid_Enabled(true);
  TImage_Layer* grid = f.Active().Grid_Layer;
  ASSERT_TRUE(grid->Visible());
  ASSERT_EQ(grid->Bitmap.Width(), 100);
  ASSERT_EQ(grid->Bitmap.Height(), 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool line = x % 20 == 0 || (59 - y) % 20 == 0;
      ASSERT_EQ(grid->Bitmap.Pixel(x, y), line ? 0x800000FFu : 0u) << x << "," << y;
    }
  // Blended over the picture on screen: a grid pixel differs from the picture, a pixel off the grid not.
  f.frame->Set_Zoom_Factor(100);
  const QImage shown = f.Shown();
  const TColor_LUT lut = Lut_Of(f.Active(), f.host);
  const int p = f.frame->Position();
  EXPECT_NE(shown.pixel(20, 5), lut[size_t(f.host.Slice_Value(0, p, 20, 5) + LUT_Offset)] | 0xFF000000u);
  EXPECT_EQ(shown.pixel(21, 5), lut[size_t(f.host.Slice_Value(0, p, 21, 5) + LUT_Offset)] | 0xFF000000u);
  // No spacing: no grid.
  f.host.Set_Spacing(0.0);
  f.frame->Render_Active_Cell();
  EXPECT_FALSE(grid->Visible());
}

TEST(Image_Viewer_Frame, RotateAndFlipHoldForTheCellsLaterRenders) {
  Frame_Fixture f(6, 4, 3);
  f.frame->Set_Zoom_Factor(200);
  f.frame->Set_Grid_Enabled(true);
  const TBitmap32 before = f.Image()->Bitmap();
  f.frame->Rotate(1);
  EXPECT_EQ(f.host.Releases, 1);
  EXPECT_FALSE(f.frame->Grid_Enabled());
  EXPECT_FALSE(f.Active().Grid_Layer->Visible());
  EXPECT_EQ(f.Image()->size(), QSize(8, 12));
  EXPECT_EQ(f.Image()->Bitmap().Width(), 4);
  EXPECT_EQ(f.Image()->Bitmap().Pixel(3, 0), before.Pixel(0, 0));  // clockwise: top-left goes top-right
  f.frame->Flip(1);
  EXPECT_EQ(f.Image()->Bitmap().Pixel(3, 5), before.Pixel(0, 0));
  const TBitmap32 turned = f.Image()->Bitmap();
  // Other slices, and the same slice again, are shown turned and flipped the same way.
  f.frame->Set_Position(f.frame->Position() - 1);
  ASSERT_EQ(f.Image()->Bitmap().Width(), 4);
  EXPECT_EQ(f.Image()->size(), QSize(8, 12));
  TBitmap32 other(6, 4);
  f.host.Study->Get_Slice_Bitmap(0, f.frame->Position(), other, f.Active().LUT);
  EXPECT_EQ(f.Image()->Bitmap().Pixel(3, 5), other.Pixel(0, 0));
  f.frame->Set_Position(f.frame->Position() + 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(f.Image()->Bitmap().Pixel(x, y), turned.Pixel(x, y));
  f.frame->Set_Level(f.frame->Level() + 1);
  EXPECT_EQ(f.Image()->Bitmap().Width(), 4);
  // A new study starts unturned.
  f.frame->Init_Cells();
  ASSERT_EQ(f.Image()->Bitmap().Width(), 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(f.Image()->Bitmap().Pixel(x, y), before.Pixel(x, y));
  f.frame->Flip(0);
  EXPECT_EQ(f.Image()->Bitmap().Pixel(5, 0), before.Pixel(0, 0));
}

TEST(Image_Viewer_Frame, AStudyThatIsNoVolumeIsShownAxial) {
  Frame_Fixture f(6, 4, 1);
  for (TSlice_Kind kind : {TSlice_Kind(1), TSlice_Kind(2)}) {
    f.frame->Set_Slice_Kind(kind);
    EXPECT_EQ(f.frame->Slice_Kind(), 0);
    EXPECT_EQ(f.Image()->Bitmap().Width(), 6);
    EXPECT_EQ(f.Image()->Bitmap().Height(), 4);
  }
  TImage_View stored = f.frame->View();
  stored.Slice_Kind = 2;
  f.frame->Set_View(stored);
  EXPECT_EQ(f.frame->Slice_Kind(), 0);
}

TEST(Image_Viewer_Frame, TheZoomControlsFollowARefit) {
  Frame_Fixture f;
  ASSERT_EQ(f.frame->Zoom_Factor(), Fit_Zoom(f.Image()->width(), f.Image()->height(), 12, 9));
  f.host.Zoom_Shows.clear();
  f.frame->resize(400, 300);
  QApplication::processEvents();
  const double refit = Fit_Zoom(f.Image()->width(), f.Image()->height(), 12, 9);
  EXPECT_EQ(f.frame->Zoom_Factor(), refit);
  ASSERT_FALSE(f.host.Zoom_Shows.empty());
  EXPECT_EQ(f.host.Zoom_Shows.back(), refit);
}

// A fitted 12 x 9 picture in a wide cell, turned: the 9 x 12 picture is fitted again, its zoom the new
// bound side's percentage, and the zoom controls show it; a second turn gives back the first zoom.
TEST(Image_Viewer_Frame, ATurnedFittedPictureIsFittedAgain) {
  Frame_Fixture f;
  f.frame->resize(600, 300);
  QApplication::processEvents();
  ASSERT_TRUE(f.Image()->Fit_Mode());
  const int w = f.Image()->width(), h = f.Image()->height();
  ASSERT_GT(w, h + 100);
  const double wide = Fit_Zoom(w, h, 12, 9), tall = Fit_Zoom(w, h, 9, 12);
  ASSERT_EQ(f.frame->Zoom_Factor(), wide);
  ASSERT_NE(wide, tall);
  f.host.Zoom_Shows.clear();
  f.frame->Rotate(1);
  EXPECT_TRUE(f.Image()->Fit_Mode());
  EXPECT_EQ(f.Image()->size(), QSize(w, h));
  EXPECT_EQ(f.Image()->Bitmap().Width(), 9);
  EXPECT_EQ(f.frame->Zoom_Factor(), tall);
  ASSERT_FALSE(f.host.Zoom_Shows.empty());
  EXPECT_EQ(f.host.Zoom_Shows.back(), tall);
  f.frame->Rotate(0);
  EXPECT_EQ(f.frame->Zoom_Factor(), wide);
  EXPECT_EQ(f.host.Zoom_Shows.back(), wide);
}

TEST(Image_Viewer_Frame, ReadOutWithYFlippedInPixelsAndMillimetres) {
  Frame_Fixture f(20, 10, 3);
  f.host.Set_Spacing(0.5);
  f.frame->Set_Zoom_Factor(200);
  QTest::mouseMove(f.Image(), QPoint(7, 3));  // bitmap (3, 1)
  EXPECT_EQ(f.host.Pos_X, 3);
  EXPECT_EQ(f.host.Pos_Y, 8);  // 10 - 1 - 1
  EXPECT_DOUBLE_EQ(f.host.Pos_X_mm, 1.5);
  EXPECT_DOUBLE_EQ(f.host.Pos_Y_mm, 4.0);
  EXPECT_TRUE(f.Image()->hasMouseTracking());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(f.Image(), &leave);
  EXPECT_EQ(f.host.Pos_X, -1);
  // Without a spacing there are no millimetres.
  f.host.Set_Spacing(0.0);
  QTest::mouseMove(f.Image(), QPoint(9, 3));
  EXPECT_EQ(f.host.Pos_X, 4);
  EXPECT_EQ(f.host.Pos_X_mm, -1.0);
}

// Turned or mirrored, the picture still reads out the voxel under the mouse: the slice's own column and
// row (from the bottom), whatever the screen shows where.
TEST(Image_Viewer_Frame, ReadOutNamesTheVoxelWhateverTheTurn) {
  const struct {
    const char* what;
    void (TImage_Viewer_Frame::*step)(int);
    int direction;
    int32_t x, y;  // slice column and row from the bottom under control point (7, 3): turned pixel (3, 1)
  } cases[] = {
      {"rotated clockwise", &TImage_Viewer_Frame::Rotate, 1, 1, 3},
      {"rotated counterclockwise", &TImage_Viewer_Frame::Rotate, 0, 18, 6},
      {"flipped left-right", &TImage_Viewer_Frame::Flip, 0, 16, 8},
      {"flipped top-bottom", &TImage_Viewer_Frame::Flip, 1, 3, 1},
  };
  for (const auto& c : cases) {
    Frame_Fixture f(20, 10, 3);
    f.host.Set_Spacing(0.5);
    f.frame->Set_Zoom_Factor(200);
    (f.frame.get()->*c.step)(c.direction);
    QApplication::processEvents();
    // From elsewhere first: a move to where the pointer already is (the last case's place) is no move.
    QTest::mouseMove(f.Image(), QPoint(0, 0));
    QTest::mouseMove(f.Image(), QPoint(7, 3));
    EXPECT_EQ(f.host.Pos_X, c.x) << c.what;
    EXPECT_EQ(f.host.Pos_Y, c.y) << c.what;
    EXPECT_DOUBLE_EQ(f.host.Pos_X_mm, 0.5 * c.x) << c.what;
    EXPECT_DOUBLE_EQ(f.host.Pos_Y_mm, 0.5 * c.y) << c.what;
  }
}

TEST(Image_Viewer_Frame, ReadOutBesideThePictureNamesNoVoxel) {
  // A 20 x 10 slice fitted into a square cell: the cell's image stands above and below the picture.
  Frame_Fixture f(20, 10, 3);
  f.host.Set_Spacing(0.5);
  QApplication::processEvents();
  TImage_Canvas* image = f.Image();
  const QPointF top_left = image->Bitmap_To_Control(QPointF(0, 0));
  const QPointF bottom_right = image->Bitmap_To_Control(QPointF(20, 10));
  ASSERT_GT(top_left.y(), 10.0);
  ASSERT_LT(bottom_right.y(), image->height() - 10.0);
  const int middle = int((top_left.x() + bottom_right.x()) / 2);
  const struct {
    const char* where;
    QPoint at;
    int32_t x, y;
  } cases[] = {
      {"on the picture", QPoint(middle, int(bottom_right.y()) - 2), 10, 0},
      {"above it", QPoint(middle, int(top_left.y()) - 5), -1, -1},
      {"below it", QPoint(middle, int(bottom_right.y()) + 5), -1, -1},
      {"its top left pixel", QPoint(int(top_left.x()) + 1, int(top_left.y()) + 1), 0, 9},
  };
  for (const auto& c : cases) {
    QTest::mouseMove(image, c.at);
    EXPECT_EQ(f.host.Pos_X, c.x) << c.where;
    EXPECT_EQ(f.host.Pos_Y, c.y) << c.where;
    EXPECT_DOUBLE_EQ(f.host.Pos_X_mm, c.x < 0 ? -1.0 : 0.5 * c.x) << c.where;
  }
}

TEST(Image_Viewer_Frame, LeftDragWindowsRightDragPages) {
  Frame_Fixture f(200, 100, 9);
  f.frame->Set_Zoom_Factor(100);
  TImage_Canvas* image = f.Image();
  auto move = [&](QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(image->mapToGlobal(p)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(image, &e);
  };
  move(QPoint(50, 50), Qt::NoButton);
  f.host.Slider_Level = 1000;
  f.host.Slider_Window = 400;
  move(QPoint(60, 45), Qt::LeftButton);  // right 10, up 5
  EXPECT_EQ(f.host.Slider_Window, 410);
  EXPECT_EQ(f.host.Slider_Level, 995);
  EXPECT_EQ(f.frame->Window(), 410);
  EXPECT_EQ(f.frame->Level(), 995);
  // Disabled slider (colour study): nothing.
  f.host.Slider_Enabled = false;
  move(QPoint(80, 45), Qt::LeftButton);
  EXPECT_EQ(f.host.Slider_Window, 410);
  // Paging: one move of 12 pixels pages one slice.
  f.host.Selection = 3;
  move(QPoint(92, 45), Qt::RightButton);
  EXPECT_EQ(f.host.Selection, 4);
  EXPECT_EQ(f.frame->Position(), 3);
  // Pixel by pixel to the left: one slice back every 5 pixels.
  for (int i = 1; i <= 10; ++i) move(QPoint(92 - i, 45), Qt::RightButton);
  EXPECT_EQ(f.host.Selection, 2);
  // Moves in another cell's image do nothing to the active cell.
  f.frame->Set_Layout_Kind(2);
  QApplication::processEvents();
  TImage_Canvas* other = f.frame->Cells[1].Image;
  QMouseEvent e(QEvent::MouseMove, QPointF(0, 0), QPointF(other->mapToGlobal(QPoint(0, 0))), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  f.host.Slider_Enabled = true;
  QApplication::sendEvent(other, &e);
  EXPECT_EQ(f.host.Slider_Window, 410);
}

TEST(Image_Viewer_Frame, WheelZoomsByWholeNotches) {
  Frame_Fixture f(50, 50, 2);
  f.frame->Set_Zoom_Factor(100);
  auto wheel = [&](int delta) {
    const QPointF at(5, 5);
    QWheelEvent e(at, QPointF(f.Image()->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Image(), &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(wheel(120));
  ASSERT_EQ(f.host.Zoom_Edits.size(), 1u);
  EXPECT_EQ(f.host.Zoom_Edits.back(), 97);
  f.frame->Set_Zoom_Factor(100);
  wheel(-60);
  EXPECT_EQ(f.host.Zoom_Edits.size(), 1u);  // half a notch: nothing yet
  wheel(-60);
  ASSERT_EQ(f.host.Zoom_Edits.size(), 2u);
  EXPECT_EQ(f.host.Zoom_Edits.back(), 103);
  EXPECT_EQ(f.frame->Zoom_Factor(), 103.0);
  EXPECT_EQ(f.Image()->size(), QSize(51, 51));
  // The handler called directly (the main window forwards turns it sees) accumulates as well.
  f.frame->Set_Zoom_Factor(100);
  for (int i = 0; i < 7; ++i) f.frame->FrameMouseWheel(15);
  EXPECT_EQ(f.host.Zoom_Edits.size(), 2u);
  f.frame->FrameMouseWheel(15);
  ASSERT_EQ(f.host.Zoom_Edits.size(), 3u);
  EXPECT_EQ(f.host.Zoom_Edits.back(), 97);
}

TEST(Image_Viewer_Frame, ClickSelectsTheCell) {
  Frame_Fixture f;
  f.frame->Set_Layout_Kind(3);
  QApplication::processEvents();
  QTest::mouseClick(f.frame->Cells[5].Panel, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 5);
  EXPECT_EQ(f.host.Selected.back(), 5);
  QTest::mouseClick(f.frame->Cells[4].Scroll_Box->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 4);
  QTest::mouseClick(f.frame->Cells[0].Image, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 0);
  QTest::mouseDClick(f.frame->Cells[1].Image, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 1);
  // With the measuring tool down a click in another cell makes it active and measures there.
  f.host.Measuring_Tool = true;
  QTest::mouseClick(f.frame->Cells[0].Image, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 0);
  EXPECT_TRUE(f.frame->Measuring);
  EXPECT_EQ(f.frame->Measure_Cell, 0);
}

// Layout of four, the axial cell active: a measurement clicked in the sagittal cell is made there, with its
// line, its end points and its label on that cell's layers, and nothing on the axial cell's.
TEST(Image_Viewer_Frame, MeasuringInAnotherCellMeasuresWhereClicked) {
  Frame_Fixture f(60, 50, 40);
  f.host.Set_Spacing(0.5);
  f.frame->Set_Layout_Kind(3);
  f.frame->Set_Active_Cell(1);
  f.frame->Set_Slice_Kind(2);
  f.frame->Set_Zoom_Factor(100);
  f.frame->Set_Active_Cell(0);
  f.frame->Set_Zoom_Factor(100);
  QApplication::processEvents();
  ASSERT_EQ(f.frame->Cells[1].View.Slice_Kind, 2);
  ASSERT_EQ(f.frame->Cells[0].View.Slice_Kind, 0);
  f.host.Measuring_Tool = true;
  TImage_Canvas* sagittal = f.frame->Cells[1].Image;
  ASSERT_EQ(sagittal->Bitmap().Width(), 50);
  QTest::mouseClick(sagittal, Qt::LeftButton, {}, QPoint(5, 35));
  EXPECT_EQ(f.frame->Get_Active_Cell(), 1);
  EXPECT_EQ(f.host.Selected, std::vector<int32_t>{1});
  ASSERT_TRUE(f.frame->Measuring);
  EXPECT_EQ(f.frame->Measure_Cell, 1);
  EXPECT_EQ(f.frame->Measure_Start, QPoint(5, 35));
  EXPECT_EQ(sagittal->cursor().shape(), Qt::CrossCursor);
  QTest::mouseMove(sagittal, QPoint(20, 20));
  EXPECT_EQ(f.frame->Cells[1].Band_Layer->Bitmap.Pixel(20, 20), 0xFFFF0000u);
  QTest::mouseClick(sagittal, Qt::LeftButton, {}, QPoint(29, 3));
  EXPECT_FALSE(f.frame->Measuring);
  EXPECT_EQ(f.frame->Measure_End, QPoint(29, 3));
  // 24 across and 32 up at half a millimetre: 20 mm.
  EXPECT_DOUBLE_EQ(f.frame->Measured_Distance(f.frame->Measure_Start, f.frame->Measure_End), 20.0);
  const TBitmap32& m = f.frame->Cells[1].Measure_Layer->Bitmap;
  EXPECT_EQ(m.Pixel(5, 35), 0xFFFF0000u);
  EXPECT_EQ(m.Pixel(29, 3), 0xFFFF0000u);
  EXPECT_EQ(m.Pixel(17, 19), 0x80FFFF00u);  // half-way along the line
  int label = 0;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) label += m.Pixel(x, y) == 0xFFFFFF00u;
  EXPECT_GT(label, 10);
  EXPECT_TRUE(f.frame->Cells[1].Measure_Layer->Visible());
  const TBitmap32& axial = f.frame->Cells[0].Measure_Layer->Bitmap;
  int drawn = 0;
  for (int y = 0; y < axial.Height(); ++y)
    for (int x = 0; x < axial.Width(); ++x) drawn += axial.Pixel(x, y) != 0;
  EXPECT_EQ(drawn, 0);
}

TEST(Image_Viewer_Frame, MeasuringThirtyFortyPixelsAtHalfAMillimetre) {
  Frame_Fixture f(100, 80, 2);
  f.host.Set_Spacing(0.5);
  f.frame->Set_Zoom_Factor(100);
  f.host.Measuring_Tool = true;
  TImage_Canvas* image = f.Image();
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 60));
  ASSERT_TRUE(f.frame->Measuring);
  EXPECT_EQ(f.frame->Measure_Start, QPoint(10, 60));
  EXPECT_EQ(f.frame->Measure_End, QPoint(-1, -1));
  EXPECT_TRUE(f.Active().Measure_Layer->Visible());
  EXPECT_TRUE(f.Active().Band_Layer->Visible());
  EXPECT_EQ(image->cursor().shape(), Qt::CrossCursor);
  // The rubber band follows the mouse on the band layer.
  QTest::mouseMove(image, QPoint(30, 40));
  EXPECT_EQ(f.frame->Measure_End, QPoint(30, 40));
  EXPECT_EQ(f.Active().Band_Layer->Bitmap.Pixel(10, 60), 0xFFFF0000u);
  EXPECT_EQ(f.Active().Band_Layer->Bitmap.Pixel(30, 40), 0xFFFF0000u);
  QTest::mouseMove(image, QPoint(40, 20));
  EXPECT_EQ(f.Active().Band_Layer->Bitmap.Pixel(30, 40), 0u);  // previous band erased
  // Second click fixes it: 30 across, 40 up.
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_FALSE(f.frame->Measuring);
  EXPECT_EQ(f.frame->Measure_End, QPoint(40, 20));
  EXPECT_DOUBLE_EQ(f.frame->Measured_Distance(f.frame->Measure_Start, f.frame->Measure_End), 25.0);
  const TBitmap32& m = f.Active().Measure_Layer->Bitmap;
  EXPECT_EQ(m.Pixel(10, 60), 0xFFFF0000u);
  EXPECT_EQ(m.Pixel(40, 20), 0xFFFF0000u);
  EXPECT_EQ(m.Pixel(25, 40), 0x80FFFF00u);  // on the line (x = 10 + 3/4 x 20)
  int text = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 42; x < 100; ++x) text += m.Pixel(x, y) == 0xFFFFFF00u;
  EXPECT_GT(text, 20);  // the label right of and above the end point
  // The band layer is empty again.
  int band = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) band += f.Active().Band_Layer->Bitmap.Pixel(x, y) != 0;
  EXPECT_EQ(band, 0);
  EXPECT_EQ(image->cursor().shape(), Qt::ArrowCursor);
  // The next render hides and clears the measurement.
  f.frame->Set_Level(f.frame->Level() + 1);
  EXPECT_FALSE(f.Active().Measure_Layer->Visible());
  EXPECT_EQ(f.Active().Measure_Layer->Bitmap.Pixel(10, 60), 0u);
}

TEST(Image_Viewer_Frame, LeavingOrReleasingTheToolCancelsAMeasurement) {
  Frame_Fixture f(100, 80, 2);
  f.frame->Set_Zoom_Factor(100);
  f.host.Measuring_Tool = true;
  QTest::mouseClick(f.Image(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(f.Image(), QPoint(50, 50));
  EXPECT_NE(f.Active().Band_Layer->Bitmap.Pixel(50, 50), 0u);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(f.Image(), &leave);
  EXPECT_FALSE(f.frame->Measuring);
  EXPECT_EQ(f.Active().Band_Layer->Bitmap.Pixel(50, 50), 0u);
  EXPECT_EQ(f.host.Pos_X, -1);
  // Tool released while measuring: the next move cancels.
  QTest::mouseClick(f.Image(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(f.frame->Measuring);
  f.host.Measuring_Tool = false;
  QTest::mouseMove(f.Image(), QPoint(20, 20));
  EXPECT_FALSE(f.frame->Measuring);
  EXPECT_EQ(f.Image()->cursor().shape(), Qt::ArrowCursor);
  // A measurement started in another cell is cancelled by a move over the active one.
  f.host.Measuring_Tool = true;
  QTest::mouseClick(f.Image(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(f.frame->Measuring);
  f.frame->Measure_Cell = 5;
  QTest::mouseMove(f.Image(), QPoint(21, 20));
  EXPECT_FALSE(f.frame->Measuring);
}

TEST(Image_Viewer_Frame, PrintPictureHoldsTheVisibleLayers) {
  Frame_Fixture f(40, 30, 2);
  f.host.Set_Spacing(1.0);
  f.frame->Set_Grid_Enabled(true);
  const QImage plain = [&] {
    f.frame->Set_Grid_Enabled(false);
    return f.Image()->Paint_To_Bitmap();
  }();
  f.frame->Set_Grid_Enabled(true);
  const QImage gridded = f.Image()->Paint_To_Bitmap();
  ASSERT_EQ(gridded.size(), QSize(40, 30));
  EXPECT_NE(gridded.pixel(10, 5), plain.pixel(10, 5));
  EXPECT_EQ(gridded.pixel(11, 5), plain.pixel(11, 5));
}

namespace {

// A study object filled in place: x x y x z voxels of 16 bits.
void Fill_Study(T_DICOM_Data& d, int x, int y, int z, bool is_signed, double sx, double sy, double sz,
                int32_t (*value)(int, int, int)) {
  d.Dimension_X = x;
  d.Dimension_Y = y;
  d.Dimension_Z = z;
  d.Spacing_X = sx;
  d.Spacing_Y = sy;
  d.Spacing_Z = sz;
  d.Samples_Per_Pixel = 1;
  d.Bits_Allocated = d.Bits_Stored = d.Bits_Per_Pixel = 16;
  d.Sample_Bytes = 2;
  d.Signed_Data = is_signed;
  d.Slice_Bytes = d.Frame_Bytes = x * y * 2;
  d.Is_Volume = z > 1;
  d.Calculate_Display_Size();
  ASSERT_TRUE(d.Allocate_Volume(true));
  for (int k = 0; k < z; ++k)
    for (int j = 0; j < y; ++j)
      for (int i = 0; i < x; ++i) d.Set_Voxel(i, j, k, value(i, j, k));
}

int32_t Signed_Gradient(int x, int y, int z) { return 90 * x - 70 * y + 400 * z - 500; }

}  // namespace

// The real study object: each orientation through each colour table kind, on screen at 300 %, pixel by
// pixel against the study's slice bitmap and against the table applied to the voxels.
TEST(Image_Viewer_Frame, RendersTheStudysSliceBitmapsPixelByPixel) {
  for (bool is_signed : {false, true}) {
    T_DICOM_Data study;
    Fill_Study(study, 7, 5, 4, is_signed, 0.8, 0.8, 0.8, is_signed ? Signed_Gradient : Gradient);
    TTest_Host host;
    host.Study = &study;
    host.Loaded = true;
    TImage_Viewer_Frame frame;
    host.Attach(frame);
    frame.resize(400, 400);
    frame.show();
    QApplication::processEvents();
    frame.Init_Cells();
    for (uint8_t kind = 0; kind < 3; ++kind)
      for (uint8_t lut_kind = 0; lut_kind < 3; ++lut_kind) {
        frame.Begin_Update();
        frame.Set_Slice_Kind(kind);
        frame.Set_Position(2);
        frame.Set_LUT_Kind(lut_kind);
        frame.Set_Level(is_signed ? 0 : 900);
        frame.Set_Window(1500);
        frame.End_Update();
        frame.Render_Active_Cell();
        frame.Set_Zoom_Factor(300);
        const TImage_Viewer_Cell& cell = frame.Cells[size_t(frame.Get_Active_Cell())];
        TColor_LUT lut{};
        Build_Color_LUT(lut, lut_kind, 2, cell.View.Level, 1500, false, is_signed);
        TBitmap32 expected;
        study.Get_Slice_Bitmap(kind, 2, expected, lut);
        const auto axes = Get_Plane_Axes(kind);
        const int dims[3] = {7, 5, 4};
        const int w = dims[axes.first], h = dims[axes.second];
        ASSERT_EQ(expected.Width(), w);
        ASSERT_EQ(expected.Height(), h);
        const QImage shown = frame.Get_Active_Image()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(3 * w, 3 * h));
        for (int v = 0; v < 3 * h; ++v)
          for (int u = 0; u < 3 * w; ++u) {
            const int bu = u / 3, bv = v / 3;
            const int32_t raw = kind == 0   ? study.Get_Voxel(bu, bv, 2)
                                : kind == 1 ? study.Get_Voxel(bu, 5 - 1 - 2, 4 - 1 - bv)
                                            : study.Get_Voxel(7 - 1 - 2, bu, 4 - 1 - bv);
            ASSERT_EQ(shown.pixel(u, v), expected.Pixel(bu, bv) | 0xFF000000u) << int(kind) << " " << u << "," << v;
            ASSERT_EQ(shown.pixel(u, v), lut[size_t(raw + LUT_Offset)] | 0xFF000000u)
                << int(kind) << " " << u << "," << v;
          }
      }
  }
}

// Anisotropic voxels: the cell shows the study's display grid, and the grid and measuring use its
// millimetres.
TEST(Image_Viewer_Frame, StudyDisplayGridSizesTheBitmap) {
  T_DICOM_Data study;
  Fill_Study(study, 8, 6, 3, false, 0.5, 0.5, 2.0, Gradient);
  TTest_Host host;
  host.Study = &study;
  host.Loaded = true;
  TImage_Viewer_Frame frame;
  host.Attach(frame);
  frame.resize(300, 300);
  frame.show();
  QApplication::processEvents();
  frame.Init_Cells();
  frame.Set_Slice_Kind(1);  // coronal: X x Z in display steps of 0.5 mm
  EXPECT_EQ(frame.Get_Active_Image()->Bitmap().Width(), 8);
  EXPECT_EQ(frame.Get_Active_Image()->Bitmap().Height(), 12);
  frame.Set_Grid_Enabled(true);
  const TBitmap32& g = frame.Cells[0].Grid_Layer->Bitmap;
  EXPECT_EQ(g.Pixel(0, 11), frame.Grid_Color);
  EXPECT_EQ(g.Pixel(1, 10), 0u);
  EXPECT_DOUBLE_EQ(frame.Measured_Distance(QPoint(0, 0), QPoint(3, 4)), 2.5);
}
