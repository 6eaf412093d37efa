/*
 * Tests a layout model for a control panel. Each child is described by its alignment, its bounds
 * and its panel settings, and is placed inside a rectangle in the order of string sort keys.
 * Cp_Priority_Table turns an align order into one priority digit per alignment. Cp_Sort_Key builds
 * a child's key from that digit and a position. Cp_Layout uses both to write new bounds and a
 * placed flag for each child, and returns whether any child was laid out. Cp_Layout_Rect gives the
 * rectangle the children share once borders and margins are taken off.
 */
#include "components/OXT_Control_Panel_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

namespace {

// A control-panel child, the only kind whose Align_Size counts. As the expected bounds below show,
// 0 keeps its own size, a positive value is a percentage and -1 takes an equal share.
TCp_Child Panel(TAlign a, TBounds b, int align_size) {
  TCp_Child c;
  c.Align = a;
  c.Bounds = b;
  c.Is_Control_Panel = true;
  c.Align_Size = align_size;
  return c;
}

// An ordinary child with default visibility and no panel settings.
TCp_Child Plain(TAlign a, TBounds b) {
  TCp_Child c;
  c.Align = a;
  c.Bounds = b;
  return c;
}

struct Result {
  std::vector<TBounds> bounds;
  std::vector<bool> placed;
  bool any = false;
};

// Cp_Layout fills bounds and placed; between is the gap left between neighbouring children.
Result Lay_Out(const std::vector<TCp_Child>& kids, TRect r, TCpClientsAlignment mode, int between = 0,
               TCpAlignOrder order = camTBLR) {
  Result res;
  res.any = Cp_Layout(kids, r, mode, Cp_Priority_Table(order), between, res.bounds, res.placed);
  return res;
}

}  // namespace

TEST(ControlPanelModel, PriorityTables) {
  const struct {
    TCpAlignOrder order;
    const char* table;  // alNone, alTop, alBottom, alLeft, alRight, alClient
  } cases[] = {{camTBLR, "612345"}, {camLRTB, "634125"}, {camRTBL, "623415"},
               {camBRTL, "631425"}, {camTLBR, "613245"}, {camLBRT, "642135"}};
  // The digits follow the alignment order in the comment above, so camTBLR "612345" puts alTop
  // first at 1 and alNone last at 6.
  for (const auto& c : cases) {
    const auto t = Cp_Priority_Table(c.order);
    EXPECT_EQ(std::string(t.begin(), t.end()), c.table) << int(c.order);
  }
}

TEST(ControlPanelModel, SortKeysWrapIn32Bits) {
  const auto pr = Cp_Priority_Table(camTBLR);
  // A key is the priority digit, a dot and 8 hex digits of a 32-bit position; top children use
  // Top, so 12 gives 0000000C and -1 wraps to FFFFFFFF.
  EXPECT_EQ(Cp_Sort_Key(Plain(alTop, {0, 12, 5, 5}), ccaHorizontal, pr), "1.0000000C");
  EXPECT_EQ(Cp_Sort_Key(Plain(alTop, {0, -1, 5, 5}), ccaHorizontal, pr), "1.FFFFFFFF");
  // Bottom children use 7FFFFFFF minus (Top + Height): 10 + 20 = 30 gives 7FFFFFE1, so the child
  // with the lower bottom edge sorts first.
  EXPECT_EQ(Cp_Sort_Key(Plain(alBottom, {0, 10, 5, 20}), ccaHorizontal, pr), "2.7FFFFFE1");
  // Top + Height negative: 2147483647 - (-5) wraps to 80000004.
  EXPECT_EQ(Cp_Sort_Key(Plain(alBottom, {0, -25, 5, 20}), ccaHorizontal, pr), "2.80000004");
  // Right children work the same way with Left + Width: 30 + 10 = 40 gives 7FFFFFD7.
  EXPECT_EQ(Cp_Sort_Key(Plain(alRight, {30, 0, 10, 5}), ccaHorizontal, pr), "4.7FFFFFD7");
  // Client keys use Left when horizontal, Top when vertical and 0 when stacked.
  EXPECT_EQ(Cp_Sort_Key(Plain(alClient, {7, 9, 1, 1}), ccaHorizontal, pr), "5.00000007");
  EXPECT_EQ(Cp_Sort_Key(Plain(alClient, {7, 9, 1, 1}), ccaVertical, pr), "5.00000009");
  EXPECT_EQ(Cp_Sort_Key(Plain(alClient, {7, 9, 1, 1}), ccaStacked, pr), "5.00000000");
  // Fixed modes key on the decimal Left or Top, right-aligned in 10 characters, with no priority
  // digit.
  EXPECT_EQ(Cp_Sort_Key(Plain(alNone, {42, 9, 1, 1}), ccaHorizontalFixed, pr), "        42");
  EXPECT_EQ(Cp_Sort_Key(Plain(alNone, {42, -9, 1, 1}), ccaVerticalFixed, pr), "        -9");
}

