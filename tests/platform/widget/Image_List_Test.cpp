/*
 * Tests the image list: a 48x16 strip cut into three 16x16 images, lookups outside the range,
 * drawing one image, and change callbacks.
 */
#include "platform/Image_List.h"

#include <gtest/gtest.h>

using namespace qrn;

TEST(ImageList, AddStripDrawAndChangeLinks) {
  TImage_List list(16, 16);
  int changes = 0;
  const int link = list.Register_Changes([&] { ++changes; });
  QImage strip(48, 16, QImage::Format_ARGB32);
  strip.fill(Qt::red);
  // Only the middle third is blue, so it becomes image 1.
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 0, 255));
  // Add_Strip returns the index of the first image added.
  EXPECT_EQ(list.Add_Strip(strip), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Image(1).pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_TRUE(list.Image(3).isNull());
  EXPECT_TRUE(list.Image(-1).isNull());
  // One notification for the whole strip, not one per image.
  EXPECT_EQ(changes, 1);

  QImage canvas(20, 20, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    list.Draw(p, 2, 2, 1);
    list.Draw(p, 2, 2, 7);  // outside the list: nothing
  }
  EXPECT_EQ(canvas.pixel(2, 2), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));

  list.Unregister_Changes(link);
  list.Delete(0);
  // The callback was removed, so Delete no longer counts.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Count(), 2);
}
