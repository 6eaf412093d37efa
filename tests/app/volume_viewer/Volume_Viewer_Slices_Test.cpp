// The volume viewer's small views: zoom and sizes, crosshairs, presses, the drag's slice index, slice alpha.

#include <gtest/gtest.h>

#include "app/volume_viewer/Volume_Viewer_Model_Slices.h"

using namespace qrn;

namespace {

TEST(Volume_Viewer_Slices, OneZoomFitsAllThreeViews) {
  const double zoom = Small_View_Zoom(300, 120, 256, 256, 128);
  EXPECT_DOUBLE_EQ(zoom, 0.46875);
  const auto sizes = Small_View_Sizes(zoom, 256, 256, 128);
  EXPECT_EQ(sizes[0], (TView_Size{120, 120}));
  EXPECT_EQ(sizes[1], (TView_Size{120, 60}));
  EXPECT_EQ(sizes[2], (TView_Size{120, 60}));
  // A wide, flat volume: the width limits.
  EXPECT_DOUBLE_EQ(Small_View_Zoom(100, 400, 200, 50, 20), 0.5);
}

TEST(Volume_Viewer_Slices, DegenerateEdgesAndPanelsGiveUsableSizes) {
  // A one-slice study has a display depth of 0: it does not limit the zoom, and its views are 1 high.
  const double zoom = Small_View_Zoom(300, 120, 256, 256, 0);
  EXPECT_DOUBLE_EQ(zoom, 120.0 / 256);
  const auto sizes = Small_View_Sizes(zoom, 256, 256, 0);
  EXPECT_EQ(sizes[1], (TView_Size{120, 1}));
  EXPECT_EQ(sizes[2], (TView_Size{120, 1}));
  EXPECT_EQ(Small_View_Zoom(300, 120, 0, 0, 0), 0);
  EXPECT_EQ(Small_View_Zoom(300, 0, 256, 256, 128), 0);  // a collapsed panel
  EXPECT_EQ(Small_View_Sizes(0, 256, 256, 128)[0], (TView_Size{1, 1}));
}

TEST(Volume_Viewer_Slices, CrosshairPositionsRoundTiesToEven) {
  struct Case {
    int32_t count, position;
    double scale, zoom;
    int32_t expected;
  };
  const Case cases[] = {
      {10, 4, 1.5, 1.0, 8},  // 7.5 -> 8
      {10, 6, 1.5, 1.0, 4},  // 4.5 -> 4
      {10, 4, 1.0, 0.5, 2},  // 5 * 0.5 = 2.5 -> 2
      {10, 2, 1.0, 0.5, 4},  // 7 * 0.5 = 3.5 -> 4
      {256, 0, 1.0, 0.46875, 120}, {256, 255, 1.0, 0.46875, 0},
      {1, 0, 1.0, 0.46875, 0},    // one slice: the line sits at 0
      {100, 150, 1.0, 1.0, -51},  // a position beyond the volume, before the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.position << " " << c.scale << " " << c.zoom);
    EXPECT_EQ(Crosshair_Position(c.count, c.position, c.scale, c.zoom), c.expected);
  }
  // Drawn inside the view at both ends.
  EXPECT_EQ(Limit_To_View(-51, 120), 0);
  EXPECT_EQ(Limit_To_View(120, 120), 119);
  EXPECT_EQ(Limit_To_View(60, 120), 60);
  EXPECT_EQ(Limit_To_View(5, 0), 0);
}

TEST(Volume_Viewer_Slices, EachViewShowsTheOtherTwoSlicesInTheirColours) {
  const std::array<int32_t, 3> lines{10, 20, 30};  // axial, coronal, sagittal
  struct Case {
    int32_t view, h_kind, h_pos, v_kind, v_pos;
    uint32_t h_color, v_color;
  };
  const Case cases[] = {
      {0, 1, 20, 2, 30, 0xFF0000FF, 0xFF00FF00},
      {1, 0, 10, 2, 30, 0xFFFF0000, 0xFF00FF00},
      {2, 0, 10, 1, 20, 0xFFFF0000, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const TView_Crosshair x = Small_View_Crosshair(c.view, lines, {true, true, true});
    EXPECT_EQ(x.Horizontal.Slice_Kind, c.h_kind);
    EXPECT_EQ(x.Horizontal.Position, c.h_pos);
    EXPECT_EQ(x.Horizontal.Color, c.h_color);
    EXPECT_EQ(x.Vertical.Slice_Kind, c.v_kind);
    EXPECT_EQ(x.Vertical.Position, c.v_pos);
    EXPECT_EQ(x.Vertical.Color, c.v_color);
    EXPECT_TRUE(x.Horizontal.Visible && x.Vertical.Visible);
  }
  // A hidden slice's line is not drawn.
  const TView_Crosshair h = Small_View_Crosshair(0, lines, {true, false, true});
  EXPECT_FALSE(h.Horizontal.Visible);
  EXPECT_TRUE(h.Vertical.Visible);
}

TEST(Volume_Viewer_Slices, PressNearALineStartsItsDragTheVerticalFirst) {
  const TView_Crosshair axial = Small_View_Crosshair(0, {10, 20, 30}, {true, true, true});
  // Near both: the vertical (sagittal) line, along x.
  EXPECT_EQ(Crosshair_Press(axial, true, 33, 17), (TCrosshair_Drag{2, true}));
  EXPECT_EQ(Crosshair_Press(axial, true, 26, 100), (TCrosshair_Drag{2, true}));
  // Only near the horizontal (coronal) line: along y.
  EXPECT_EQ(Crosshair_Press(axial, true, 60, 24), (TCrosshair_Drag{1, false}));
  EXPECT_EQ(Crosshair_Press(axial, true, 60, 25), std::nullopt);
  // The view's own slice hidden: no drag and no cross cursor.
  EXPECT_EQ(Crosshair_Press(axial, false, 30, 20), std::nullopt);
  EXPECT_FALSE(Near_Crosshair(axial, false, 30, 20));
  EXPECT_TRUE(Near_Crosshair(axial, true, 34, 90));
  EXPECT_FALSE(Near_Crosshair(axial, true, 35, 90));
  // The sagittal view drags the coronal slice along x and the axial along y.
  const TView_Crosshair sagittal = Small_View_Crosshair(2, {10, 20, 30}, {true, true, true});
  EXPECT_EQ(Crosshair_Press(sagittal, true, 20, 50), (TCrosshair_Drag{1, true}));
  EXPECT_EQ(Crosshair_Press(sagittal, true, 90, 12), (TCrosshair_Drag{0, false}));
}

TEST(Volume_Viewer_Slices, DragMapsTheMouseToASliceClampedAtBothEnds) {
  struct Case {
    double c;
    int32_t count;
    double zoom, scale;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 256, 0.46875, 1.0, 255}, {60, 256, 0.46875, 1.0, 127},  {119, 256, 0.46875, 1.0, 1},
      {120, 256, 0.46875, 1.0, 0}, {-40, 256, 0.46875, 1.0, 255},  // beyond the left or top edge
      {500, 256, 0.46875, 1.0, 0},                                 // beyond the right or bottom edge
      {30, 128, 0.46875, 2.0, 95},                                 // 127 - 30 / 0.46875 / 2 = 95
      {37, 1, 0.5, 1.0, 0},                                        // one slice: always 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c << " " << c.count);
    EXPECT_EQ(Slice_From_Mouse(c.c, c.count, c.zoom, c.scale), c.expected);
  }
  // The drag goes back to the line it started at.
  EXPECT_EQ(Slice_From_Mouse(Crosshair_Position(256, 77, 1.0, 0.5), 256, 0.5, 1.0), 77);
  // No zoom, no scale or no slices: the press is ignored.
  EXPECT_EQ(Slice_From_Mouse(10, 256, 0, 1.0), std::nullopt);
  EXPECT_EQ(Slice_From_Mouse(10, 256, 0.5, 0), std::nullopt);
  EXPECT_EQ(Slice_From_Mouse(10, 0, 0.5, 1.0), std::nullopt);
}

TEST(Volume_Viewer_Slices, SliceAlphaFollowsTheTransparency) {
  EXPECT_EQ(Slice_Texel_Alpha(true, 50), 127);
  EXPECT_EQ(Slice_Texel_Alpha(false, 50), 255);
  EXPECT_EQ(Slice_Texel_Alpha(true, 100), 255);
  EXPECT_EQ(Slice_Texel_Alpha(true, 0), 0);
  EXPECT_EQ(Slice_Texel_Alpha(true, 1), 2);
}

// A 3 x 2 slice in a 4 x 4 texture: top-left of the picture, so OpenGL's rows 3 and 2 (the top ones) hold
// the slice rows 0 and 1; the rest is transparent black; the alpha replaces the slice's own.
TEST(Volume_Viewer_Slices, SliceTexelsSitTopLeftInOpenGLRowOrder) {
  const uint32_t slice[6] = {0x00102030, 0xFF405060, 0x80708090, 0x01A0B0C0, 0x02D0E0F0, 0x03010203};
  const std::vector<uint32_t> t = Slice_Texture_Texels(slice, 3, 2, 4, 4, 127);
  ASSERT_EQ(t.size(), 16u);
  const uint32_t expected[16] = {0,          0,          0,          0,  //
                                 0,          0,          0,          0,  //
                                 0x7FA0B0C0, 0x7FD0E0F0, 0x7F010203, 0, 0x7F102030, 0x7F405060, 0x7F708090, 0};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t[i], expected[i]) << i;
  // A slice that fills its texture keeps its last row and column; one larger than it is cut.
  const std::vector<uint32_t> full = Slice_Texture_Texels(slice, 3, 2, 3, 2, 255);
  EXPECT_EQ(full, (std::vector<uint32_t>{0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203, 0xFF102030, 0xFF405060, 0xFF708090}));
  const std::vector<uint32_t> cut = Slice_Texture_Texels(slice, 3, 2, 2, 1, 255);
  EXPECT_EQ(cut, (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
  EXPECT_EQ(Slice_Texture_Texels(nullptr, 3, 2, 2, 2, 255), std::vector<uint32_t>(4, 0));
}

}  // namespace
