#pragma once
// A 32-bit ARGB bitmap (0xAARRGGBB per pixel, rows top to bottom, no padding). Toolkit-free; a widget can
// wrap Bits() in a QImage of format ARGB32 without copying.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/Color_Unit.h"

namespace qrn {

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { Set_Size(width, height); }

  // The most bytes a bitmap holds: what a toolkit picture wrapping it can address.
  static constexpr int64_t Max_Bytes = 0x7FFFFFFF;
  // True when a bitmap of width x height (below 0 counts as 0) stays within Max_Bytes.
  static bool Fits(int width, int height) {
    return int64_t(width > 0 ? width : 0) * int64_t(height > 0 ? height : 0) <= Max_Bytes / int64_t(sizeof(TColor32));
  }

  // Resizes; a size below 0 counts as 0. New pixels are 0 (transparent black). A size past Max_Bytes, or
  // memory that cannot be had, throws std::bad_alloc and leaves the bitmap as it was.
  void Set_Size(int width, int height) {
    if (!Fits(width, height)) throw std::bad_alloc();
    const int w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    pixels_.assign(size_t(w) * size_t(h), 0);
    width_ = w;
    height_ = h;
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
