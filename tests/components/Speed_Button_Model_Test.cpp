/*
 * Tests the speed button model: group latching by GroupIndex and AllowAllUp, press, drag and
 * release states, disabled and icon painting, flat hot tracking, and the glyph and caption layout
 * function. The Group fixture links three buttons through a shared Group callback and counts each
 * button's Click calls, so a test can click by index and read the latch pattern as a string.
 */
#include "components/OXT_Speed_Button_Model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qrn;

namespace {

struct Group {
  TSpeed_Button_Model b[3];
  int clicks[3] = {0, 0, 0};
  Group(int32_t index, bool all_up) {
    for (int i = 0; i < 3; ++i) {
      // The lambdas capture this, so a copied Group's buttons would still point at the original's
      // members.
      b[i].Group = [this] { return std::vector<TSpeed_Button_Model*>{&b[0], &b[1], &b[2]}; };
      b[i].Click = [this, i] { ++clicks[i]; };
      b[i].Set_GroupIndex(index);
    }
    // AllowAllUp is written on b[0] only; the loose case shows that a write on one button reaches
    // all three.
    b[0].Set_AllowAllUp(all_up);
  }
  void Click(int i) {
    b[i].Mouse_Down(true);
    // Releases at (5, 5), inside the button, so the press counts as a click.
    b[i].Mouse_Up(5, 5);
  }
  std::string Downs() const {
    std::string s;
    // Gives one character per button, 'D' when down, for example "-D-".
    for (const auto& x : b) s += x.Down ? 'D' : '-';
    return s;
  }
};

}  // namespace

TEST(SpeedButtonModel, GroupLatchingTable) {
  Group strict(1, false);
  const struct {
    int click;
    const char* downs;
  } steps[] = {{0, "D--"}, {1, "-D-"}, {1, "-D-"}, {2, "--D"}, {0, "D--"}};
  for (const auto& s : steps) {
    strict.Click(s.click);
    EXPECT_EQ(strict.Downs(), s.downs) << "after clicking " << s.click;
  }
  // Clicking the already-down button in a strict group keeps it down but still fires Click, so
  // clicks[1] is 2.
  EXPECT_EQ(strict.clicks[1], 2);
  strict.b[0].Set_Down(false);  // a strict group's down button cannot be raised by writing
  EXPECT_EQ(strict.Downs(), "D--");
  // Writing Down on another member raises the previous one, and the new one paints
  // State_Exclusive.
  strict.b[2].Set_Down(true);
  EXPECT_EQ(strict.Downs(), "--D");
  EXPECT_EQ(strict.b[0].State, State_Up);
  EXPECT_EQ(strict.b[2].State, State_Exclusive);

  // AllowAllUp written on one button reaches the whole group: the down button can be raised.
  Group loose(2, false);
  loose.Click(1);
  loose.b[2].Set_AllowAllUp(true);
  EXPECT_TRUE(loose.b[0].AllowAllUp());
  EXPECT_TRUE(loose.b[1].AllowAllUp());
  loose.Click(1);
  // With AllowAllUp, clicking the down button raises it and leaves the group all up.
  EXPECT_EQ(loose.Downs(), "---");
  loose.Click(0);
  loose.b[0].Set_Down(false);
  EXPECT_EQ(loose.Downs(), "---");
}

TEST(SpeedButtonModel, GroupIndexZeroNeverLatches) {
  Group plain(0, false);
  // GroupIndex 0 ignores Set_Down(true); a click fires but never latches.
  plain.b[0].Set_Down(true);
  EXPECT_FALSE(plain.b[0].Down);
  plain.Click(0);
  EXPECT_FALSE(plain.b[0].Down);
  EXPECT_EQ(plain.clicks[0], 1);
  EXPECT_EQ(plain.b[0].State, State_Up);
}

TEST(SpeedButtonModel, ReleaseOutsideGivesNoClick) {
  Group g(1, false);
  g.b[0].Mouse_Down(true);
  EXPECT_EQ(g.b[0].State, State_Down);
  g.b[0].Mouse_Move(30, 5);  // dragged off the button (23 wide)
  EXPECT_EQ(g.b[0].State, State_Up);
  // At (22, 22) the button counts as still inside, but at x 30 it does not.
  g.b[0].Mouse_Move(22, 22);  // the bottom edge still counts as inside
  EXPECT_EQ(g.b[0].State, State_Down);
  EXPECT_FALSE(g.b[0].Mouse_Up(-1, 5));
  EXPECT_EQ(g.clicks[0], 0);
  EXPECT_FALSE(g.b[0].Down);
  // A latched button released outside stays latched.
  g.Click(1);
  g.b[1].Mouse_Down(true);
  // Pressing a latched button shows State_Exclusive, and releasing outside neither clicks nor
  // unlatches it.
  EXPECT_EQ(g.b[1].State, State_Exclusive);
  EXPECT_FALSE(g.b[1].Mouse_Up(5, 40));
  EXPECT_TRUE(g.b[1].Down);
  EXPECT_EQ(g.b[1].State, State_Exclusive);
  EXPECT_EQ(g.clicks[1], 1);
  // The right button does nothing.
  g.b[2].Mouse_Down(false);
  EXPECT_FALSE(g.b[2].Dragging);
}

