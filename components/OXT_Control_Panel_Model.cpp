/*
 * Holds the toolkit-free part of the control panel layout. The priority table gives each Align
 * value a leading key character, and Cp_Sort_Key turns a child into a string whose order is its
 * layout order. Cp_Layout collects the visible children into a list kept sorted by those keys. In
 * the free modes it first docks top, bottom, left and right children against the rectangle one by
 * one. The children that remain are then shared out by mode: sized along one axis, stacked on top
 * of each other, or spaced evenly in a fixed mode.
 */
#include "components/OXT_Control_Panel_Model.h"

#include <algorithm>
#include <cstdio>

#include "base/Numeric_Unit.h"
#include "base/Text_Case_Unit.h"

namespace qrn {

namespace {

// The four edges in priority order for each align order (T, B, L, R letters).
constexpr const char* kOrderNames[14] = {"TBLR", "TLRB", "BLRT", "LRTB", "LTBR", "RTBL", "TRBL",
                                         "RBLT", "BLTR", "LTRB", "LBRT", "BRTL", "RTLB", "TLBR"};

// One child of the sorted list: its upper-cased sort key and its index into `children`.
struct TEntry {
  std::string key;
  size_t index;
};

}  // namespace

// The default table is used for a child whose Align has no letter. Each of the four letters then
// gets the character of its position in the order name, so an edge listed earlier sorts first.
// With camTLRB the result is T '1', L '2', R '3' and B '4'. An order past 13 falls back to TBLR.
TCp_Priority_Table Cp_Priority_Table(TCpAlignOrder order) {
  TCp_Priority_Table t = {'6', '1', '2', '3', '4', '5'};
  const char* name = kOrderNames[order < 14 ? order : 0];
  for (int i = 0; i < 4; ++i) {
    const char c = char('1' + i);
    switch (name[i]) {
      case 'T': t[alTop] = c; break;
      case 'B': t[alBottom] = c; break;
      case 'L': t[alLeft] = c; break;
      case 'R': t[alRight] = c; break;
    }
  }
  return t;
}

std::string Cp_Sort_Key(const TCp_Child& child, TCpClientsAlignment mode, const TCp_Priority_Table& priority) {
  char buf[32];
  const TBounds& b = child.Bounds;
  if (Is_Fixed_Mode(mode)) {
    // Fixed modes sort only by position along the axis. The right-justified width-10 field makes
    // string order match numeric order for non-negative values.
    std::snprintf(buf, sizeof buf, "%10d", mode == ccaHorizontalFixed ? b.Left : b.Top);
    return buf;
  }
  // Positions wrap around in 32 bits as the key shows them.
  uint32_t pos = 0;
  switch (child.Align) {
    case alTop: pos = uint32_t(b.Top); break;
    // Measured from the far edge, so a child whose lower edge is further down sorts earlier. For
    // Top 100 and Height 20, pos = 0x7FFFFFFF − 120 = 0x7FFFFF87.
    case alBottom: pos = 0x7FFFFFFFu - (uint32_t(b.Top) + uint32_t(b.Height)); break;
    case alLeft: pos = uint32_t(b.Left); break;
    case alRight: pos = 0x7FFFFFFFu - (uint32_t(b.Left) + uint32_t(b.Width)); break;
    case alClient: pos = mode == ccaHorizontal ? uint32_t(b.Left) : mode == ccaVertical ? uint32_t(b.Top) : 0u; break;
    default: break;
  }
  // The key is the priority character, a dot and eight hex digits, so the edge priority decides
  // first and the position second. An Align above alClient uses entry 0.
  std::snprintf(buf, sizeof buf, "%c.%08X", priority[child.Align <= alClient ? child.Align : 0], unsigned(pos));
  return buf;
}

// Example: a client rectangle of 0,0,185,41 with zero margins, inset 2, a 30-pixel left-justified
// caption and Between 4 gives Left 36, Top 2, Right 183 and Bottom 39.
TRect Cp_Layout_Rect(TRect r, const TCp_Margins& m, int32_t inset, int32_t caption_width, TAlignment alignment) {
  r.Left += m.Left;
  r.Top += m.Top;
  r.Right -= m.Right;
  r.Bottom -= m.Bottom;
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
  if (caption_width > 0) {
    if (alignment == taLeftJustify)
      r.Left += caption_width + m.Between;
    else if (alignment == taRightJustify)
      r.Right -= caption_width + m.Between;
  }
  return r;
}

bool Cp_Layout(const std::vector<TCp_Child>& children, TRect r, TCpClientsAlignment mode,
               const TCp_Priority_Table& priority, int32_t between, std::vector<TBounds>& bounds,
               std::vector<bool>& placed) {
  // Every child's bounds start as its current bounds, so a child that is not placed keeps its
  // bounds unchanged.
  bounds.resize(children.size());
  placed.assign(children.size(), false);
  for (size_t i = 0; i < children.size(); ++i) bounds[i] = children[i].Bounds;
  if (children.empty()) return false;

  int64_t fixed_sum = 0, percent_sum = 0, counted = 0;
  const bool fixed = Is_Fixed_Mode(mode);
  std::vector<TEntry> list;
  for (size_t i = 0; i < children.size(); ++i) {
    const TCp_Child& c = children[i];
    if (!c.Visible) continue;
    // In the free modes an alNone child is skipped and keeps its place; the fixed modes place
    // every visible child.
    if (!fixed && c.Align == alNone) continue;
    const std::string key = Ascii_Upper(Cp_Sort_Key(c, mode, priority));
    // Only alClient control panels in the horizontal or vertical mode take part: own-size panels
    // add to fixed_sum, percentage panels add to percent_sum, and each is counted.
    if (!fixed && c.Align == alClient && c.Is_Control_Panel && (mode == ccaHorizontal || mode == ccaVertical)) {
      if (c.Align_Size == 0) {
        fixed_sum += mode == ccaHorizontal ? c.Bounds.Width : c.Bounds.Height;
        ++counted;
      } else if (c.Align_Size >= 1 && c.Align_Size <= 100) {
        percent_sum += c.Align_Size;
        ++counted;
      }
    }
    // Before every entry with an equal key: among equal keys the later child comes first.
    auto at = std::lower_bound(list.begin(), list.end(), key,
                               [](const TEntry& e, const std::string& k) { return e.key < k; });
    list.insert(at, TEntry{key, i});
  }
  if (list.empty()) return false;

  size_t first = 0;
  // Edge children dock in key order, each taking a strip off `r` plus the gap. The loop stops at
  // the first entry that is not an edge child, and that entry and every one after it are shared
  // out by mode below.
  if (!fixed) {
    for (; first < list.size(); ++first) {
      const size_t i = list[first].index;
      const TAlign a = children[i].Align;
      TBounds& b = bounds[i];
      if (a == alTop) {
        b = {r.Left, r.Top, r.Width(), b.Height};
        r.Top += b.Height + between;
      } else if (a == alBottom) {
        b = {r.Left, r.Bottom - b.Height, r.Width(), b.Height};
        r.Bottom -= b.Height + between;
      } else if (a == alLeft) {
        b = {r.Left, r.Top, b.Width, r.Height()};
        r.Left += b.Width + between;
      } else if (a == alRight) {
        b = {r.Right - b.Width, r.Top, b.Width, r.Height()};
        r.Right -= b.Width + between;
      } else {
        break;
      }
      placed[i] = true;
    }
  }

  const int64_t n = int64_t(list.size() - first);
  auto size_of = [&](const TCp_Child& c, int64_t base, int64_t share, bool horizontal) -> int64_t {
    // A percentage panel gets its share of `base`, an own-size panel keeps its width or height,
    // and every other child gets the equal share.
    if (c.Is_Control_Panel && c.Align_Size >= 1 && c.Align_Size <= 100) return c.Align_Size * base / 100;
    if (c.Is_Control_Panel && c.Align_Size == 0) return horizontal ? c.Bounds.Width : c.Bounds.Height;
    return share;
  };

  switch (mode) {
    case ccaHorizontal:
    case ccaVertical: {
      const bool horizontal = mode == ccaHorizontal;
      int64_t free = horizontal ? r.Width() : r.Height();
      if (n > 1) free -= int64_t(between) * (n - 1);
      int64_t base = free, share = 0;
      // Example: width 200, gap 0, and three remaining children: a 50-pixel own-size panel, a 25%
      // panel and a plain child. free becomes 150 and base 150; the percentage takes 37, leaving
      // 113 as the plain child's share, for a total of 200.
      if (counted > 0) {
        free -= fixed_sum;
        base = free;
        if (percent_sum > 0) free -= base * percent_sum / 100;
      }
      // When every remaining child is counted, share stays 0.
      if (n - counted > 0) share = free / (n - counted);
      for (size_t k = first; k < list.size(); ++k) {
        const size_t i = list[k].index;
        const int32_t size = Clamp_To_Int32(size_of(children[i], base, share, horizontal));
        if (horizontal) {
          bounds[i] = {r.Left, r.Top, size, r.Height()};
          r.Left += size + between;
        } else {
          bounds[i] = {r.Left, r.Top, r.Width(), size};
          r.Top += size + between;
        }
        placed[i] = true;
      }
      break;
    }
    // Every remaining child fills the whole rectangle.
    case ccaStacked:
      for (size_t k = first; k < list.size(); ++k) {
        const size_t i = list[k].index;
        bounds[i] = {r.Left, r.Top, r.Width(), r.Height()};
        placed[i] = true;
      }
      break;
    // The space left after the children's own sizes is split into list.size() + 1 gaps. Each gap
    // is rounded from the running total, so rounding errors do not build up. For 10 free pixels
    // and 2 children, d = 3.33 and the gaps are 3, 4 and 3.
    case ccaHorizontalFixed:
    case ccaVerticalFixed: {
      const bool horizontal = mode == ccaHorizontalFixed;
      int64_t sum = 0;
      for (const TEntry& e : list) sum += horizontal ? children[e.index].Bounds.Width : children[e.index].Bounds.Height;
      const double free = double((horizontal ? r.Width() : r.Height()) - sum);
      const double d = free / double(list.size() + 1);
      double acc = 0;
      int k = 1;
      auto gap = [&]() {
        const int32_t g = Round_To_Int32(k * d - acc);
        acc += g;
        return g;
      };
      int32_t pos = (horizontal ? r.Left : r.Top) + gap();
      for (const TEntry& e : list) {
        ++k;
        const int32_t g = gap();
        const TCp_Child& c = children[e.index];
        TBounds& b = bounds[e.index];
        if (horizontal) {
          // A left- or right-aligned child is stretched across the full height; any other child
          // keeps its size and is centred across.
          if (c.Align == alLeft || c.Align == alRight)
            b = {pos, r.Top, b.Width, r.Height()};
          else
            b = {pos, r.Top + (r.Height() - b.Height) / 2, b.Width, b.Height};
          pos += b.Width + g;
        } else {
          if (c.Align == alTop || c.Align == alBottom)
            b = {r.Left, pos, r.Width(), b.Height};
          else
            b = {r.Left + (r.Width() - b.Width) / 2, pos, b.Width, b.Height};
          pos += b.Height + g;
        }
        placed[e.index] = true;
      }
      break;
    }
  }
  return true;
}

}  // namespace qrn
