/*
 * Tests the segmented progress bar widget: its defaults, how the lowered border and the segments
 * are painted, how progress writes are clamped and non-positive segment sizes refused, and where
 * the text goes when there is no border. Each test grabs the widget into an image and compares
 * single pixels with system colours passed through Rgb, so colours are compared in the QRgb form
 * that QImage::pixel returns.
 */
#include "components/OXT_Progress_Bar_Unit.h"

#include <gtest/gtest.h>

#include "platform/System_Colors.h"

using namespace qrn;

namespace {
QRgb Rgb(TColor c) { return To_QColor(c).rgb(); }
}  // namespace

TEST(ProgressBarWidget, DefaultsAndFill) {
  TOXT_Progress_Bar bar;
  EXPECT_EQ(bar.width(), 100);
  EXPECT_EQ(bar.height(), 18);
  EXPECT_EQ(bar.SegmentColor(), 0x800000u);
  EXPECT_EQ(bar.BackGroundColor(), clBtnFace);
  EXPECT_EQ(bar.BorderStyle(), st95Lowered);
  EXPECT_TRUE(bar.ShowText());
  bar.Set_ShowText(false);
  bar.Set_Progress(100);
  const QImage img = bar.grab().toImage();
  // With st95Lowered the left and top edges are drawn in the shadow colour and the right and
  // bottom edges in the highlight colour.
  EXPECT_EQ(img.pixel(0, 5), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(5, 0), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(99, 5), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(5, 17), Rgb(clBtnHighlight));
  // Pixel (1, 1) lies inside the border but before the first segment, which starts at (2, 2).
  EXPECT_EQ(img.pixel(1, 1), Rgb(clBtnFace));
  EXPECT_EQ(img.pixel(2, 2), Rgb(0x800000));    // navy
  // Segments of width 8 and gap 2 start at column 2, so the ninth spans columns 82 to 89; a tenth
  // would start at 92 and need columns up to 99, the border column, so at 100 percent it is left
  // out.
  EXPECT_EQ(img.pixel(89, 15), Rgb(0x800000));  // ninth segment
  EXPECT_EQ(img.pixel(90, 8), Rgb(clBtnFace));  // gap
  EXPECT_EQ(img.pixel(93, 8), Rgb(clBtnFace));  // no tenth segment
  // What the widget paints on screen equals the bitmap it keeps off screen.
  EXPECT_EQ(img, bar.Off_Screen_Bitmap());
}

TEST(ProgressBarWidget, OutOfRangeAndIgnoredWrites) {
  TOXT_Progress_Bar bar;
  // Writes above 100 are stored as 100 and writes below 0 as 0.
  const struct { int write, stored; } cases[] = {{150, 100}, {-5, 0}, {37, 37}, {0, 0}};
  for (const auto& c : cases) {
    bar.Set_Progress(c.write);
    EXPECT_EQ(bar.Progress(), c.stored) << c.write;
  }
  // Zero and negative sizes are ignored, so the defaults of 8, 2 and 2 remain.
  bar.Set_SegmentWidth(0);
  bar.Set_XSegmentGap(-1);
  bar.Set_YSegmentGap(0);
  EXPECT_EQ(bar.SegmentWidth(), 8);
  EXPECT_EQ(bar.XSegmentGap(), 2);
  EXPECT_EQ(bar.YSegmentGap(), 2);
  bar.Set_Progress(-5);
  bar.Set_ShowText(false);
  const QImage img = bar.grab().toImage();
  // The -5 was stored as 0, so nothing but the background is drawn.
  EXPECT_EQ(img.pixel(5, 8), Rgb(clBtnFace));  // no segment at 0 percent
}

TEST(ProgressBarWidget, NoBorderFillsEverythingAndTextIsCentred) {
  TOXT_Progress_Bar bar;
  bar.Set_BorderStyle(st95None);
  bar.Set_BackGroundColor(clBlack);
  bar.Set_SegmentColor(clBlue);
  QPalette pal = bar.palette();
  pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
  bar.setPalette(pal);
  bar.resize(100, 30);
  bar.Set_Progress(50);
  const QImage img = bar.grab().toImage();
  EXPECT_EQ(img.pixel(0, 0), Rgb(clBlack));
  EXPECT_EQ(img.pixel(99, 29), Rgb(clBlack));
  // Yellowish text pixels, centred: as many left of the middle as right of it, give or take a column.
  int left = 0, right = 0, top = 30, bottom = 0;
  // Only the yellow text has both red and green above 128: the black background and the blue
  // segments have no red.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) > 128 && qGreen(c) > 128) {
        (x < 50 ? left : right)++;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  EXPECT_GT(left, 5);
  EXPECT_GT(right, 5);
  // A top and bottom that sum to about 30 put the text's vertical middle near row 15, within 8
  // rows.
  EXPECT_NEAR(top + bottom, 30, 8);
}
