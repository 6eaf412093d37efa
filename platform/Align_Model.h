#pragma once
// Toolkit-free part of the platform's child alignment: the Align values, rectangles, and the standard
// alignment of a container (edges first, in the order top, bottom, left, right, then clients).

#include <cstdint>
#include <vector>

namespace qrn {

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A rectangle by its edges (Right and Bottom exclusive).
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// A control's bounds by position and size.
struct TBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TBounds&) const = default;
};

struct TAlign_Item {
  TAlign Align = alNone;
  TBounds Bounds;
  bool Visible = true;
};

// Places the visible aligned items inside `rect`: top children from the top down (ordered by Top),
// bottom children from the bottom up (ordered by their bottom edge, lowest first), then left children
// (by Left) and right children (by right edge, rightmost first); every client child gets what is left.
// Items of equal position keep their list order. alNone items and hidden items are left alone.
void Standard_Align(std::vector<TAlign_Item>& items, TRect rect);

}  // namespace qrn
