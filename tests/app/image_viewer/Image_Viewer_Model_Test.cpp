// Arithmetic of the image viewer: layouts, zoom and fit, coordinate mapping, grid, wheel, paging,
// measuring, rotate and flip, and the stretch filters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/common/Image_Stretch_Unit.h"
#include "app/image_viewer/Image_Viewer_Model.h"

using namespace qrn;

namespace {

std::vector<int> Shown(int kind) {
  std::vector<int> out;
  for (int i = 0; i < 16; ++i)
    if (Layout_Table[kind][i]) out.push_back(i);
  return out;
}

TBitmap32 Ramp(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Set_Pixel(
          x, y,
          0xFF000000u | uint32_t(x * 40 + 3) << 16 | uint32_t(y * 50 + 7) << 8 | uint32_t((x * 13 + y * 29) & 0xFF));
  return b;
}

}  // namespace

TEST(Image_Viewer_Model, LayoutTableShowsTheCellsOfEachKind) {
  EXPECT_EQ(Shown(0), std::vector<int>{});
  EXPECT_EQ(Shown(1), (std::vector<int>{0}));
  EXPECT_EQ(Shown(2), (std::vector<int>{0, 1}));
  EXPECT_EQ(Shown(3), (std::vector<int>{0, 1, 4, 5}));
  EXPECT_EQ(Shown(4), (std::vector<int>{0, 1, 2, 4, 5, 6}));
  EXPECT_EQ(Shown(5), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
  EXPECT_EQ(Shown(6).size(), 16u);
}

TEST(Image_Viewer_Model, FitZoomIsTheEffectivePercentage) {
  EXPECT_DOUBLE_EQ(Fit_Zoom(300, 300, 512, 256), 58.59375);  // width-bound
  EXPECT_DOUBLE_EQ(Fit_Zoom(300, 300, 256, 512), 58.59375);  // height-bound
  EXPECT_DOUBLE_EQ(Fit_Zoom(400, 300, 200, 200), 150.0);
  EXPECT_DOUBLE_EQ(Fit_Zoom(300, 300, 0, 0), 100.0);  // empty bitmap
  const TDrawn_Rect r = Drawn_Rect(300, 300, 512, 256);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 75);
  EXPECT_EQ(r.Width, 300);
  EXPECT_EQ(r.Height, 150);
  const TDrawn_Rect t = Drawn_Rect(400, 300, 200, 200);
  EXPECT_EQ(t.Left, 50);
  EXPECT_EQ(t.Width, 300);
}

TEST(Image_Viewer_Model, ZoomedExtentAndDegenerateZooms) {
  EXPECT_EQ(Zoomed_Extent(512, 58.59375), 300);
  EXPECT_EQ(Zoomed_Extent(512, 123.6), 632);  // floor
  EXPECT_EQ(Zoomed_Extent(512, 1e12), Image_Max_Extent);
  EXPECT_EQ(Zoomed_Extent(512, -5), 0);
  EXPECT_EQ(Sanitize_Zoom(-2.0), -2.0);
  EXPECT_EQ(Sanitize_Zoom(0.0), Image_Min_Zoom);
  EXPECT_EQ(Sanitize_Zoom(-2.2), Image_Min_Zoom);
  EXPECT_EQ(Sanitize_Zoom(std::numeric_limits<double>::quiet_NaN()), Image_Min_Zoom);
  EXPECT_EQ(Sanitize_Zoom(110.0), 110.0);
}

TEST(Image_Viewer_Model, ControlToBitmapFollowsTheNearestStretch) {
  // 200 %: two control pixels per bitmap pixel.
  EXPECT_EQ(Control_To_Bitmap(0, 0, 20, 10), 0);
  EXPECT_EQ(Control_To_Bitmap(1, 0, 20, 10), 0);
  EXPECT_EQ(Control_To_Bitmap(2, 0, 20, 10), 1);
  EXPECT_EQ(Control_To_Bitmap(19, 0, 20, 10), 9);
  EXPECT_EQ(Control_To_Bitmap(-1, 0, 20, 10), -1);
  EXPECT_EQ(Control_To_Bitmap(25, 5, 20, 10), 10);  // offset drawn rectangle
  // Same source pixel as the nearest stretch at an odd ratio.
  for (int c = 0; c < 37; ++c) EXPECT_EQ(Control_To_Bitmap(c, 0, 37, 11), Nearest_Source(c, 37, 11)) << c;
}

