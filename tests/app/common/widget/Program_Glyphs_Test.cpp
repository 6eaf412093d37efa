#include "app/common/Program_Glyphs.h"

#include <gtest/gtest.h>

#include "platform/Image_List.h"

using namespace qrn;

// Disabled buttons emboss only the dark colours of the 16-colour palette (0x00BBGGRR: 000000, 000080,
// 008000, 008080, 800000, 800080, 808000, 7F7F7F, 0000FF, FF0000); a glyph without any of them would
// vanish when its action is disabled.
TEST(MainFormGlyphs, EveryGlyphKeepsADisabledPicture) {
  const QRgb dark[] = {qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),     qRgb(128, 128, 0), qRgb(0, 0, 128),
                       qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(127, 127, 127), qRgb(255, 0, 0),   qRgb(0, 0, 255)};
  TImage_List list(16, 16);
  Draw_Action_Glyphs(list);
  ASSERT_EQ(list.Count(), Glyph_Count);
  for (int g = 0; g < Glyph_Count; ++g) {
    const QImage img = list.Image(g);
    int dark_pixels = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (qAlpha(c) == 0) continue;
        EXPECT_EQ(qAlpha(c), 255) << "glyph " << g;
        EXPECT_NE(c | 0xFF000000u, qRgb(255, 0, 255)) << "glyph " << g << " uses the transparent colour";
        for (QRgb d : dark)
          if ((c | 0xFF000000u) == d) ++dark_pixels;
      }
    EXPECT_GT(dark_pixels, 0) << "glyph " << g << " would vanish when disabled";
  }
}
