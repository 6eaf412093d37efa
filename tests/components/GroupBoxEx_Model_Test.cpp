/*
 * Tests the geometry of a group box whose caption sits on the top, bottom, left or right edge. The
 * tests cover the frame and caption rectangles, the text alignment, the rotated start point of
 * side captions and the spaces padded around the caption text.
 */
#include "components/OXT_GroupBoxEx_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

TEST(GroupBoxExModel, FrameAndCaptionPlaces) {
  // Box 200 x 100, caption font "0" 13 high (D = 5), caption text 40 x 13.
  const struct {
    TGroupBoxCaptionPos pos;
    TRect frame;
    TRect caption;
    TGb_Text_Align align;
  } cases[] = {
      {gbTopLeft, {0, 5, 200, 100}, {8, 0, 184, 13}, TGb_Text_Align::Left},
      {gbTopMiddle, {0, 5, 200, 100}, {8, 0, 184, 13}, TGb_Text_Align::Centre},
      {gbTopRight, {0, 5, 200, 100}, {8, 0, 184, 13}, TGb_Text_Align::Right},
      {gbBottomLeft, {0, 0, 200, 95}, {8, 87, 184, 100}, TGb_Text_Align::Left},
      {gbBottomMiddle, {0, 0, 200, 95}, {8, 87, 184, 100}, TGb_Text_Align::Centre},
      {gbBottomRight, {0, 0, 200, 95}, {8, 87, 184, 100}, TGb_Text_Align::Right},
      {gbLeftTop, {5, 0, 200, 100}, {0, 8, 13, 84}, TGb_Text_Align::Left},
      {gbLeftMiddle, {5, 0, 200, 100}, {0, 8, 13, 84}, TGb_Text_Align::Centre},
      {gbLeftBottom, {5, 0, 200, 100}, {0, 8, 13, 84}, TGb_Text_Align::Right},
      {gbRightTop, {0, 0, 195, 100}, {187, 8, 200, 84}, TGb_Text_Align::Left},
      {gbRightMiddle, {0, 0, 195, 100}, {187, 8, 200, 84}, TGb_Text_Align::Centre},
      {gbRightBottom, {0, 0, 195, 100}, {187, 8, 200, 84}, TGb_Text_Align::Right},
  };
  for (const auto& c : cases) {
    // The frame moves in by D = 5 on the caption's side. The caption runs from 8 to the edge
    // length minus 16 along that side and is 13 thick; for example, a bottom caption starts at 100
    // - 13 = 87.
    EXPECT_EQ(Gb_Frame_Rect(c.pos, 200, 100, 13), c.frame) << int(c.pos);
    EXPECT_EQ(Gb_Caption_Rect(c.pos, 200, 100, 13), c.caption) << int(c.pos);
    // The second word of the position picks the alignment, so gbLeftBottom aligns Right.
    EXPECT_EQ(Gb_Text_Align(c.pos), c.align) << int(c.pos);
  }
}

TEST(GroupBoxExModel, SideStartPoints) {
  const struct {
    TGroupBoxCaptionPos pos;
    int x, y, escapement;
  } cases[] = {
      {gbLeftTop, 0, 48, 900},    {gbLeftMiddle, 0, 70, 900},     {gbLeftBottom, 0, 84, 900},
      {gbRightTop, 200, 8, 2700}, {gbRightMiddle, 200, 30, 2700}, {gbRightBottom, 200, 44, 2700},
  };
  for (const auto& c : cases) {
    // The text is 40 wide and 13 high. Left captions (900) start at x 0 and run upward, from 8 +
    // 40 = 48, (100 + 40) / 2 = 70 or 84. Right captions (2700) start at x 200 and run downward,
    // from 8, (100 - 40) / 2 = 30 or 84 - 40 = 44.
    const TGb_Side_Start s = Gb_Side_Start(c.pos, 200, 100, 40, 13);
    EXPECT_EQ(s.X, c.x) << int(c.pos);
    EXPECT_EQ(s.Y, c.y) << int(c.pos);
    EXPECT_EQ(s.Escapement, c.escapement) << int(c.pos);
  }
}

TEST(GroupBoxExModel, CaptionText) {
  // With the flag true, a space goes on each side. A left-side caption gets a second trailing
  // space, and a right-side caption gets a trailing space even when the flag is false.
  EXPECT_EQ(Gb_Caption_Text("Zoom", true, gbTopMiddle), " Zoom ");
  EXPECT_EQ(Gb_Caption_Text("Zoom", false, gbTopMiddle), "Zoom");
  EXPECT_EQ(Gb_Caption_Text("Zoom", true, gbLeftTop), " Zoom  ");
  EXPECT_EQ(Gb_Caption_Text("Zoom", false, gbRightBottom), "Zoom ");
  EXPECT_EQ(Gb_Caption_Text("Zoom", true, gbRightTop), " Zoom ");
}
