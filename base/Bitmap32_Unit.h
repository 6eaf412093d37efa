#pragma once
// A 32-bit ARGB bitmap (0xAARRGGBB per pixel, rows top to bottom, no padding). Toolkit-free; a widget can
// wrap Bits() in a QImage of format ARGB32 without copying.

#include <cstdint>
#include <vector>

#include "base/Color_Unit.h"

namespace qrn {

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { Set_Size(width, height); }

  // Resizes; a size below 0 counts as 0. New pixels are 0 (transparent black).
  void Set_Size(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(size_t(width_) * size_t(height_), 0);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }

  TColor32* Bits() { return pixels_.data(); }
  const TColor32* Bits() const { return pixels_.data(); }
  TColor32* Scan_Line(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
  const TColor32* Scan_Line(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }

  // Unchecked pixel access; the caller keeps x and y inside the bitmap.
  TColor32 Pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void Set_Pixel(int x, int y, TColor32 c) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = c; }

  void Fill(TColor32 c) { pixels_.assign(pixels_.size(), c); }

 private:
  int width_ = 0, height_ = 0;
  std::vector<TColor32> pixels_;
};

}  // namespace qrn
