#pragma once
// Toolkit-free half of the image selection window: the size of a thumbnail panel and of the image in it,
// the rows of panels in the scroll box, the caption, and where the selection frame goes. The window
// paints only the panels in view from this layout; no widget exists per slice.

#include <cstdint>
#include <string>
#include <utility>

namespace qrn {

// Gap between panels and the scroll box's edges.
constexpr int32_t Thumbnail_Gap = 3;
// Border of a panel around its image (two bevels of one pixel).
constexpr int32_t Thumbnail_Border = 2;
// Pen width of the selection frame.
constexpr int32_t Selection_Frame_Pen = 2;

// A thumbnail panel of W x H (preview edges + 4) and the image inside it: the image is preview edge h
// wide and edge_v / aspect high for an aspect of 1 or more (centred vertically), else edge_h x aspect wide
// and edge_v high (centred horizontally). Image sides are at least 1 pixel; an aspect that is no positive
// number counts as 1.
struct TThumbnail_Size {
  int32_t Panel_Width = 0, Panel_Height = 0;
  int32_t Image_Left = 0, Image_Top = 0, Image_Width = 0, Image_Height = 0;
};
TThumbnail_Size Thumbnail_Size(int32_t edge_h, int32_t edge_v, double aspect);

struct TPanel_Rect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TPanel_Rect&) const = default;
};

// The panels of one orientation in slice order, in rows from (3, 3): each next panel 3 pixels to the
// right of the last, a new row (3 pixels lower) when the client width less the panel width less 2 is
// below the next x.
class TThumbnail_Layout {
 public:
  void Arrange(int32_t count, int32_t panel_width, int32_t panel_height, int32_t client_width);
  int32_t Count() const { return count_; }
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return columns_ > 0 ? (count_ + columns_ - 1) / columns_ : 0; }
  // Bottom edge of the last row (the scroll range); 0 without panels.
  int32_t Content_Height() const;
  // Panel `index` in content coordinates.
  TPanel_Rect Panel(int32_t index) const;
  // The panel at content point (x, y), or -1.
  int32_t Index_At(int32_t x, int32_t y) const;
  // First and one-past-last index of the panels that overlap content rows top..top + height - 1.
  std::pair<int32_t, int32_t> Visible_Range(int32_t top, int32_t height) const;

 private:
  int32_t count_ = 0, columns_ = 0;
  int32_t panel_width_ = 0, panel_height_ = 0;
};

// The window caption: "Selected Image : " + the orientation's name + " - " + index + 1.
std::string Selected_Image_Caption(uint8_t slice_kind, int32_t index);

// An index brought into 0 .. count - 1 (0 for an empty orientation).
int32_t Clamp_Selected_Index(int32_t index, int32_t count);

// The scroll position that shows `panel` (content coordinates) in a scroll box of `box_height` scrolled to
// `scroll`: unchanged while the panel's top lies within 0 .. box_height of the view, else the one that
// centres the panel (never below 0).
int32_t Scroll_To_Show(const TPanel_Rect& panel, int32_t scroll, int32_t box_height);

// The selection frame around a panel: the panel enlarged by the pen width on every side.
TPanel_Rect Selection_Frame(const TPanel_Rect& panel);

}  // namespace qrn
