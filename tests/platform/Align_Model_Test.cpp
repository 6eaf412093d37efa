/*
 * Standard_Align places visible aligned items inside {0, 0, 100, 100}: top items stacked from the
 * top in order of their current y, bottom items at the bottom, left and right items in the band
 * between, and the client item in what is left; alNone and hidden items keep their bounds. Here
 * the tops take 7 + 10 = 17 rows and the bottom 6, leaving 77 rows between y 17 and 94; left takes
 * 12 columns and right 9, so the client spans x 12 to 91, 79 wide.
 */
#include "platform/Align_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

TEST(AlignModel, StandardAlignEdgesThenClient) {
  std::vector<TAlign_Item> items = {
      {alClient, {0, 0, 1, 1}, true},  {alTop, {0, 30, 5, 10}, true}, {alTop, {0, 2, 5, 7}, true},
      {alBottom, {0, 80, 5, 6}, true}, {alLeft, {0, 0, 12, 5}, true}, {alRight, {0, 0, 9, 5}, true},
      {alNone, {3, 4, 5, 6}, true},    {alTop, {0, 0, 5, 50}, false},
  };
  Standard_Align(items, {0, 0, 100, 100});
  EXPECT_EQ(items[2].Bounds, (TBounds{0, 0, 100, 7}));
  EXPECT_EQ(items[1].Bounds, (TBounds{0, 7, 100, 10}));
  EXPECT_EQ(items[3].Bounds, (TBounds{0, 94, 100, 6}));
  EXPECT_EQ(items[4].Bounds, (TBounds{0, 17, 12, 77}));
  EXPECT_EQ(items[5].Bounds, (TBounds{91, 17, 9, 77}));
  EXPECT_EQ(items[0].Bounds, (TBounds{12, 17, 79, 77}));
  EXPECT_EQ(items[6].Bounds, (TBounds{3, 4, 5, 6}));   // alNone untouched
  EXPECT_EQ(items[7].Bounds, (TBounds{0, 0, 5, 50}));  // hidden untouched
}
