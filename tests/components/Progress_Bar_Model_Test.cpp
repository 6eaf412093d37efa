/*
 * Checks the segmented progress bar's geometry helpers: how many segments fit, how many a
 * percentage fills, which rectangles get drawn, and the percent caption and its position. Each
 * table case feeds one geometry record through the count, fill and segment functions in turn.
 * Rectangle checks pin the first and last segment of a horizontal bar and the bottom-up stacking
 * of a vertical one.
 */
#include "components/OXT_Progress_Bar_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

TEST(ProgressBarModel, SegmentsDrawnForPercentages) {
  const struct {
    TGaugeKind kind;
    int w, h, seg, xgap, ygap, progress;
    int count, filled, drawn;
  } cases[] = {
      {gkHorizontalBar, 100, 18, 8, 2, 2, 100, 10, 10, 9},  // the tenth would end at 100
      {gkHorizontalBar, 100, 18, 8, 2, 2, 50, 10, 5, 5},   {gkHorizontalBar, 100, 18, 8, 2, 2, 0, 10, 0, 0},
      {gkHorizontalBar, 370, 18, 8, 2, 2, 50, 37, 18, 18},  // 18.5 rounds to even
      {gkHorizontalBar, 370, 18, 8, 2, 2, 15, 37, 6, 6},    // 5.55
      {gkHorizontalBar, 5, 18, 8, 2, 2, 100, 0, 0, 0},     {gkVerticalBar, 20, 100, 8, 2, 2, 100, 10, 10, 9},
      {gkVerticalBar, 20, 100, 8, 2, 2, 25, 10, 2, 2},  // 2.5 rounds to even
  };
  for (const auto& c : cases) {
    TPb_Geometry g{c.kind, c.w, c.h, c.seg, c.xgap, c.ygap};
    // The counts match length over segment plus gap: 100 / 10 = 10, 370 / 10 = 37, and 5 / 10 = 0.
    EXPECT_EQ(Pb_Segment_Count(g), c.count) << c.w << "x" << c.h << " " << c.progress;
    // The filled count depends only on the segment count and the percentage: 37 × 50 / 100 = 18.5
    // gives 18, and 37 × 15 / 100 = 5.55 gives 6.
    EXPECT_EQ(Pb_Filled_Count(Pb_Segment_Count(g), c.progress), c.filled) << c.w << "x" << c.h << " " << c.progress;
    EXPECT_EQ(int(Pb_Segments(g, c.progress).size()), c.drawn) << c.w << "x" << c.h << " " << c.progress;
  }
}

TEST(ProgressBarModel, SegmentRectangles) {
  const auto h = Pb_Segments({gkHorizontalBar, 100, 18, 8, 2, 2}, 100);
  ASSERT_EQ(h.size(), 9u);
  EXPECT_EQ(h[0], (TRect{2, 2, 10, 16}));
  // Segments step by 8 + 2 = 10, so the ninth starts at 2 + 8 × 10 = 82.
  EXPECT_EQ(h[8], (TRect{82, 2, 90, 16}));
  // Vertical bars fill upward from the bottom margin.
  const auto v = Pb_Segments({gkVerticalBar, 20, 100, 8, 3, 2}, 100);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0], (TRect{2, 90, 18, 98}));
  // Each vertical segment sits 11 above the last, its 8-pixel height plus the gap of 3.
  EXPECT_EQ(v[1], (TRect{2, 79, 18, 87}));
  EXPECT_GE(v.back().Top, 2);
}

TEST(ProgressBarModel, TextAndItsPlace) {
  EXPECT_EQ(Pb_Text(50), "50%");
  EXPECT_EQ(Pb_Text(0), "0%");
  int x = 0, y = 0;
  Pb_Text_Pos(100, 18, 20, 13, x, y);
  EXPECT_EQ(x, 39);  // (98 - 1 + 1 - 20) div 2
  EXPECT_EQ(y, 2);   // (17 - 1 + 2 - 13) div 2
  Pb_Text_Pos(10, 4, 30, 13, x, y);
  EXPECT_EQ(x, -10);  // -21 div 2: truncation toward zero
  EXPECT_EQ(y, -4);   // -9 div 2
}
