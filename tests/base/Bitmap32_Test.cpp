// The bitmap's size: a size past what a picture can address is refused as an allocation failure and
// leaves the bitmap as it was.

#include "base/Bitmap32_Unit.h"

#include <new>

#include <gtest/gtest.h>

namespace {

using qrn::TBitmap32;

TEST(Bitmap32, ASizePastTheLimitThrowsAndLeavesTheBitmapAsItWas) {
  TBitmap32 b(3, 2);
  b.Set_Pixel(2, 1, 0xFF123456u);
  const struct { int width, height; } too_large[] = {{2147483647, 2147483647}, {2400, 240000}, {65536, 8193}};
  for (const auto& s : too_large) {
    EXPECT_FALSE(TBitmap32::Fits(s.width, s.height)) << s.width << " x " << s.height;
    EXPECT_THROW(b.Set_Size(s.width, s.height), std::bad_alloc) << s.width << " x " << s.height;
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Pixel(2, 1), 0xFF123456u);
  }
  // The largest picture that fits, and sizes below 0, which count as 0.
  EXPECT_TRUE(TBitmap32::Fits(65536, 8191));
  EXPECT_TRUE(TBitmap32::Fits(-5, 2147483647));
  b.Set_Size(-5, 4);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_TRUE(b.Empty());
}

}  // namespace