TEST(Image_Viewer_Model, GridLinesTenMillimetresFromLeftAndBottom) {
  EXPECT_EQ(Grid_Columns(100, 0.5), (std::vector<int32_t>{0, 20, 40, 60, 80}));
  EXPECT_EQ(Grid_Rows(100, 0.5), (std::vector<int32_t>{99, 79, 59, 39, 19}));
  EXPECT_EQ(Grid_Columns(100, 0.3), (std::vector<int32_t>{0, 33, 67}));
  EXPECT_TRUE(Grid_Columns(100, 0.0).empty());
  EXPECT_TRUE(Grid_Rows(100, -1.0).empty());
  EXPECT_TRUE(Grid_Columns(100, std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_EQ(Grid_Columns(4, 40.0), (std::vector<int32_t>{0, 1, 2, 3}));  // lines closer than a pixel
  EXPECT_EQ(Grid_Rows(3, 40.0), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(Grid_Columns(50, 1e-9), (std::vector<int32_t>{0}));
}

TEST(Image_Viewer_Model, WheelZoomAndNotchAccumulation) {
  EXPECT_EQ(Wheel_Zoom(100, 120), 97);
  EXPECT_EQ(Wheel_Zoom(100, -120), 103);
  EXPECT_EQ(Wheel_Zoom(100, 240), 94);
  TWheel_Accumulator acc;
  EXPECT_EQ(acc.Add(30), 0);
  EXPECT_EQ(acc.Add(30), 0);
  EXPECT_EQ(acc.Add(30), 0);
  EXPECT_EQ(acc.Add(30), 120);
  EXPECT_EQ(acc.Rest(), 0);
  EXPECT_EQ(acc.Add(-50), 0);
  EXPECT_EQ(acc.Add(-80), -120);
  EXPECT_EQ(acc.Rest(), -10);
  EXPECT_EQ(acc.Add(370), 360);
  EXPECT_EQ(acc.Rest(), 0);
}

TEST(Image_Viewer_Model, PagingFivePixelsASliceAccumulatorReset) {
  double acc = 0;
  std::vector<int> steps;
  for (int i = 0; i < 10; ++i) steps.push_back(Page_Step(acc, 1));
  EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  acc = 0;
  EXPECT_EQ(Page_Step(acc, 12), 1);  // one slice, not two: reset rather than reduced
  EXPECT_EQ(acc, 0.0);
  EXPECT_EQ(Page_Step(acc, -3), 0);
  EXPECT_EQ(Page_Step(acc, -3), -1);
  EXPECT_EQ(acc, 0.0);
}

TEST(Image_Viewer_Model, MeasuringDistanceAndLabel) {
  EXPECT_DOUBLE_EQ(Measure_Distance(10, 10, 40, 50, 0.5), 25.0);
  EXPECT_EQ(Format_Distance(25.0, ".", ","), "25.0mm");
  EXPECT_EQ(Format_Distance(25.0, ",", "."), "25,0mm");
  EXPECT_EQ(Format_Distance(12345.67, ".", ","), "12,345.7mm");
  EXPECT_EQ(Format_Distance(1234567.0, ",", "\xC2\xA0"),
            "1\xC2\xA0"
            "234\xC2\xA0"
            "567,0mm");
  EXPECT_EQ(Format_Distance(0.04, ".", ","), "0.0mm");
  EXPECT_EQ(Measure_Font_Size(100), 9);
  EXPECT_EQ(Measure_Font_Size(50), 18);
  EXPECT_EQ(Measure_Font_Size(0), 9);
}

// The measuring label stays whole inside the picture: beside the line's end where there is room, left of
// it at the right edge, below the top at the top edge.
TEST(Image_Viewer_Model, MeasureLabelStaysInsideThePicture) {
  const struct {
    const char* name;
    int32_t end_x, end_y, rise, label_width, label_height, width, height;
    TLabel_Origin expected;
  } cases[] = {
      {"room on the right", 100, 100, 13, 40, 15, 256, 256, {102, 87}},
      {"at the right edge", 250, 100, 13, 40, 15, 256, 256, {208, 87}},
      {"last column", 255, 100, 13, 40, 15, 256, 256, {213, 87}},
      {"just fits on the right", 214, 100, 13, 40, 15, 256, 256, {216, 87}},
      {"at the top edge", 100, 5, 13, 40, 15, 256, 256, {102, 0}},
      {"at the bottom edge", 100, 255, 0, 40, 15, 256, 256, {102, 241}},
      {"near the left edge, no room on the right", 20, 100, 13, 40, 15, 50, 256, {0, 87}},
      {"label wider than the picture", 5, 5, 13, 80, 20, 32, 16, {0, 0}},
  };
  for (const auto& c : cases) {
    const TLabel_Origin at =
        Measure_Label_Origin(c.end_x, c.end_y, c.rise, c.label_width, c.label_height, c.width, c.height);
    EXPECT_EQ(at, c.expected) << c.name;
    if (c.label_width <= c.width && c.label_height <= c.height) {
      EXPECT_GE(at.X, 0) << c.name;
      EXPECT_LE(at.X + c.label_width, c.width) << c.name;
      EXPECT_LE(at.Y + c.label_height, c.height) << c.name;
    }
  }
}

TEST(Image_Viewer_Model, RotateAndFlipMapPixels) {
  // 3 x 2:  a b c
  //         d e f
  TBitmap32 b(3, 2);
  const TColor32 a = 1, bb = 2, c = 3, d = 4, e = 5, f = 6;
  b.Set_Pixel(0, 0, a);
  b.Set_Pixel(1, 0, bb);
  b.Set_Pixel(2, 0, c);
  b.Set_Pixel(0, 1, d);
  b.Set_Pixel(1, 1, e);
  b.Set_Pixel(2, 1, f);
  TBitmap32 ccw = b;
  Rotate_Bitmap(ccw, 0);  // c f / b e / a d
  ASSERT_EQ(ccw.Width(), 2);
  ASSERT_EQ(ccw.Height(), 3);
  EXPECT_EQ(ccw.Pixel(0, 0), c);
  EXPECT_EQ(ccw.Pixel(1, 0), f);
  EXPECT_EQ(ccw.Pixel(0, 2), a);
  EXPECT_EQ(ccw.Pixel(1, 2), d);
  TBitmap32 cw = b;
  Rotate_Bitmap(cw, 1);  // d a / e b / f c
  EXPECT_EQ(cw.Pixel(0, 0), d);
  EXPECT_EQ(cw.Pixel(1, 0), a);
  EXPECT_EQ(cw.Pixel(0, 2), f);
  EXPECT_EQ(cw.Pixel(1, 2), c);
  TBitmap32 h = b;
  Flip_Bitmap(h, 0);
  EXPECT_EQ(h.Pixel(0, 0), c);
  EXPECT_EQ(h.Pixel(2, 1), d);
  TBitmap32 v = b;
  Flip_Bitmap(v, 1);
  EXPECT_EQ(v.Pixel(0, 0), d);
  EXPECT_EQ(v.Pixel(2, 1), c);
  // Four quarter turns are the identity.
  TBitmap32 r = Ramp(5, 3), o = r;
  for (int i = 0; i < 4; ++i) Rotate_Bitmap(r, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r.Pixel(x, y), o.Pixel(x, y));
}

// Applies the four steps coded in `code` (two bits each: 0 rotate counterclockwise, 1 clockwise, 2 flip
// left-right, 3 top-bottom) to `bitmap` one after the other and adds them to `turn`, counting the flips.
static void Apply_Steps(int code, TBitmap32& bitmap, TImage_Turn& turn, int flips[2]) {
  for (int k = 0; k < 4; ++k) {
    const int step = (code >> (2 * k)) & 3;
    if (step < 2) {
      Rotate_Bitmap(bitmap, step);
      turn.Rotate(step);
    } else {
      Flip_Bitmap(bitmap, step - 2);
      turn.Flip(step - 2);
      ++flips[step - 2];
    }
  }
}

// Every sequence of turns and flips, kept as one turn and applied to a fresh slice, shows what the
// steps applied one after the other show.
TEST(Image_Viewer_Model, TurnRemembersAnySequenceOfRotationsAndFlips) {
  const TBitmap32 slice = Ramp(5, 3);
  auto same = [](const TBitmap32& x, const TBitmap32& y) {
    if (x.Width() != y.Width() || x.Height() != y.Height()) return false;
    for (int j = 0; j < x.Height(); ++j)
      for (int i = 0; i < x.Width(); ++i)
        if (x.Pixel(i, j) != y.Pixel(i, j)) return false;
    return true;
  };
  // Steps: 0 rotate counterclockwise, 1 clockwise, 2 flip left-right, 3 top-bottom; all sequences of 4.
  for (int code = 0; code < 256; ++code) {
    TBitmap32 stepped = slice;
    TImage_Turn turn;
    int flips[2] = {0, 0};
    Apply_Steps(code, stepped, turn, flips);
    // Each flip button is down after an odd number of its presses, whatever turns came between.
    EXPECT_EQ(turn.Flipped[0], flips[0] % 2 == 1) << code;
    EXPECT_EQ(turn.Flipped[1], flips[1] % 2 == 1) << code;
    TBitmap32 turned = slice;
    turn.Apply(turned);
    EXPECT_TRUE(same(turned, stepped)) << code;
    EXPECT_EQ(turn.Transposed(), stepped.Width() != slice.Width()) << code;
  }
  // Two flips the same way, or a turn and its inverse, give the unturned slice.
  TImage_Turn t;
  t.Flip(1);
  t.Flip(1);
  t.Rotate(0);
  t.Rotate(1);
  EXPECT_EQ(t, TImage_Turn{});
}

// Every turned picture's pixel leads back to the pixel of the slice it shows, for sequences of rotations and
// flips applied step by step to a slice whose pixels carry their own coordinates.
TEST(Image_Viewer_Model, UnturnedFindsThePixelOfTheSlice) {
  const int w = 5, h = 3;
  TBitmap32 slice(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) slice.Set_Pixel(x, y, TColor32(100 * y + x));
  for (int code = 0; code < 256; ++code) {
    TBitmap32 stepped = slice;
    TImage_Turn turn;
    int flips[2] = {0, 0};
    Apply_Steps(code, stepped, turn, flips);
    for (int y = 0; y < stepped.Height(); ++y)
      for (int x = 0; x < stepped.Width(); ++x) {
        const auto [u, v] = turn.Unturned(x, y, stepped.Width(), stepped.Height());
        ASSERT_EQ(TColor32(100 * v + u), stepped.Pixel(x, y)) << code << " at " << x << "," << y;
      }
  }
}

TEST(Image_Viewer_Model, LinesAndBlending) {
  TBitmap32 b(10, 10);
  Draw_Line(b, 1, 1, 8, 4, 0x80FFFF00, true);
  EXPECT_EQ(b.Pixel(1, 1), 0x80FFFF00u);  // over transparent: the colour itself
  EXPECT_EQ(b.Pixel(8, 4), 0x80FFFF00u);
  int set = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) set += b.Pixel(x, y) != 0;
  EXPECT_EQ(set, 8);                   // one pixel a column
  Draw_Line(b, 1, 1, 8, 4, 0, false);  // erasing
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.Pixel(x, y), 0u);
  Draw_Line(b, -5, -5, 20, 20, 0xFFFFFFFF, false);  // clipped, no write outside
  EXPECT_EQ(b.Pixel(9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(Blend_Over(0xFF000000, 0x80FFFFFF) & 0xFF, 0x80u);
  EXPECT_EQ(Blend_Over(0xFF102030, 0x00FFFFFF), 0xFF102030u);
}

TEST(Image_Viewer_Model, NearestStretchDuplicatesPixels) {
  const TBitmap32 src = Ramp(4, 3);
  std::vector<uint32_t> out(8 * 6);
  Stretch_Nearest(src, TStretch_Region{8, 6, 0, 0, 8, 6}, out.data(), 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[size_t(y * 8 + x)], src.Pixel(x / 2, y / 2) | 0xFF000000u);
}

TEST(Image_Viewer_Model, StretchOfARegionEqualsThatPartOfTheWhole) {
  const TBitmap32 src = Ramp(6, 5);
  for (bool lanczos : {false, true}) {
    const int dw = 23, dh = 17;
    std::vector<uint32_t> whole(size_t(dw * dh));
    const TStretch_Region all{dw, dh, 0, 0, dw, dh};
    if (lanczos)
      Stretch_Lanczos(src, all, whole.data(), dw);
    else
      Stretch_Nearest(src, all, whole.data(), dw);
    const TStretch_Region part{dw, dh, 5, 4, 9, 7};
    std::vector<uint32_t> piece(size_t(9 * 7));
    if (lanczos)
      Stretch_Lanczos(src, part, piece.data(), 9);
    else
      Stretch_Nearest(src, part, piece.data(), 9);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(piece[size_t(y * 9 + x)], whole[size_t((y + 4) * dw + x + 5)]) << lanczos << " " << x << "," << y;
  }
}

// Taps by hand. Lanczos-3 is sinc(x) sinc(x / 3): 0.607927 at 0.5, -0.135095 at 1.5, 0.024317 at 2.5
// (sum of the six 0.994299). Enlarging 8 samples to 12, output 7 is centred at 7.5 x 8 / 12 - 0.5 = 4.5,
// halfway between samples 4 and 5: taps 2..7. Shrinking 16 samples to 8 widens the kernel to twice the
// span: output 3 is centred at 3.5 x 2 - 0.5 = 6.5, taps 1..12 at the offsets (i - 6.5) / 2.
TEST(Image_Viewer_Model, LanczosTapsByHand) {
  struct Case {
    int32_t n, drawn, d;
    int32_t first;
    std::vector<float> weights;
  };
  const Case cases[] = {
      {8, 12, 7, 2, {0.024457f, -0.13587f, 0.611413f, 0.611413f, -0.13587f, 0.024457f}},
      {16,
       8,
       3,
       1,
       {0.003689f, 0.015056f, -0.033999f, -0.066637f, 0.135505f, 0.446385f, 0.446385f, 0.135505f, -0.066637f,
        -0.033999f, 0.015056f, 0.003689f}},
      // Beyond the ends the end samples repeat: output 0 of 2 -> 3 is centred at -1/6; the kernel at the
      // offsets of samples -3 .. 0 (0.003288, -0.042491, 0.167652, 0.950089) folds onto sample 0, at 1 and 2
      // (-0.104926, 0.024801) onto sample 1.
      {2, 3, 0, 0, {1.080253f, -0.080253f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " -> " << c.drawn << " at " << c.d);
    const auto taps = Lanczos_Taps(c.n, c.drawn, c.d, 1);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].First, c.first);
    ASSERT_EQ(taps[0].Weights.size(), c.weights.size());
    for (size_t i = 0; i < c.weights.size(); ++i) EXPECT_NEAR(taps[0].Weights[i], c.weights[i], 2e-6f) << i;
  }
}

// Larger bitmaps take the fixed-width tap table; it must give what the plain per-tap sums give.
TEST(Image_Viewer_Model, LanczosRegionsOfLargerBitmapsMatchTheDirectSum) {
  const TBitmap32 src = Ramp(40, 30);
  for (int dw : {97, 13}) {
    const int dh = dw * 3 / 4;
    std::vector<uint32_t> whole(size_t(dw * dh));
    Stretch_Lanczos(src, TStretch_Region{dw, dh, 0, 0, dw, dh}, whole.data(), dw);
    const auto cols = Lanczos_Taps(40, dw, 0, dw);
    const auto rows = Lanczos_Taps(30, dh, 0, dh);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        for (int c = 0; c < 3; ++c) {
          double v = 0;
          for (size_t j = 0; j < rows[size_t(y)].Weights.size(); ++j)
            for (size_t i = 0; i < cols[size_t(x)].Weights.size(); ++i) {
              const TColor32 p = src.Pixel(cols[size_t(x)].First + int(i), rows[size_t(y)].First + int(j));
              v += rows[size_t(y)].Weights[j] * cols[size_t(x)].Weights[i] * double((p >> (8 * c)) & 0xFF);
            }
          const double want = std::clamp(v, 0.0, 255.0);
          const double got = double((whole[size_t(y * dw + x)] >> (8 * c)) & 0xFF);
          ASSERT_NEAR(got, want, 0.51 + 1e-3) << dw << " " << x << "," << y << " channel " << c;
        }
      }
    const TStretch_Region part{dw, dh, dw / 3, dh / 4, dw / 2, dh / 2};
    std::vector<uint32_t> piece(size_t(part.Width * part.Height));
    Stretch_Lanczos(src, part, piece.data(), part.Width);
    for (int y = 0; y < part.Height; ++y)
      for (int x = 0; x < part.Width; ++x)
        ASSERT_EQ(piece[size_t(y * part.Width + x)], whole[size_t((y + part.Y0) * dw + x + part.X0)]);
  }
}

TEST(Image_Viewer_Model, LanczosKeepsFlatAreasAndIsExactAtScaleOne) {
  TBitmap32 flat(7, 7);
  flat.Fill(0x00406080);  // alpha 0 as colour voxels come
  std::vector<uint32_t> out(size_t(19 * 19));
  Stretch_Lanczos(flat, TStretch_Region{19, 19, 0, 0, 19, 19}, out.data(), 19);
  for (uint32_t p : out) EXPECT_EQ(p, 0xFF406080u);
  const TBitmap32 src = Ramp(6, 5);
  std::vector<uint32_t> same(size_t(6 * 5));
  Stretch_Lanczos(src, TStretch_Region{6, 5, 0, 0, 6, 5}, same.data(), 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(same[size_t(y * 6 + x)], src.Pixel(x, y));
  EXPECT_DOUBLE_EQ(Lanczos3(0), 1.0);
  EXPECT_NEAR(Lanczos3(1), 0.0, 1e-12);
  EXPECT_EQ(Lanczos3(3), 0.0);
  EXPECT_GT(Lanczos3(0.5), 0.5);
}

TEST(Image_Viewer_Model, LanczosEdgeRingsAndClamps) {
  // A black/white step enlarged 4 x: Lanczos overshoots on both sides, clamped to 0..255, monotone in the
  // middle, and interpolates between the two levels (unlike nearest).
  TBitmap32 step(8, 1);
  for (int x = 0; x < 8; ++x) step.Set_Pixel(x, 0, x < 4 ? 0xFF000000u : 0xFFFFFFFFu);
  std::vector<uint32_t> out(32);
  Stretch_Lanczos(step, TStretch_Region{32, 1, 0, 0, 32, 1}, out.data(), 32);
  int between = 0;
  for (uint32_t p : out) between += (p & 0xFF) > 10 && (p & 0xFF) < 245;
  EXPECT_GE(between, 2);
  EXPECT_EQ(out[0] & 0xFF, 0u);
  EXPECT_EQ(out[31] & 0xFF, 255u);
  for (int i = 14; i < 18; ++i) EXPECT_LE(out[size_t(i)] & 0xFF, out[size_t(i + 1)] & 0xFF);
}

TEST(Image_Viewer_Model, LanczosShrinkWidensTheKernel) {
  const auto taps = Lanczos_Taps(100, 10, 0, 10);
  ASSERT_EQ(taps.size(), 10u);
  EXPECT_GE(taps[5].Weights.size(), 50u);  // 3 x 10 source pixels on each side
  float sum = 0;
  for (float w : taps[5].Weights) sum += w;
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
}
