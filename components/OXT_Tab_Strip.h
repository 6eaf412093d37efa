#pragma once
// The tab strip without a display: tab rectangles, hit testing, the display area, the placement of icon
// and caption inside a tab, accelerator matching, hot tracking with tab shifting, and the page-order
// helpers of the page control. The tab controls draw and hit-test with it.
//
// Tab metrics (fixed here once; the look of the classic Windows tab control at 96 dots per inch):
//   - Tab height H = TabHeight when set, else max(text height, image height when an image list is set) + 7.
//   - Tab width W = TabWidth when set, else text width + 12 (6 on each side), plus image width + 6 when
//     the tab has an icon.
//   - Tabs of one row touch (no gap); the first starts 2 pixels in from the edge, and a row starts 2
//     pixels from the edge it lies along, leaving room for the raised selected tab.
//   - The selected tab is raised: 2 pixels wider on each side, 2 pixels further out and 1 pixel into the
//     page (it covers the page's border line).
//   - Buttons (ButtonStyle): no raising; 3 pixels between buttons and between rows of buttons; the first
//     row starts at the edge.
//   - Rows: a single line runs past the far edge (the overflow is clipped). With MultiLine a tab that would
//     cross the far edge (less 2 pixels) starts a new row; the row holding the selected tab lies next to
//     the page, the other rows follow outwards in their order.
//   - Vertical tabs are the same with x and y exchanged: columns H wide along the left (or right) edge.
//   - Display area (the page): the client rectangle less the tab band and the page's border: 4 pixels at
//     the sides away from the tabs, 2 pixels between the tab band and the page. Buttons have no border:
//     the page starts right after the band. Without tabs (Show_Tabs False) it is (0, -2, width, height).
//   - The part of a tab that the owner drawing fills is the unraised tab less 2 pixels of frame on the
//     three sides away from the page, shifted by (0, +1) at the top, (0, -2) at the bottom, (+1, 0) on the
//     left and (-2, 0) on the right; the selected tab's part reaches 2 pixels further into the page. So a
//     selected tab's icon (one pixel up and right of the unselected place by the drawing rule) sits one
//     pixel higher and one pixel further right than on the same tab unselected.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qrn {

enum TOXT_Tab_Position { tpTopLeft, tpBottomRight };
enum TOXT_Text_Rotation { trHorizontal, trVertical };

// Rectangle with exclusive right and bottom, as the drawing code counts.
struct TTab_Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TTab_Rect&) const = default;
};

namespace tab_metrics {
constexpr int kPad_X = 6;        // caption to tab edge, each side
constexpr int kIcon_Gap = 6;     // extra width of a tab with an icon, beside the icon's width
constexpr int kPad_Y = 7;        // tab height over the taller of caption and icon
constexpr int kEdge = 2;         // first tab and row from the control's edge
constexpr int kRaise = 2;        // selected tab grows this much sideways and outwards
constexpr int kButton_Gap = 3;   // between buttons and rows of buttons
constexpr int kPage_Border = 4;  // page border at the sides away from the tabs
constexpr int kBand_Gap = 2;     // between the tab band and the page
constexpr int kFrame = 2;        // tab frame left out of the owner-drawn part
constexpr int kInto_Page = 2;    // the selected tab's owner-drawn part reaches this far into the page
}  // namespace tab_metrics

struct TTab_Strip_Options {
  TOXT_Tab_Position position = tpTopLeft;
  bool vertical = false;
  bool buttons = false;
  bool multi_line = false;
  bool show_tabs = true;
  int tab_width = 0;   // 0 = automatic
  int tab_height = 0;  // 0 = automatic
};

// What the layout needs to know of one tab.
struct TTab_Measure {
  int text_width = 0;
  bool has_icon = false;
};

class TTab_Strip_Layout {
 public:
  // Lays the tabs out for a client area of `client_width` x `client_height`. `image_width` and
  // `image_height` are the image list's picture size (0 without a list).
  void Layout(const std::vector<TTab_Measure>& tabs, int text_height, int image_width, int image_height, int selected,
              int client_width, int client_height, const TTab_Strip_Options& options);

