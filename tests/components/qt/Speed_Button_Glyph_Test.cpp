/*
 * Checks the speed-button glyph: how many glyphs one image holds, the per-state images it adds to
 * a glyph list, and the disabled picture, embossed or recoloured. Lists live in the global
 * Glyph_Cache, which exists only from the first glyph that makes images to the last glyph's end.
 * Glyphs of the same size share a list, and slots freed by a glyph are taken again.
 */
#include "components/OXT_Speed_Button_Glyph.h"

#include <gtest/gtest.h>

#include "platform/System_Colors.h"

using namespace qrn;

namespace {

QImage Solid(int w, int h, TColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Color_To_Color32(c));
  return img;
}

// Resolves c through Color_To_RGB first, so system colours such as clBtnShadow compare as plain
// RGB pixels.
QRgb Rgb(TColor c) { return Color_To_Color32(Color_To_RGB(c)); }

}  // namespace

TEST(SpeedButtonGlyph, CountFromGlyphShape) {
  const struct {
    int w, h, before, after;
  } cases[] = {{64, 16, 1, 4}, {96, 16, 1, 1}, {32, 16, 1, 2}, {50, 16, 2, 2}, {48, 16, 4, 3}, {16, 16, 3, 1}};
  // A width that is 1 to 4 times the height sets the count to that multiple. Otherwise the earlier
  // count stays, as for 96 (six times the height) and for 50.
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
  // With fewer than three glyphs, the Down state reuses the Up slot; Exclusive gets a slot of its
  // own, and the unknown state 4 gives -1.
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
  // With three glyphs, Down takes the third, blue glyph.
  EXPECT_EQ(three.Glyph_List()->Image(down).pixel(3, 3), Rgb(clBlue));
  const int up = three.Make_State_Image(State_Up);
  // The image's bottom-left pixel sets the transparent colour, black here, so that pixel is masked
  // in the Up image.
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
    // a (16 square) and b (two 16-square glyphs) share one list, c (20 square) gets a second, and
    // dropping c frees its list.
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
    // Ten images over five rounds grow the list by only one slot, because each new glyph's images
    // take the slots its old ones gave back.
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
  // So the dark threshold lies between 0x7F7F7F and 0x808080.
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
  // The disabled image starts at x 4, so source pixel (5, 1) lands at (1, 1); red, not being white
  // or gray, passes unchanged.
  EXPECT_EQ(d.pixel(1, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(d.pixel(2, 1), Rgb(clBtnShadow));
  EXPECT_EQ(d.pixel(2, 2), Rgb(clRed));
  EXPECT_EQ(qAlpha(d.pixel(0, 0)), 0);
}