TEST(SpeedButtonModel, DisabledAndAsIconStates) {
  TSpeed_Button_Model b;
  b.Enabled = false;
  b.Paint_State();
  EXPECT_EQ(b.State, State_Disabled);
  b.Mouse_Down(true);
  EXPECT_FALSE(b.Dragging);
  b.As_Icon = true;
  b.Paint_State();
  // As_Icon paints State_Up even while disabled, yet a press still starts no drag.
  EXPECT_EQ(b.State, State_Up);
  b.Mouse_Down(true);
  EXPECT_FALSE(b.Dragging);
}

TEST(SpeedButtonModel, HotTracking) {
  TSpeed_Button_Model b;
  int repaints = 0;
  b.Repaint = [&] { ++repaints; };
  bool over = true;
  b.Cursor_Over = [&] { return over; };
  b.Mouse_Enter();
  // Hot tracking needs Flat, and it does not start on Mouse_Enter while another window holds the
  // capture.
  EXPECT_FALSE(b.Mouse_In_Control);  // not flat
  b.Flat = true;
  b.Mouse_Enter(false, true);  // another window holds the capture
  EXPECT_FALSE(b.Mouse_In_Control);
  b.Mouse_Move(3, 3);  // tracking finds the cursor over the button
  EXPECT_TRUE(b.Mouse_In_Control);
  over = false;
  b.Update_Tracking();
  EXPECT_FALSE(b.Mouse_In_Control);
  // Two repaints: one on entering, one on leaving.
  EXPECT_EQ(repaints, 2);
}

TEST(SpeedButtonLayout, FaceLayoutTable) {
  const struct {
    TRect client;
    TPoint offset;
    int tw, th, gw, gh;
    TButtonLayout layout;
    int mx, my, s;
    bool rtl;
    TPoint g;
    TRect t;
  } cases[] = {
      // The application's buttons: flat frame, margins 1, caption 256 beyond the glyph.
      {{1, 1, 22, 21}, {0, 0}, 30, 13, 16, 16, blGlyphLeft, 1, 1, 256, false, {2, 2}, {274, 5, 304, 18}},
      {{1, 1, 22, 21}, {1, 1}, 0, 0, 16, 16, blGlyphLeft, 1, 1, 256, false, {3, 3}, {19, 12, 19, 12}},
      // Margin and spacing -1: a third of the free room each.
      {{0, 0, 40, 40}, {0, 0}, 20, 10, 16, 16, blGlyphTop, 3, -1, -1, false, {3, 4}, {10, 24, 30, 34}},
      {{0, 0, 40, 40}, {0, 0}, 20, 10, 16, 16, blGlyphBottom, 3, 2, -1, false, {3, 22}, {10, 6, 30, 16}},
      {{0, 0, 60, 20}, {0, 0}, 20, 10, 16, 16, blGlyphRight, 2, 3, 4, false, {42, 3}, {18, 5, 38, 15}},
      {{0, 0, 60, 20}, {0, 0}, 20, 10, 16, 16, blGlyphRight, 2, 3, 4, true, {2, 3}, {22, 5, 42, 15}},
      {{0, 0, 60, 20}, {0, 0}, 20, 10, 16, 16, blGlyphLeft, 2, -1, 4, false, {2, 10}, {22, 5, 42, 15}},
  };
  for (const auto& c : cases) {
    TPoint g;
    TRect t;
    Calc_Button_Layout(c.client, c.offset, c.tw, c.th, c.gw, c.gh, c.layout, c.mx, c.my, c.s, c.rtl, g, t);
    EXPECT_EQ(g, c.g) << int(c.layout) << " " << g.X << "," << g.Y;
    EXPECT_EQ(t, c.t) << int(c.layout) << " " << t.Left << "," << t.Top << "," << t.Right << "," << t.Bottom;
  }
}