  int Count() const { return int(rects_.size()); }
  int Row_Count() const { return rows_; }
  int Tab_Height() const { return tab_height_; }
  // The outline of tab i as drawn (the selected tab raised); an empty rectangle for an index outside.
  TTab_Rect Tab_Rect(int index) const;
  // The part of tab i the owner drawing fills, with the shift of unselected tabs applied.
  TTab_Rect Draw_Rect(int index) const;
  // The tab under (x, y), or -1; the raised selected tab wins over its neighbours.
  int Hit_Test(int x, int y) const;
  TTab_Rect Display_Rect() const { return display_; }
  // The edge of the tab band next to the page (y for horizontal tabs, x for vertical ones).
  int Band_Edge() const { return band_edge_; }
  int Selected() const { return selected_; }

 private:
  std::vector<TTab_Rect> rects_;  // unraised outlines
  int selected_ = -1;
  int rows_ = 0;
  int tab_height_ = 0;
  int band_edge_ = 0;
  TTab_Rect display_;
  TTab_Strip_Options options_;
};

// Where icon and caption go inside a tab's owner-drawn part.
struct TTab_Content {
  bool has_icon = false;
  int icon_x = 0, icon_y = 0;  // with the image offsets applied
  TTab_Rect text;              // what is left of the tab for the caption
  int shift = 0;               // vertical shift of a horizontal caption
  int sel = 0;                 // horizontal nudge of a rotated caption
};

TTab_Content Tab_Content_Layout(const TTab_Rect& draw_rect, bool selected, bool vertical, bool has_icon,
                                int image_width, int image_height, int image_offset_x, int image_offset_y);

// The accelerator character of a caption ('&' before it, "&&" is a literal ampersand), or a null char.
QChar Accelerator_Char(const QString& caption);
// True when `key` is the caption's accelerator (case-insensitive).
bool Is_Accelerator(QChar key, const QString& caption);
// The caption trimmed of leading and trailing blanks and control characters.
QString Trim_Caption(const QString& caption);
// The caption as drawn: the accelerator ampersands removed ("&&" gives "&").
QString Strip_Accelerators(const QString& caption);

// Hot tab and tab shifting. The shift source is cleared on every release, so a release never moves a
// tab recorded by an earlier press.
class TTab_Tracker {
 public:
  enum TCursor { cDefault, cNo, cDrag };
  int Hot() const { return hot_; }
  int Source() const { return source_; }
  // Returns true when the hot tab changed.
  bool Set_Hot(int index);
  // Left press: the hot tab becomes the source when it is the selected tab.
  void Press(int selected);
  // The cursor while the mouse moves with the left button `held`.
  TCursor Cursor(bool held) const;
  // Left release: the move (from, to) to make, if any. The source is cleared.
  std::optional<std::pair<int, int>> Release();

 private:
  int hot_ = -1;
  int source_ = -1;
};

// The next position whose entry is `usable`, stepping from `start` with wrap-around, or -1 when none
// other than the start is found. With `start` -1 the search begins before position 0 (forward) or after
// the last position (backward).
template <class Usable>
int Next_Position(int count, int start, bool forward, Usable usable) {
  if (count <= 0) return -1;
  int i = start;
  if (i < 0 || i >= count) i = forward ? -1 : count;
  for (int step = 0; step < count; ++step) {
    i = forward ? i + 1 : i - 1;
    if (i >= count) i = 0;
    if (i < 0) i = count - 1;
    if (i == start) return -1;
    if (usable(i)) return i;
  }
  return -1;
}

// The order of pages after a dock: ascending static index, ties in original order. `static_index` and
// `original_rank` are per current position; the result lists current positions in their new order.
std::vector<int> Dock_Order(const std::vector<int>& static_index, const std::vector<int>& original_rank);

}  // namespace qrn
