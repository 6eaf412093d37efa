/*
 * Integer geometry for the thumbnail grid. Thumbnail_Size sizes a panel and centres its image.
 * TThumbnail_Layout::Arrange fixes the column count that Panel, Index_At, Visible_Range and
 * Content_Height rely on, so it must run before them. The remaining functions derive the caption,
 * the clamped selection, the scroll position and the selection frame.
 */
#include "app/image_selection/Image_Selection_Form_Model.h"

#include <algorithm>
#include <cmath>

#include "app/common/Diverse_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

// Edges 64 x 64 with aspect 2 give a 68 x 68 panel and a 64 x 32 image placed at (2, 18).
TThumbnail_Size Thumbnail_Size(int32_t edge_h, int32_t edge_v, double aspect) {
  if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
  TThumbnail_Size s;
  s.Panel_Width = edge_h + 2 * Thumbnail_Border;
  s.Panel_Height = edge_v + 2 * Thumbnail_Border;
  if (aspect >= 1.0) {
    s.Image_Width = edge_h;
    s.Image_Height = Round_To_Int32(double(edge_v) / aspect);
  } else {
    s.Image_Width = Round_To_Int32(double(edge_h) * aspect);
    s.Image_Height = edge_v;
  }
  s.Image_Width = std::max(s.Image_Width, 1);
  s.Image_Height = std::max(s.Image_Height, 1);
  s.Image_Left = (s.Panel_Width - s.Image_Width) / 2;
  s.Image_Top = (s.Panel_Height - s.Image_Height) / 2;
  return s;
}

void TThumbnail_Layout::Arrange(int32_t count, int32_t panel_width, int32_t panel_height, int32_t client_width) {
  count_ = std::max(count, 0);
  panel_width_ = panel_width;
  panel_height_ = panel_height;
  // A row takes panels while the x after the last one still fits; it always takes one.
  columns_ = 1;
  // With client width 300 and panel width 68 the limit is 230, and x runs 74, 145, 216, 287. Four
  // columns fit, at 3, 74, 145 and 216.
  int64_t x = Thumbnail_Gap + int64_t(panel_width) + Thumbnail_Gap;
  while (columns_ < count_ && !(int64_t(client_width) - panel_width - 2 < x)) {
    ++columns_;
    x += int64_t(panel_width) + Thumbnail_Gap;
  }
}

int32_t TThumbnail_Layout::Content_Height() const {
  const int32_t rows = Rows();
  // Two rows of height 68 give 3 + 71 + 68 = 142.
  return rows > 0 ? Thumbnail_Gap + (rows - 1) * (panel_height_ + Thumbnail_Gap) + panel_height_ : 0;
}

TPanel_Rect TThumbnail_Layout::Panel(int32_t index) const {
  if (columns_ <= 0) return {};
  const int32_t row = index / columns_, column = index % columns_;
  return {Thumbnail_Gap + column * (panel_width_ + Thumbnail_Gap),
          Thumbnail_Gap + row * (panel_height_ + Thumbnail_Gap), panel_width_, panel_height_};
}

int32_t TThumbnail_Layout::Index_At(int32_t x, int32_t y) const {
  if (count_ == 0 || x < Thumbnail_Gap || y < Thumbnail_Gap) return -1;
  const int32_t column = (x - Thumbnail_Gap) / (panel_width_ + Thumbnail_Gap);
  const int32_t row = (y - Thumbnail_Gap) / (panel_height_ + Thumbnail_Gap);
  if (column >= columns_) return -1;
  const int64_t index = int64_t(row) * columns_ + column;
  if (index >= count_) return -1;
  const TPanel_Rect p = Panel(int32_t(index));
  // Gaps fall into the cell left of or above them, so they are rejected here. x = 72 gives column
  // 0 but lies past that panel's exclusive right edge 71.
  if (x >= p.Left + p.Width || y >= p.Top + p.Height) return -1;  // in the gap
  return int32_t(index);
}

std::pair<int32_t, int32_t> TThumbnail_Layout::Visible_Range(int32_t top, int32_t height) const {
  const int32_t bottom = top + height - 1;  // last content row in view
  if (count_ == 0 || height <= 0 || bottom < Thumbnail_Gap) return {0, 0};
  const int32_t pitch = panel_height_ + Thumbnail_Gap;
  // A row r covers Thumbnail_Gap + r * pitch .. + panel_height_ - 1.
  const int32_t first_row = std::max(0, (top - Thumbnail_Gap - panel_height_ + 1 + pitch - 1) / pitch);
  const int32_t last_row = (bottom - Thumbnail_Gap) / pitch;
  const int64_t first = std::min<int64_t>(int64_t(first_row) * columns_, count_);
  const int64_t end = std::min<int64_t>((int64_t(last_row) + 1) * columns_, count_);
  // max keeps the pair ordered. A view lying wholly in the gap between rows, such as top 71 with
  // height 2, gives an empty range.
  return {int32_t(first), int32_t(std::max(first, end))};
}

std::string Selected_Image_Caption(uint8_t slice_kind, int32_t index) {
  const char* name = slice_kind < Slice_Kind_Count ? Slice_Kind_Names[slice_kind] : "";
  // The index is shown one-based; the 64-bit sum keeps INT32_MAX from overflowing.
  return std::string("Selected Image : ") + name + " - " + std::to_string(int64_t(index) + 1);
}

int32_t Clamp_Selected_Index(int32_t index, int32_t count) {
  // For count 0 this gives -1, which max turns into 0.
  if (index >= count) index = count - 1;
  return std::max(index, 0);
}

int32_t Scroll_To_Show(const TPanel_Rect& panel, int32_t scroll, int32_t box_height) {
  const int32_t top_in_view = panel.Top - scroll;
  if (top_in_view >= 0 && top_in_view <= box_height) return scroll;
  // A panel with top 500 and height 68 in a 200-high box gets scroll 434, which centres it.
  return std::max(panel.Top - (box_height - panel.Height) / 2, 0);
}

TPanel_Rect Selection_Frame(const TPanel_Rect& panel) {
  return {panel.Left - Selection_Frame_Pen, panel.Top - Selection_Frame_Pen, panel.Width + 2 * Selection_Frame_Pen,
          panel.Height + 2 * Selection_Frame_Pen};
}

}  // namespace qrn
