#include "components/OXT_Speed_Button_Model.h"

#include <gtest/gtest.h>

#include "platform/System_Colors.h"

using namespace qrn;

namespace {

QImage Solid(int w, int h, TColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Color_To_Color32(c));
  return img;
}

QRgb Rgb(TColor c) { return Color_To_Color32(Color_To_RGB(c)); }

struct Group {
  TSpeed_Button_Core b[3];
  int clicks[3] = {0, 0, 0};
  Group(int32_t index, bool all_up) {
    for (int i = 0; i < 3; ++i) {
      b[i].Group = [this] { return std::vector<TSpeed_Button_Core*>{&b[0], &b[1], &b[2]}; };
      b[i].Click = [this, i] { ++clicks[i]; };
      b[i].Set_GroupIndex(index);
    }
    b[0].Set_AllowAllUp(all_up);
  }
  void Click(int i) {
    b[i].Mouse_Down(true);
    b[i].Mouse_Up(5, 5);
  }
  std::string Downs() const {
    std::string s;
    for (const auto& x : b) s += x.Down ? 'D' : '-';
    return s;
  }
};

}  // namespace

TEST(SpeedButtonGlyph, CountFromGlyphShape) {
  const struct {
    int w, h, before, after;
  } cases[] = {{64, 16, 1, 4}, {96, 16, 1, 1}, {32, 16, 1, 2}, {50, 16, 2, 2}, {48, 16, 4, 3}, {16, 16, 3, 1}};
  for (const auto& c : cases) {
    TOXT_Button_Glyph g;
    g.Set_Glyph_Count(c.before);
    g.Set_Glyph(Solid(c.w, c.h, clOlive));
    EXPECT_EQ(g.Glyph_Count(), c.after) << c.w << "x" << c.h;
  }
}

TEST(SpeedButtonGlyph, DownSharesUpImageBelowThreeGlyphs) {
  TOXT_Button_Glyph g;
  g.Set_Glyph(Solid(32, 16, clRed));
  EXPECT_EQ(g.Make_State_Image(State_Down), g.Make_State_Image(State_Up));
  EXPECT_NE(g.Make_State_Image(State_Exclusive), g.Make_State_Image(State_Up));
  EXPECT_EQ(g.Make_State_Image(4), -1);
  TOXT_Button_Glyph three;
  QImage img = Solid(48, 16, clRed);
  for (int y = 0; y < 16; ++y)
    for (int x = 32; x < 48; ++x) img.setPixel(x, y, Rgb(clBlue));
  img.setPixel(0, 15, Rgb(clBlack));   // bottom-left of the up image: masked
  img.setPixel(32, 15, Rgb(clWhite));  // bottom-left of the down image
  three.Set_Glyph(img);
  const int down = three.Make_State_Image(State_Down);
  EXPECT_NE(down, three.Make_State_Image(State_Up));
  EXPECT_EQ(three.Glyph_List()->Image(down).pixel(3, 3), Rgb(clBlue));
  const int up = three.Make_State_Image(State_Up);
  EXPECT_EQ(qAlpha(three.Glyph_List()->Image(up).pixel(0, 15)), 0);
}