TEST(ControlPanelModel, SizeSharesHorizontalAndVertical) {
  // Width 300, gap 4, AlignSize 0 (own size 50), 50 %, equal share.
  const std::vector<TCp_Child> h = {Panel(alClient, {0, 0, 50, 20}, 0), Panel(alClient, {100, 0, 60, 20}, 50),
                                    Panel(alClient, {200, 0, 60, 20}, -1)};
  // Two gaps of 4 leave 292, and the own-size 50 leaves 242. Half of that, 121, goes to the 50 %
  // panel and the other 121 to the equal-share panel, each starting 4 past the previous right
  // edge.
  Result r = Lay_Out(h, {0, 0, 300, 40}, ccaHorizontal, 4);
  ASSERT_TRUE(r.any);
  EXPECT_EQ(r.bounds[0], (TBounds{0, 0, 50, 40}));
  EXPECT_EQ(r.bounds[1], (TBounds{54, 0, 121, 40}));
  EXPECT_EQ(r.bounds[2], (TBounds{179, 0, 121, 40}));

  const std::vector<TCp_Child> v = {Panel(alClient, {0, 0, 20, 50}, 0), Panel(alClient, {0, 100, 20, 60}, 50),
                                    Panel(alClient, {0, 200, 20, 60}, -1)};
  // The same numbers apply along Y in the vertical mode.
  r = Lay_Out(v, {0, 0, 40, 300}, ccaVertical, 4);
  EXPECT_EQ(r.bounds[0], (TBounds{0, 0, 40, 50}));
  EXPECT_EQ(r.bounds[1], (TBounds{0, 54, 40, 121}));
  EXPECT_EQ(r.bounds[2], (TBounds{0, 179, 40, 121}));
}

TEST(ControlPanelModel, PlainClientGetsEqualShareWhateverItsSize) {
  // A plain control is not counted: with one 50 % panel, share = (296 - 148) / 1.
  const std::vector<TCp_Child> k = {Plain(alClient, {0, 0, 10, 10}), Panel(alClient, {50, 0, 10, 10}, 50)};
  Result r = Lay_Out(k, {0, 0, 300, 20}, ccaHorizontal, 4);
  EXPECT_EQ(r.bounds[0], (TBounds{0, 0, 148, 20}));
  EXPECT_EQ(r.bounds[1], (TBounds{152, 0, 148, 20}));
  // Three plain clients in 100 without a gap: 33 each, the last takes no remainder.
  const std::vector<TCp_Child> p = {Plain(alClient, {0, 0, 1, 1}), Plain(alClient, {1, 0, 1, 1}),
                                    Plain(alClient, {2, 0, 1, 1})};
  // 100 / 3 rounds down to 33, so the last client ends at 99 and one pixel stays empty.
  r = Lay_Out(p, {0, 0, 100, 10}, ccaHorizontal);
  EXPECT_EQ(r.bounds[2], (TBounds{66, 0, 33, 10}));
}

