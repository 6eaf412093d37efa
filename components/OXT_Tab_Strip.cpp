/*
 * Computes the geometry of an owner-drawn tab strip. Layout places each tab along the band, wraps
 * tabs into rows when multi-line, stacks the rows so the selected tab's row is next to the page,
 * and derives the page's display area. Tab_Rect, Draw_Rect and Hit_Test then read the rectangles,
 * selection and options that Layout stored, so Layout must run first. Free helpers place the icon
 * and caption inside a tab and handle '&' accelerators and blank trimming. TTab_Tracker follows
 * the hovered and pressed tab for drag shifting, and Dock_Order orders children by static index,
 * then by original rank.
 */
#include "components/OXT_Tab_Strip.h"

#include <algorithm>
#include <numeric>

namespace qrn {

using namespace tab_metrics;

void TTab_Strip_Layout::Layout(const std::vector<TTab_Measure>& tabs, int text_height, int image_width,
                               int image_height, int selected, int client_width, int client_height,
                               const TTab_Strip_Options& options) {
  options_ = options;
  const int n = int(tabs.size());
  // A selection outside the tabs becomes -1, and the rows are then stacked as if row 0 held the
  // selection.
  selected_ = (selected >= 0 && selected < n) ? selected : -1;
  tab_height_ = options.tab_height > 0 ? options.tab_height : std::max(text_height, image_height) + kPad_Y;
  const int H = tab_height_;
  const bool vertical = options.vertical;
  const int along = vertical ? client_height : client_width;
  const int across = vertical ? client_width : client_height;
  // Button-style tabs start flush at 0 with kButton_Gap between them; plain tabs start at kEdge
  // and touch each other.
  const int gap = options.buttons ? kButton_Gap : 0;
  const int start = options.buttons ? 0 : kEdge;

  // Positions along the band and row numbers.
  std::vector<int> pos(static_cast<size_t>(n)), len(static_cast<size_t>(n)), row(static_cast<size_t>(n));
  int p = start, r = 0;
  for (int i = 0; i < n; ++i) {
    int w = options.tab_width > 0 ? options.tab_width : tabs[size_t(i)].text_width + 2 * kPad_X;
    if (options.tab_width <= 0 && tabs[size_t(i)].has_icon) w += image_width + kIcon_Gap;
    // A wrap needs at least one tab already in the row (p > start), so a tab wider than the band
    // sits alone on its row.
    if (options.multi_line && p > start && p + w > along - kEdge) {
      ++r;
      p = start;
    }
    pos[size_t(i)] = p;
    len[size_t(i)] = w;
    row[size_t(i)] = r;
    p += w + gap;
  }
  rows_ = r + 1;
  const int sel_row = selected_ >= 0 ? row[size_t(selected_)] : 0;
  const int pitch = H + gap;
  const bool far_side = options.position == tpBottomRight;

  rects_.assign(size_t(n), TTab_Rect{});
  for (int i = 0; i < n; ++i) {
    // Rotates the rows so the selected row gets v = 0. With rows_ = 3 and sel_row = 1, row 1 gets
    // v 0, row 2 gets v 1 and row 0 gets v 2. outer = rows_ - 1 - v then puts v 0 farthest from
    // the outer edge, next to the page.
    const int v = (row[size_t(i)] - sel_row + rows_) % rows_;  // 0 = next to the page
    const int outer = rows_ - 1 - v;
    int a0, a1;  // across the band
    if (!far_side) {
      a0 = start + outer * pitch;
      a1 = a0 + H;
    } else {
      a1 = across - start - outer * pitch;
      a0 = a1 - H;
    }
    const int b0 = pos[size_t(i)], b1 = b0 + len[size_t(i)];
    rects_[size_t(i)] = vertical ? TTab_Rect{a0, b0, a1, b1} : TTab_Rect{b0, a0, b1, a1};
  }
  // The page-side edge of the whole band, which the display rectangle below starts from.
  band_edge_ = far_side ? across - start - rows_ * pitch : start + rows_ * pitch;

  const int W = client_width, Hc = client_height;
  if (!options.show_tabs) {
    // With tabs hidden the children get the whole client area, starting 2 pixels above its top.
    display_ = {0, -2, W, Hc};
  } else if (options.buttons) {
    if (!vertical)
      display_ = far_side ? TTab_Rect{0, 0, W, band_edge_} : TTab_Rect{0, band_edge_, W, Hc};
    else
      display_ = far_side ? TTab_Rect{0, 0, band_edge_, Hc} : TTab_Rect{band_edge_, 0, W, Hc};
  } else if (!vertical) {
    // Plain tabs leave kPage_Border around the page and kBand_Gap between the band and the page.
    display_ = far_side ? TTab_Rect{kPage_Border, kPage_Border, W - kPage_Border, band_edge_ - kBand_Gap}
                        : TTab_Rect{kPage_Border, band_edge_ + kBand_Gap, W - kPage_Border, Hc - kPage_Border};
  } else {
    display_ = far_side ? TTab_Rect{kPage_Border, kPage_Border, band_edge_ - kBand_Gap, Hc - kPage_Border}
                        : TTab_Rect{band_edge_ + kBand_Gap, kPage_Border, W - kPage_Border, Hc - kPage_Border};
  }
}

TTab_Rect TTab_Strip_Layout::Tab_Rect(int index) const {
  if (index < 0 || index >= Count()) return {};
  TTab_Rect r = rects_[size_t(index)];
  // Only the selected plain tab is raised: kRaise wider on both ends, kRaise further from the
  // page, and 1 pixel into the page.
  if (index != selected_ || options_.buttons) return r;
  const bool far_side = options_.position == tpBottomRight;
  if (!options_.vertical) {
    r.Left -= kRaise;
    r.Right += kRaise;
    if (!far_side) {
      r.Top -= kRaise;
      r.Bottom += 1;
    } else {
      r.Top -= 1;
      r.Bottom += kRaise;
    }
  } else {
    r.Top -= kRaise;
    r.Bottom += kRaise;
    if (!far_side) {
      r.Left -= kRaise;
      r.Right += 1;
    } else {
      r.Left -= 1;
      r.Right += kRaise;
    }
  }
  return r;
}

// Gives the inner area for a tab's contents, with the frame width removed.
TTab_Rect TTab_Strip_Layout::Draw_Rect(int index) const {
  if (index < 0 || index >= Count()) return {};
  if (options_.buttons) {
    const TTab_Rect r = Tab_Rect(index);
    return {r.Left + kFrame, r.Top + kFrame, r.Right - kFrame, r.Bottom - kFrame};
  }
  // Unraised: the selected tab's part is an unselected one's reaching further into the page.
  TTab_Rect r = rects_[size_t(index)];
  const bool far_side = options_.position == tpBottomRight;
  if (!options_.vertical) {
    r.Left += kFrame;
    r.Right -= kFrame;
    if (!far_side)
      r.Top += kFrame;
    else
      r.Bottom -= kFrame;
  } else {
    r.Top += kFrame;
    r.Bottom -= kFrame;
    if (!far_side)
      r.Left += kFrame;
    else
      r.Right -= kFrame;
  }
  // Contents move 1 pixel toward the page on the near side and 2 pixels away on the far side.
  int dx = 0, dy = 0;
  if (!options_.vertical)
    dy = far_side ? -2 : 1;
  else
    dx = far_side ? -2 : 1;
  r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  // The selected tab's content area reaches kInto_Page further into the page.
  if (index == selected_) {
    if (!options_.vertical && !far_side) r.Bottom += kInto_Page;
    if (!options_.vertical && far_side) r.Top -= kInto_Page;
    if (options_.vertical && !far_side) r.Right += kInto_Page;
    if (options_.vertical && far_side) r.Left -= kInto_Page;
  }
  return r;
}

int TTab_Strip_Layout::Hit_Test(int x, int y) const {
  if (!options_.show_tabs) return -1;
  // The selected tab is tested first because its raised rectangle overlaps its neighbours.
  if (selected_ >= 0 && Tab_Rect(selected_).Contains(x, y)) return selected_;
  for (int i = 0; i < Count(); ++i)
    if (rects_[size_t(i)].Contains(x, y)) return i;
  return -1;
}

TTab_Content Tab_Content_Layout(const TTab_Rect& rect, bool selected, bool vertical, bool has_icon, int image_width,
                                int image_height, int image_offset_x, int image_offset_y) {
  TTab_Content c;
  c.text = rect;
  c.has_icon = has_icon;
  c.sel = selected ? 1 : 0;
  if (!vertical) {
    if (!has_icon) {
      // With horizontal text and an icon: Left 10, Top 0, Bottom 20, a 16-pixel image, selected.
      // This gives sel 1 and shift -1, so x = 16, y = 0 + 10 - 8 - 1 = 1, and the text starts at
      // 16 + 5 + 16 = 37.
      c.text.Left += 5 + c.sel;
    } else {
      c.shift = selected ? -1 : 1;
      const int x = rect.Left + 5 + c.sel;
      const int y = rect.Top + (rect.Bottom - rect.Top) / 2 - image_height / 2 + c.shift;
      c.icon_x = x + image_offset_x;
      c.icon_y = y + image_offset_y;
      c.text.Left = x + 5 + image_width;
    }
  } else {
    if (!has_icon) {
      c.text.Top += 5;
    } else {
      // In the vertical icon case sel becomes a horizontal nudge of -1 or 1 for the icon rather
      // than 0 or 1.
      c.sel = selected ? -1 : 1;
      c.shift = selected ? 1 : 0;
      const int x = rect.Left + (rect.Right - rect.Left) / 2 - image_width / 2 + c.sel;
      const int y = rect.Top + 5 + c.shift;
      c.icon_x = x + image_offset_x;
      c.icon_y = y + image_offset_y;
      c.text.Top = y + 5 + image_height;
    }
  }
  return c;
}

QChar Accelerator_Char(const QString& caption) {
  // An escaped "&&" is skipped and a trailing '&' gives nothing, so "Save && &Load" yields 'L'.
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return QChar();
}

bool Is_Accelerator(QChar key, const QString& caption) {
  const QChar a = Accelerator_Char(caption);
  // The comparison ignores case, and a caption without an accelerator never matches.
  return !a.isNull() && !key.isNull() && a.toUpper() == key.toUpper();
}

QString Trim_Caption(const QString& caption) {
  int b = 0, e = int(caption.size());
  // Every code point up to 32 counts as blank, which covers space and the control characters.
  auto blank = [](QChar c) { return c.unicode() <= 32; };
  while (b < e && blank(caption[b])) ++b;
  while (e > b && blank(caption[e - 1])) --e;
  return caption.mid(b, e - b);
}

QString Strip_Accelerators(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (int i = 0; i < caption.size(); ++i) {
    // A '&' is dropped and the character after it is kept, so "&&" becomes "&" and "&File" becomes
    // "File"; a lone trailing '&' is removed.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
      ++i;
    else if (caption[i] == QLatin1Char('&'))
      continue;
    out += caption[i];
  }
  return out;
}

bool TTab_Tracker::Set_Hot(int index) {
  // Returns whether the hot tab changed, so callers can skip a repaint when it did not.
  if (index == hot_) return false;
  hot_ = index;
  return true;
}

void TTab_Tracker::Press(int selected) {
  // A drag starts only when the press lands on the tab that is both hot and selected.
  if (hot_ >= 0 && selected == hot_) source_ = hot_;
}

TTab_Tracker::TCursor TTab_Tracker::Cursor(bool held) const {
  // Nothing is dragged or no button is held: default cursor. Off the tabs: "no". Over the source:
  // default. Over another tab: drag.
  if (!held || source_ < 0) return cDefault;
  if (hot_ < 0) return cNo;
  return hot_ == source_ ? cDefault : cDrag;
}

std::optional<std::pair<int, int>> TTab_Tracker::Release() {
  std::optional<std::pair<int, int>> move;
  // A move is reported only when the drop lands on a different tab; the source is cleared in every
  // case.
  if (source_ >= 0 && hot_ >= 0 && hot_ != source_) move = std::make_pair(source_, hot_);
  source_ = -1;
  return move;
}

std::vector<int> Dock_Order(const std::vector<int>& static_index, const std::vector<int>& original_rank) {
  std::vector<int> order(static_index.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts positions, not values: the result lists indexes into the inputs, ordered by static_index
  // and then by original_rank.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (static_index[size_t(a)] != static_index[size_t(b)]) return static_index[size_t(a)] < static_index[size_t(b)];
    return original_rank[size_t(a)] < original_rank[size_t(b)];
  });
  return order;
}

}  // namespace qrn