TEST(SpeedButtonGlyph, CacheSharesListsBySizeAndLivesFromFirstToLastGlyph) {
  ASSERT_EQ(Glyph_Cache, nullptr);
  {
    auto a = std::make_unique<TOXT_Button_Glyph>();
    auto b = std::make_unique<TOXT_Button_Glyph>();
    auto c = std::make_unique<TOXT_Button_Glyph>();
    a->Set_Glyph(Solid(16, 16, clRed));
    b->Set_Glyph(Solid(32, 16, clBlue));
    c->Set_Glyph(Solid(20, 20, clLime));
    for (auto* g : {a.get(), b.get(), c.get()}) g->Make_State_Image(State_Up);
    ASSERT_NE(Glyph_Cache, nullptr);
    EXPECT_EQ(Glyph_Cache->Count(), 2);
    EXPECT_EQ(a->Glyph_List(), b->Glyph_List());
    EXPECT_EQ(a->Glyph_List()->Used_Count(), 2);
    c.reset();
    EXPECT_EQ(Glyph_Cache->Count(), 1);
    // A freed slot is the next one taken: changing glyphs does not grow the list.
    TOXT_Glyph_List* list = a->Glyph_List();
    const int count = list->Count();
    for (int i = 0; i < 5; ++i) {
      b->Set_Glyph(Solid(16, 16, i % 2 ? clRed : clBlue));
      b->Make_State_Image(State_Up);
      b->Make_State_Image(State_Disabled);
    }
    EXPECT_EQ(list->Count(), count + 1);
    EXPECT_EQ(list->Used_Count(), 3);
  }
  EXPECT_EQ(Glyph_Cache, nullptr);
}

TEST(SpeedButtonGlyph, EmbossedDisabledPicture) {
  // Black pixel on a silver background: shadow where it is, highlight one pixel down and right.
  TOXT_Button_Glyph g;
  QImage img = Solid(4, 4, clSilver);
  img.setPixel(1, 1, Rgb(clBlack));
  img.setPixel(2, 0, Rgb(clWhite));  // light: disappears
  g.Set_Glyph(img);
  const int slot = g.Make_State_Image(State_Disabled);
  const QImage d = g.Glyph_List()->Image(slot);
  EXPECT_EQ(d.pixel(1, 1), Rgb(clBtnShadow));
  EXPECT_EQ(d.pixel(2, 2), Rgb(clBtnHighlight));
  int opaque = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) opaque += qAlpha(d.pixel(x, y)) != 0;
  EXPECT_EQ(opaque, 2);

  // White square on 0x808080 (not one of the dark colours): nothing left.
  TOXT_Button_Glyph w;
  QImage sq = Solid(6, 6, clGray);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) sq.setPixel(x, y, Rgb(clWhite));
  w.Set_Glyph(sq);
  const QImage dis = [&] {
    const int slot = w.Make_State_Image(State_Disabled);
    return w.Glyph_List()->Image(slot);
  }();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(qAlpha(dis.pixel(x, y)), 0) << x << "," << y;
  // A 0x7F7F7F pixel counts as dark.
  TOXT_Button_Glyph k;
  QImage dk = Solid(3, 3, clSilver);
  dk.setPixel(0, 0, qRgb(0x7F, 0x7F, 0x7F));
  k.Set_Glyph(dk);
  const int ks = k.Make_State_Image(State_Disabled);
  EXPECT_EQ(k.Glyph_List()->Image(ks).pixel(0, 0), Rgb(clBtnShadow));
  EXPECT_EQ(k.Glyph_List()->Image(ks).pixel(1, 1), Rgb(clBtnHighlight));
}