TEST(ControlPanelModel, FixedModesSpreadGapsWithTiesToEven) {
  const struct {
    std::vector<int> widths;
    std::vector<int> expect_x;
  } cases[] = {
      {{20}, {40}}, {{20, 20}, {20, 60}}, {{30, 30, 30}, {2, 35, 67}},  // d = 2.5: gaps 2, 3, 2, 3
  };
  for (const auto& c : cases) {
    std::vector<TCp_Child> kids;
    for (size_t i = 0; i < c.widths.size(); ++i) kids.push_back(Plain(alNone, {int(i) * 30, 0, c.widths[i], 10}));
    // A between of 99 does not enter the fixed-mode positions: one child of 20 gets 40 on each
    // side, and two children of 20 leave 60 for three gaps of 20.
    Result r = Lay_Out(kids, {0, 0, 100, 30}, ccaHorizontalFixed, 99);
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(r.bounds[i].Left, c.expect_x[i]) << c.widths.size() << " children, #" << i;
      EXPECT_EQ(r.bounds[i].Top, 10);  // height 10 centred in 30
    }
  }
  // An alLeft child fills the height; the key order is the Left order, not the child order.
  std::vector<TCp_Child> kids = {Plain(alNone, {50, 0, 20, 10}), Plain(alLeft, {0, 0, 20, 10})};
  // Width 100 less 40 leaves 60 for three gaps of 20; by Left order the alLeft child comes first
  // at x 20 and the other at 60.
  Result r = Lay_Out(kids, {0, 0, 100, 30}, ccaHorizontalFixed);
  EXPECT_EQ(r.bounds[1], (TBounds{20, 0, 20, 30}));
  EXPECT_EQ(r.bounds[0], (TBounds{60, 10, 20, 10}));
  // Vertical: an alTop child takes the width, others are centred horizontally.
  kids = {Plain(alTop, {0, 0, 10, 20}), Plain(alNone, {0, 40, 10, 20})};
  r = Lay_Out(kids, {0, 0, 30, 100}, ccaVerticalFixed);
  // Height 100 less 40 leaves 60 for three gaps of 20; the alNone child is centred at (30 - 10) /
  // 2 = 10.
  EXPECT_EQ(r.bounds[0], (TBounds{0, 20, 30, 20}));
  EXPECT_EQ(r.bounds[1], (TBounds{10, 60, 10, 20}));
}

TEST(ControlPanelModel, EdgesByAlignOrder) {
  const std::vector<TCp_Child> kids = {Plain(alTop, {0, 0, 10, 10}), Plain(alLeft, {0, 0, 15, 10}),
                                       Plain(alClient, {0, 0, 1, 1})};
  // With top before left, the top child takes the full width, the left child starts below it at y
  // 10, and the client gets the rest.
  Result r = Lay_Out(kids, {0, 0, 100, 50}, ccaHorizontal, 0, camTBLR);
  EXPECT_EQ(r.bounds[0], (TBounds{0, 0, 100, 10}));
  EXPECT_EQ(r.bounds[1], (TBounds{0, 10, 15, 40}));
  EXPECT_EQ(r.bounds[2], (TBounds{15, 10, 85, 40}));
  // With left before top, the left child takes the full height and the top child starts at x 15.
  r = Lay_Out(kids, {0, 0, 100, 50}, ccaHorizontal, 0, camLRTB);
  EXPECT_EQ(r.bounds[1], (TBounds{0, 0, 15, 50}));
  EXPECT_EQ(r.bounds[0], (TBounds{15, 0, 85, 10}));
  EXPECT_EQ(r.bounds[2], (TBounds{15, 10, 85, 40}));
  // Bottom and right children from the outer edge inwards, with the gap after each.
  const std::vector<TCp_Child> br = {Plain(alBottom, {0, 10, 5, 8}), Plain(alBottom, {0, 40, 5, 6}),
                                     Plain(alRight, {0, 0, 7, 5})};
  // The child with Top + Height 46 has the smaller key, so it sits at the bottom (50 - 6 = 44).
  // After a gap of 2 the other ends at 42 and starts at 34, and the right child's height stops at
  // 32.
  r = Lay_Out(br, {0, 0, 100, 50}, ccaHorizontal, 2);
  EXPECT_EQ(r.bounds[1], (TBounds{0, 44, 100, 6}));
  EXPECT_EQ(r.bounds[0], (TBounds{0, 34, 100, 8}));
  EXPECT_EQ(r.bounds[2], (TBounds{93, 0, 7, 32}));
}

