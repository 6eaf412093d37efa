/*
 * Computes the standard alignment without any toolkit. Each aligned kind is gathered in turn,
 * ordered by a sort key, and stacked against one free rectangle that shrinks as edge items take
 * their strips. Client items share whatever is left.
 */
#include "platform/Align_Model.h"

#include <algorithm>

namespace qrn {

namespace {

// Bottom and right items sort by their negated far edge, so the one reaching furthest is placed
// against the edge first. Bottoms at 100 and 80 give keys -100 and -80. The 64-bit sum keeps Top +
// Height from overflowing.
int64_t Sort_Position(const TAlign_Item& it) {
  const TBounds& b = it.Bounds;
  switch (it.Align) {
    case alTop: return b.Top;
    case alBottom: return -(int64_t(b.Top) + b.Height);
    case alLeft: return b.Left;
    case alRight: return -(int64_t(b.Left) + b.Width);
    default: return 0;
  }
}

}  // namespace

void Standard_Align(std::vector<TAlign_Item>& items, TRect r) {
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TAlign_Item*> list;
    for (auto& it : items)
      if (it.Visible && it.Align == a) list.push_back(&it);
    // The stable sort leaves items with equal keys in list order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TAlign_Item* x, const TAlign_Item* y) { return Sort_Position(*x) < Sort_Position(*y); });
    for (TAlign_Item* it : list) {
      TBounds& b = it->Bounds;
      switch (a) {
        case alTop:
          b = {r.Left, r.Top, r.Width(), b.Height};
          r.Top += b.Height;
          break;
        case alBottom:
          b = {r.Left, r.Bottom - b.Height, r.Width(), b.Height};
          r.Bottom -= b.Height;
          break;
        case alLeft:
          b = {r.Left, r.Top, b.Width, r.Height()};
          r.Left += b.Width;
          break;
        case alRight:
          b = {r.Right - b.Width, r.Top, b.Width, r.Height()};
          r.Right -= b.Width;
          break;
        // Clients do not shrink r, so every client item gets the same remaining rectangle.
        default: b = {r.Left, r.Top, r.Width(), r.Height()}; break;
      }
    }
  }
}

}  // namespace qrn