TEST(SpeedButtonGlyph, SuppliedDisabledImageIsRecoloured) {
  // Two images: the second is the disabled one; white -> highlight, 0x808080 -> shadow,
  // transparent colour (olive, bottom-left) -> button face, which is then masked.
  QImage img = Solid(8, 4, clOlive);
  img.setPixel(5, 1, Rgb(clWhite));
  img.setPixel(6, 1, Rgb(clGray));
  img.setPixel(6, 2, Rgb(clRed));
  TOXT_Button_Glyph g;
  g.Set_Glyph(img);
  ASSERT_EQ(g.Glyph_Count(), 2);
  EXPECT_EQ(g.Transparent_Color(), clOlive);
  const int slot = g.Make_State_Image(State_Disabled);
  const QImage d = g.Glyph_List()->Image(slot);
  EXPECT_EQ(d.pixel(1, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(d.pixel(2, 1), Rgb(clBtnShadow));
  EXPECT_EQ(d.pixel(2, 2), Rgb(clRed));
  EXPECT_EQ(qAlpha(d.pixel(0, 0)), 0);
}

TEST(SpeedButtonCore, GroupLatchingTable) {
  Group strict(1, false);
  const struct {
    int click;
    const char* downs;
  } steps[] = {{0, "D--"}, {1, "-D-"}, {1, "-D-"}, {2, "--D"}, {0, "D--"}};
  for (const auto& s : steps) {
    strict.Click(s.click);
    EXPECT_EQ(strict.Downs(), s.downs) << "after clicking " << s.click;
  }
  EXPECT_EQ(strict.clicks[1], 2);
  strict.b[0].Set_Down(false);  // a strict group's down button cannot be raised by writing
  EXPECT_EQ(strict.Downs(), "D--");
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
  EXPECT_EQ(loose.Downs(), "---");
  loose.Click(0);
  loose.b[0].Set_Down(false);
  EXPECT_EQ(loose.Downs(), "---");
}

TEST(SpeedButtonCore, GroupIndexZeroNeverLatches) {
  Group plain(0, false);
  plain.b[0].Set_Down(true);
  EXPECT_FALSE(plain.b[0].Down);
  plain.Click(0);
  EXPECT_FALSE(plain.b[0].Down);
  EXPECT_EQ(plain.clicks[0], 1);
  EXPECT_EQ(plain.b[0].State, State_Up);
}

TEST(SpeedButtonCore, ReleaseOutsideGivesNoClick) {
  Group g(1, false);
  g.b[0].Mouse_Down(true);
  EXPECT_EQ(g.b[0].State, State_Down);
  g.b[0].Mouse_Move(30, 5);  // dragged off the button (23 wide)
  EXPECT_EQ(g.b[0].State, State_Up);
  g.b[0].Mouse_Move(22, 22);  // the bottom edge still counts as inside
  EXPECT_EQ(g.b[0].State, State_Down);
  EXPECT_FALSE(g.b[0].Mouse_Up(-1, 5));
  EXPECT_EQ(g.clicks[0], 0);
  EXPECT_FALSE(g.b[0].Down);
  // A latched button released outside stays latched.
  g.Click(1);
  g.b[1].Mouse_Down(true);
  EXPECT_EQ(g.b[1].State, State_Exclusive);
  EXPECT_FALSE(g.b[1].Mouse_Up(5, 40));
  EXPECT_TRUE(g.b[1].Down);
  EXPECT_EQ(g.b[1].State, State_Exclusive);
  EXPECT_EQ(g.clicks[1], 1);
  // The right button does nothing.
  g.b[2].Mouse_Down(false);
  EXPECT_FALSE(g.b[2].Dragging);
}

TEST(SpeedButtonCore, DisabledAndAsIconStates) {
  TSpeed_Button_Core b;
  b.Enabled = false;
  b.Paint_State();
  EXPECT_EQ(b.State, State_Disabled);
  b.Mouse_Down(true);
  EXPECT_FALSE(b.Dragging);
  b.As_Icon = true;
  b.Paint_State();
  EXPECT_EQ(b.State, State_Up);
  b.Mouse_Down(true);
  EXPECT_FALSE(b.Dragging);
}

TEST(SpeedButtonCore, HotTracking) {
  TSpeed_Button_Core b;
  int repaints = 0;
  b.Repaint = [&] { ++repaints; };
  bool over = true;
  b.Cursor_Over = [&] { return over; };
  b.Mouse_Enter();
  EXPECT_FALSE(b.Mouse_In_Control);  // not flat
  b.Flat = true;
  b.Mouse_Enter(false, true);  // another window holds the capture
  EXPECT_FALSE(b.Mouse_In_Control);
  b.Mouse_Move(3, 3);  // tracking finds the cursor over the button
  EXPECT_TRUE(b.Mouse_In_Control);
  over = false;
  b.Update_Tracking();
  EXPECT_FALSE(b.Mouse_In_Control);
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