TEST(ControlPanelModel, EqualKeysPlaceLaterChildFirstAndWrappedKeysLast) {
  std::vector<TCp_Child> kids = {Plain(alTop, {0, 5, 10, 10}), Plain(alTop, {0, 5, 10, 20})};
  // Both keys are 1.00000005; the later child is placed first at Top 0, and the earlier one goes
  // below its 20 pixels.
  Result r = Lay_Out(kids, {0, 0, 100, 100}, ccaHorizontal);
  EXPECT_EQ(r.bounds[1].Top, 0);
  EXPECT_EQ(r.bounds[0].Top, 20);
  // A negative Top sorts after the other top children; a bottom child with Top + Height < 0 after the
  // other bottom children.
  kids = {Plain(alTop, {0, -3, 10, 10}), Plain(alTop, {0, 50, 10, 10}), Plain(alBottom, {0, -30, 10, 10}),
          Plain(alBottom, {0, 20, 10, 10})};
  // Top -3 wraps to FFFFFFFD and sorts after Top 50. Top + Height -20 wraps past 7FFFFFFF and
  // sorts after the bottom child ending at 30, so that child takes y 90 and the wrapped one y 80.
  r = Lay_Out(kids, {0, 0, 100, 100}, ccaHorizontal);
  EXPECT_EQ(r.bounds[1].Top, 0);
  EXPECT_EQ(r.bounds[0].Top, 10);
  EXPECT_EQ(r.bounds[3].Top, 90);
  EXPECT_EQ(r.bounds[2].Top, 80);
}

TEST(ControlPanelModel, NothingToLayOut) {
  Result r = Lay_Out({}, {0, 0, 100, 100}, ccaHorizontal);
  EXPECT_FALSE(r.any);
  // alNone and hidden children are left out of the non-fixed modes.
  TCp_Child hidden = Plain(alClient, {1, 2, 3, 4});
  hidden.Visible = false;
  r = Lay_Out({Plain(alNone, {1, 2, 3, 4}), hidden}, {0, 0, 100, 100}, ccaStacked);
  EXPECT_FALSE(r.any);
  // A child that is not placed keeps its input bounds, and its placed flag is false.
  EXPECT_EQ(r.bounds[0], (TBounds{1, 2, 3, 4}));
  EXPECT_FALSE(r.placed[0]);
  // Stacked: every client gets the whole remaining rectangle.
  r = Lay_Out({Plain(alClient, {0, 0, 1, 1}), Plain(alClient, {5, 5, 1, 1}), Plain(alTop, {0, 0, 1, 10})},
              {0, 0, 60, 40}, ccaStacked);
  // The alTop child takes y 0 to 10, and each client gets the remaining 60 by 30.
  EXPECT_EQ(r.bounds[0], (TBounds{0, 10, 60, 30}));
  EXPECT_EQ(r.bounds[1], (TBounds{0, 10, 60, 30}));
}

TEST(ControlPanelModel, LayoutRectangle) {
  const TCp_Margins m{1, 2, 3, 4, 5, 2};
  // Each side moves in by 5 more than the first four margin fields: 1 + 5 = 6, 2 + 5 = 7, 200 - 3
  // - 5 = 192 and 100 - 4 - 5 = 91.
  EXPECT_EQ(Cp_Layout_Rect({0, 0, 200, 100}, m, 5, 0, taLeftJustify), (TRect{6, 7, 192, 91}));
  // The fourth argument 32 plus the last margin field 2 is cut from the side the alignment names:
  // left justify gives Left 34 and right justify gives Right 166, while centred cuts nothing.
  EXPECT_EQ(Cp_Layout_Rect({0, 0, 200, 100}, {0, 0, 0, 0, 0, 2}, 0, 32, taLeftJustify), (TRect{34, 0, 200, 100}));
  EXPECT_EQ(Cp_Layout_Rect({0, 0, 200, 100}, {0, 0, 0, 0, 0, 2}, 0, 32, taRightJustify), (TRect{0, 0, 166, 100}));
  EXPECT_EQ(Cp_Layout_Rect({0, 0, 200, 100}, {0, 0, 0, 0, 0, 2}, 0, 32, taCenter), (TRect{0, 0, 200, 100}));
}
