// The image selection window's arithmetic: thumbnail sizes by aspect, rows of panels, the panels in view,
// the caption, scrolling to the selection and the selection frame.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/image_selection/Image_Selection_Form_Model.h"

using namespace qrn;

TEST(Image_Selection_Model, ThumbnailSizesByAspect) {
  struct Case {
    double aspect;
    int32_t left, top, width, height;
  } cases[] = {
      {2.0, 2, 18, 64, 32},  // centred vertically in the 68 x 68 panel
      {0.5, 18, 2, 32, 64},  // centred horizontally
      {1.0, 2, 2, 64, 64},
      {3.0, 2, 23, 64, 21},
      {1000.0, 2, 33, 64, 1},  // at least one pixel
      {0.0, 2, 2, 64, 64},     // no aspect (a zero display dimension): square
      {-1.0, 2, 2, 64, 64},
      {std::numeric_limits<double>::quiet_NaN(), 2, 2, 64, 64},
      {std::numeric_limits<double>::infinity(), 2, 2, 64, 64},
  };
  for (const auto& c : cases) {
    const TThumbnail_Size s = Thumbnail_Size(64, 64, c.aspect);
    EXPECT_EQ(s.Panel_Width, 68);
    EXPECT_EQ(s.Panel_Height, 68);
    EXPECT_EQ(s.Image_Left, c.left) << c.aspect;
    EXPECT_EQ(s.Image_Top, c.top) << c.aspect;
    EXPECT_EQ(s.Image_Width, c.width) << c.aspect;
    EXPECT_EQ(s.Image_Height, c.height) << c.aspect;
  }
}

// The row rule applied panel by panel, as the window's layout describes it.
std::vector<TPanel_Rect> Walk(int32_t count, int32_t w, int32_t h, int32_t client_width) {
  std::vector<TPanel_Rect> out;
  int32_t x = 3, y = 3;
  for (int32_t i = 0; i < count; ++i) {
    out.push_back({x, y, w, h});
    x += w + 3;
    if (client_width - w - 2 < x) {
      y += h + 3;
      x = 3;
    }
  }
  return out;
}

TEST(Image_Selection_Model, PanelsInRows) {
  TThumbnail_Layout layout;
  layout.Arrange(10, 68, 68, 300);
  EXPECT_EQ(layout.Columns(), 4);
  EXPECT_EQ(layout.Panel(0), (TPanel_Rect{3, 3, 68, 68}));
  EXPECT_EQ(layout.Panel(1).Left, 74);
  EXPECT_EQ(layout.Panel(2).Left, 145);
  EXPECT_EQ(layout.Panel(3).Left, 216);
  EXPECT_EQ(layout.Panel(4), (TPanel_Rect{3, 74, 68, 68}));
  EXPECT_EQ(layout.Rows(), 3);
  EXPECT_EQ(layout.Content_Height(), 3 + 2 * 71 + 68);

  // Against the walk for many widths, panel sizes and counts, including widths below one panel.
  for (int32_t width : {0, 10, 72, 73, 140, 144, 145, 230, 300, 301, 471, 1000})
    for (int32_t w : {1, 32, 68})
      for (int32_t count : {1, 2, 7, 50}) {
        layout.Arrange(count, w, 40, width);
        const auto walk = Walk(count, w, 40, width);
        for (int32_t i = 0; i < count; ++i)
          ASSERT_EQ(layout.Panel(i), walk[size_t(i)]) << width << " " << w << " " << i;
        ASSERT_EQ(layout.Content_Height(), walk.back().Top + 40) << width;
      }
}

TEST(Image_Selection_Model, HitsAndPanelsInView) {
  TThumbnail_Layout layout;
  layout.Arrange(10, 68, 68, 300);  // 4 columns, rows at 3, 74, 145
  struct Case {
    int32_t x, y, index;
  } hits[] = {{3, 3, 0},   {70, 70, 0},  {71, 3, -1},    {74, 3, 1},   {2, 3, -1},  {216, 74, 7},
              {3, 145, 8}, {74, 145, 9}, {145, 145, -1}, {300, 3, -1}, {3, 72, -1}, {3, 1000, -1}};
  for (const auto& c : hits) EXPECT_EQ(layout.Index_At(c.x, c.y), c.index) << c.x << "," << c.y;

  struct Range {
    int32_t top, height, first, end;
  } ranges[] = {{0, 71, 0, 4}, {0, 72, 0, 4}, {0, 75, 0, 8}, {71, 3, 4, 4},     {72, 2, 4, 4}, {0, 3, 0, 0},
                {0, 4, 0, 4},  {73, 1, 4, 4}, {74, 1, 4, 8}, {140, 100, 4, 10}, {0, 0, 0, 0},  {5000, 100, 10, 10}};
  for (const auto& r : ranges) {
    const auto [first, end] = layout.Visible_Range(r.top, r.height);
    EXPECT_EQ(first, r.first) << r.top << "+" << r.height;
    EXPECT_EQ(end, r.end) << r.top << "+" << r.height;
  }
  // Every panel that overlaps the view is in the range, for many views.
  layout.Arrange(2000, 68, 68, 471);
  for (int32_t top = 0; top < 3000; top += 37)
    for (int32_t h : {1, 50, 300}) {
      const auto [first, end] = layout.Visible_Range(top, h);
      for (int32_t i = 0; i < 2000; ++i) {
        const TPanel_Rect p = layout.Panel(i);
        const bool overlaps = p.Top < top + h && p.Top + p.Height > top;
        ASSERT_EQ(overlaps, i >= first && i < end) << top << " " << h << " " << i;
      }
    }
}

TEST(Image_Selection_Model, CaptionIndexAndScrolling) {
  EXPECT_EQ(Selected_Image_Caption(1, 9), "Selected Image : Coronal - 10");
  EXPECT_EQ(Selected_Image_Caption(0, 0), "Selected Image : Axial - 1");
  EXPECT_EQ(Selected_Image_Caption(2, 1999), "Selected Image : Sagittal - 2000");

  EXPECT_EQ(Clamp_Selected_Index(-1, 20), 0);
  EXPECT_EQ(Clamp_Selected_Index(25, 20), 19);
  EXPECT_EQ(Clamp_Selected_Index(5, 20), 5);
  EXPECT_EQ(Clamp_Selected_Index(5, 0), 0);

  // A panel whose top lies in view keeps the scroll position; one above or below is centred.
  const TPanel_Rect p{3, 500, 68, 68};
  EXPECT_EQ(Scroll_To_Show(p, 400, 250), 400);
  EXPECT_EQ(Scroll_To_Show(p, 250, 250), 250);  // its top at the box's height still counts as in view
  EXPECT_EQ(Scroll_To_Show(p, 249, 250), 500 - (250 - 68) / 2);
  EXPECT_EQ(Scroll_To_Show(p, 600, 250), 409);
  EXPECT_EQ(Scroll_To_Show({3, 3, 68, 68}, 600, 250), 0);  // never below 0

  EXPECT_EQ(Selection_Frame({74, 3, 68, 68}), (TPanel_Rect{72, 1, 72, 72}));
}
