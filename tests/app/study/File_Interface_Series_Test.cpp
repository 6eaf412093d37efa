// The study's series check and slice order, from headers alone.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Internal.h"

using namespace qrn;

namespace {

// Builds a header that passes every field the series check compares: a 4 x 3 image of one 16-bit
// sample per pixel with the given series UID. The axial orientation (rows along x, columns along
// y) has its normal along z, so the measured position of each header is its z coordinate.
DICOMdata Header(double x, double y, double z, const std::string& series = "1.2.3") {
  DICOMdata h;
  // The header is cleared before anything is set, so every header starts from the same state and
  // the fields not set below agree between headers.
  Clear_DICOM_Data(h);
  h.Dimension_X = 4;
  h.Dimension_Y = 3;
  h.Bits_Allocated = 16;
  h.Samples_Per_Pixel = 1;
  h.Series_Instance_UID = series;
  const double axial[6] = {1, 0, 0, 0, 1, 0};
  std::copy(axial, axial + 6, h.Orientation);
  h.Position[0] = x;
  h.Position[1] = y;
  h.Position[2] = z;
  return h;
}

// Headers sit at x = y = 0 in list order, so index i of the list is the index that Order and
// Breaking report.
std::vector<DICOMdata> Headers_At(const std::vector<double>& zs) {
  std::vector<DICOMdata> v;
  for (double z : zs) v.push_back(Header(0, 0, z));
  return v;
}

// Order_Series is given pointers into the caller's vector. A temporary from Headers_At lives until
// the end of the full expression, which covers this call.
TSeries_Order Order(const std::vector<DICOMdata>& headers) {
  std::vector<const DICOMdata*> p;
  for (const DICOMdata& h : headers) p.push_back(&h);
  return Order_Series(p);
}

}  // namespace

// Example, "negative positions move up to 0": the lowest z, -5, is moved to 0, giving positions 0,
// 4, 2. Sorting them gives order 0, 2, 1 and spacing 2. In "within a tenth", the step 20.9 - 10 =
// 10.9 is within a tenth of the spacing 10, so no gap is counted.
TEST(Study_Series, OrdersAlongTheNormalWithGapsAndTies) {
  const struct {
    const char* name;
    std::vector<double> zs;
    std::vector<size_t> order;
    std::vector<double> positions;
    double spacing;
    int32_t gaps;
  } cases[] = {
      {"shuffled", {4, 0, 2, 6}, {1, 2, 0, 3}, {4, 0, 2, 6}, 2, 0},
      {"descending", {3, 2, 1}, {2, 1, 0}, {3, 2, 1}, 1, 0},  // all positive: the lowest is not moved to 0
      {"negative positions move up to 0", {-5, -1, -3}, {0, 2, 1}, {0, 4, 2}, 2, 0},
      {"one gap", {0, 2, 4, 8}, {0, 1, 2, 3}, {0, 2, 4, 8}, 2, 1},
      {"two gaps", {0, 2, 6, 8, 12}, {0, 1, 2, 3, 4}, {0, 2, 6, 8, 12}, 2, 2},
      {"within a tenth is no gap", {0, 10, 20.9, 31}, {0, 1, 2, 3}, {0, 10, 20.9, 31}, 10, 0},
      // Neighbours at one position are ties: the spacing is the first distance of two positions.
      {"ties keep list order", {1, 0, 1, 0}, {1, 3, 0, 2}, {1, 0, 1, 0}, 1, 0},
      {"thousandths decide", {0.0002, 0.0001, 1}, {0, 1, 2}, {0.0002, 0.0001, 1}, 0.9999, 0},
      {"a tie, then a gap", {0, 0, 1, 3}, {0, 1, 2, 3}, {0, 0, 1, 3}, 1, 1},
  };
  for (const auto& c : cases) {
    const TSeries_Order s = Order(Headers_At(c.zs));
    EXPECT_TRUE(s.Same_Series) << c.name;
    EXPECT_EQ(s.Order, c.order) << c.name;
    ASSERT_EQ(s.Positions.size(), c.positions.size()) << c.name;
    // Positions and spacing come from arithmetic along the normal, so they are compared within
    // 1e-12 rather than for equality.
    for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(s.Positions[i], c.positions[i], 1e-12) << c.name;
    EXPECT_NEAR(s.Spacing, c.spacing, 1e-12) << c.name;
    EXPECT_EQ(s.Gaps, c.gaps) << c.name;
  }
}

// The row (0, 1, 0) crossed with the column (0, 0, -1) gives the normal (-1, 0, 0), so each
// position is -x: -10, -12, -8. The lowest, -12, is moved to 0, giving 2, 0, 4. The y and z
// coordinates play no part.
TEST(Study_Series, PositionsAreMeasuredAlongTheFirstSlicesNormal) {
  // Sagittal slices (rows along y, columns along -z): the normal is (-1, 0, 0).
  std::vector<DICOMdata> h = {Header(10, 5, 7), Header(12, -3, 1), Header(8, 9, 9)};
  // Every header gets the same orientation, since a differing normal would break the series.
  const double sagittal[6] = {0, 1, 0, 0, 0, -1};
  for (DICOMdata& d : h) std::copy(sagittal, sagittal + 6, d.Orientation);
  const TSeries_Order s = Order(h);
  ASSERT_TRUE(s.Same_Series);
  EXPECT_EQ(s.Order, (std::vector<size_t>{1, 0, 2}));
  EXPECT_EQ(s.Positions, (std::vector<double>{2, 0, 4}));  // -x, moved up by 12
  EXPECT_EQ(s.Spacing, 2);
}

// Each case changes only the third header, so Breaking must name index 2, and a refused set leaves
// Order empty.
TEST(Study_Series, FilesOfAnotherVolumeAreRefused) {
  const struct {
    const char* name;
    void (*change)(DICOMdata&);
  } cases[] = {
      {"series", [](DICOMdata& h) { h.Series_Instance_UID = "1.2.4"; }},
      {"columns", [](DICOMdata& h) { h.Dimension_X = 5; }},
      {"rows", [](DICOMdata& h) { h.Dimension_Y = 5; }},
      {"bits", [](DICOMdata& h) { h.Bits_Allocated = 8; }},
      {"samples", [](DICOMdata& h) { h.Samples_Per_Pixel = 3; }},
      {"palette", [](DICOMdata& h) { h.Photometric = Photometric_Palette; }},
      {"MONOCHROME1", [](DICOMdata& h) { h.Photometric = 1; }},
      {"normal", [](DICOMdata& h) { h.Orientation[4] = -1; }},
  };
  for (const auto& c : cases) {
    std::vector<DICOMdata> h = Headers_At({0, 1, 2});
    c.change(h[2]);
    const TSeries_Order s = Order(h);
    EXPECT_FALSE(s.Same_Series) << c.name;
    EXPECT_EQ(s.Breaking, 2u) << c.name;
    EXPECT_TRUE(s.Order.empty()) << c.name;
  }
  // The palette is set on the first header here, and the reason reported is still Photometric.
  std::vector<DICOMdata> palette = Headers_At({0, 1});
  palette[0].Photometric = Photometric_Palette;
  EXPECT_EQ(Order(palette).Break, TSeries_Break::Photometric);
  // The rows' and columns' other header fields do not matter.
  std::vector<DICOMdata> h = Headers_At({0, 1});
  h[1].Voxel_Size_X = 9;
  h[1].Bits_Stored = 12;
  EXPECT_TRUE(Order(h).Same_Series);
}

// Each file covers frames x spacing millimetres from its position. In "regular", three files of 4
// frames at 2 mm, sorted to 0, 8, 16, each start where the last one ends. "Frames of other counts"
// lines up the same way: 3 frames end at 6, 1 frame ends at 8. With no spacing (-1), the spacing
// is the first distance over the first file's frames: 12 / 3 = 4. The tolerance is a tenth of the
// frame spacing: 8.19 passes, 8.21 is a gap.
TEST(Study_Series, FilesOfSeveralFramesLieTheirFramesApart) {
  const struct {
    const char* name;
    std::vector<double> zs;
    std::vector<int32_t> frames;
    double thickness;        // the files' slice spacing (-1: none)
    bool checked;
    double spacing;          // the frame spacing
    int found_gap;           // -1: none, else the file after the first gap
    int found_overlap;       // -1: none, else the file after the first overlap
  } cases[] = {
      {"regular", {16, 0, 8}, {4, 4, 4}, 2, true, 2, -1, -1},
      {"two gaps", {0, 20, 40}, {4, 4, 4}, 2, true, 2, 1, -1},
      {"overlapping", {0, 4, 8}, {4, 4, 4}, 2, true, 2, -1, 1},
      {"the last apart", {30, 8, 0}, {4, 4, 4}, 2, true, 2, 0, -1},
      {"within a tenth", {0, 8.19, 16.3}, {4, 4, 4}, 2, true, 2, -1, -1},
      {"a tenth and more", {0, 8.21}, {4, 4}, 2, true, 2, 1, -1},
      {"one position", {5, 5}, {3, 3}, 1, true, 1, -1, 1},
      {"frames of other counts", {0, 6, 8}, {3, 1, 2}, 2, true, 2, -1, -1},
      {"an overlap, then a gap", {0, 2, 30}, {4, 4, 4}, 2, true, 2, 2, 1},
      {"no spacing: the first distance over the frames", {0, 12, 24}, {3, 3, 3}, -1, true, 4, -1, -1},
      {"no spacing, then a gap", {0, 12, 30}, {3, 3, 3}, -1, true, 4, 2, -1},
      {"single frames are not checked", {0, 2, 8}, {1, 1, 1}, 2, false, 0, -1, -1},
  };
  for (const auto& c : cases) {
    std::vector<DICOMdata> h = Headers_At(c.zs);
    for (size_t i = 0; i < h.size(); ++i) {
      // Dimension_Z is the file's frame count and Voxel_Size_Z its frame spacing.
      h[i].Dimension_Z = c.frames[i];
      h[i].Voxel_Size_Z = c.thickness;
    }
    std::vector<const DICOMdata*> p;
    for (const DICOMdata& d : h) p.push_back(&d);
    const TSeries_Order s = Order_Series(p);
    // The order passed in must come from the same pointer list, because the findings name files by
    // index into it.
    const TFile_Spacing f = Check_File_Spacing(p, s);
    EXPECT_EQ(f.Checked, c.checked) << c.name;
    if (!c.checked) {
      EXPECT_FALSE(f.Gap.Found || f.Overlap.Found) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(f.Spacing, c.spacing) << c.name;
    // Maps "not found" onto the table's -1.
    EXPECT_EQ(f.Gap.Found ? int(f.Gap.After) : -1, c.found_gap) << c.name;
    EXPECT_EQ(f.Overlap.Found ? int(f.Overlap.After) : -1, c.found_overlap) << c.name;
  }
  // The gap's neighbours, distance and frames: the issue of three files 20 mm apart.
  std::vector<DICOMdata> h = Headers_At({40, 0, 20});
  for (DICOMdata& d : h) {
    d.Dimension_Z = 4;
    d.Voxel_Size_Z = 2;
  }
  std::vector<const DICOMdata*> p = {&h[0], &h[1], &h[2]};
  const TFile_Spacing f = Check_File_Spacing(p, Order_Series(p));
  ASSERT_TRUE(f.Gap.Found);
  EXPECT_EQ(f.Gap.Before, 1u);
  EXPECT_EQ(f.Gap.After, 2u);
  EXPECT_DOUBLE_EQ(f.Gap.Distance, 20.0);
  EXPECT_EQ(f.Gap.Frames, 4);
  // Without a slice normal the files are stacked as given: nothing to check.
  for (DICOMdata& d : h) std::fill(d.Orientation, d.Orientation + 6, 0.0);
  EXPECT_FALSE(Check_File_Spacing(p, Order_Series(p)).Checked);
}

// Ties are equal neighbours in slice order, and the first pair is named by list index. In {2, 0,
// 2, 1, 0}, the files at 0 are 1 and 4 and those at 2 are 0 and 2, so there are two ties and the
// first is (1, 4). Four equal positions give three ties.
TEST(Study_Series, TiesAreCountedAndTheFirstPairNamed) {
  const struct {
    std::vector<double> zs;
    int32_t ties;
    std::pair<size_t, size_t> first;
  } cases[] = {
      {{0, 1, 1, 2}, 1, {1, 2}},
      {{3, 3, 3, 3}, 3, {0, 1}},
      {{2, 0, 2, 1, 0}, 2, {1, 4}},
      {{0, 1, 2}, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    const TSeries_Order s = Order(Headers_At(c.zs));
    EXPECT_EQ(s.Ties, c.ties) << ::testing::PrintToString(c.zs);
    // Tie is checked only when ties exist, so the {0, 0} of the last row is never compared.
    if (c.ties > 0) { EXPECT_EQ(s.Tie, c.first) << ::testing::PrintToString(c.zs); }
  }
}

// Scaling by 1e308 or 1e-300 makes squares of the components overflow or underflow, yet the
// spacing must still come out as 1 mm.
TEST(Study_Series, NormalsOfAnyLengthAndUnusableOrientations) {
  // Direction vectors are made unit length: the positions are millimetres along the normal.
  for (double scale : {2.0, 1e308, 1e-300, 0.5}) {
    std::vector<DICOMdata> h = Headers_At({0, 1, 2});
    for (DICOMdata& d : h)
      for (int i = 0; i < 6; ++i) d.Orientation[i] *= scale;
    const TSeries_Order s = Order(h);
    ASSERT_TRUE(s.Same_Series) << scale;
    EXPECT_TRUE(s.Oriented) << scale;
    EXPECT_DOUBLE_EQ(s.Spacing, 1.0) << scale;
  }
  // No orientation (all 0), rows along the columns, or numbers that are no numbers: no normal; every
  // position is 0 and the files stay in list order.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The unusable cases are: no orientation at all, a zero column, a row parallel to the column
  // (zero cross product), a NaN and an infinity.
  const std::vector<std::vector<double>> unusable = {
      {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 2, 0, 0}, {nan, 0, 0, 0, 1, 0}, {inf, 0, 0, 0, 1, 0}};
  for (const std::vector<double>& o : unusable) {
    // The positions are given unsorted, so the list order 0, 1, 2 shows that nothing was sorted.
    std::vector<DICOMdata> h = Headers_At({2, 0, 1});
    for (DICOMdata& d : h) std::copy(o.begin(), o.end(), d.Orientation);
    const TSeries_Order s = Order(h);
    ASSERT_TRUE(s.Same_Series) << ::testing::PrintToString(o);
    EXPECT_FALSE(s.Oriented);
    EXPECT_EQ(s.Order, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(s.Spacing, 0.0);
  }
  // A file with an orientation among files without one breaks the set, and so does a position that is
  // no finite number; the first file is never compared with itself.
  std::vector<DICOMdata> h = Headers_At({0, 1});
  // Only the first file lacks an orientation. It is the reference, so the second file, which has
  // one, is the one named as breaking.
  std::fill(h[0].Orientation, h[0].Orientation + 6, 0.0);
  TSeries_Order s = Order(h);
  EXPECT_FALSE(s.Same_Series);
  EXPECT_EQ(s.Breaking, 1u);
  EXPECT_EQ(s.Break, TSeries_Break::Orientation);
  // An infinite position breaks the set even in the first file, which is never compared with
  // another file.
  for (size_t at : {0u, 1u}) {
    h = Headers_At({0, 1});
    h[at].Position[2] = inf;
    s = Order(h);
    EXPECT_FALSE(s.Same_Series);
    EXPECT_EQ(s.Breaking, at);
    EXPECT_EQ(s.Break, TSeries_Break::Position);
  }
}

// One header has no distance to measure, so its spacing is 0. An empty list counts as one series
// with nothing to order.
TEST(Study_Series, OneOrNoHeader) {
  const TSeries_Order one = Order(Headers_At({5}));
  EXPECT_TRUE(one.Same_Series);
  EXPECT_EQ(one.Order, (std::vector<size_t>{0}));
  EXPECT_EQ(one.Spacing, 0);
  EXPECT_EQ(one.Gaps, 0);
  const TSeries_Order none = Order({});
  EXPECT_TRUE(none.Same_Series);
  EXPECT_TRUE(none.Order.empty());
}

// Slice_Of divides the distance by the spacing and rounds half to even: 6.25 / 2.5 = 2.5 gives 2,
// 8.75 / 2.5 = 3.5 gives 4, and 7.4 / 2.5 = 2.96 gives 3. A spacing that is zero, negative, NaN or
// infinite gives the rank. A NaN distance gives -1.
TEST(Study_Series, SliceOfADistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double distance, spacing;
    size_t rank;
    int32_t slice;
  } cases[] = {
      {0, 2.5, 7, 0},    {5, 2.5, 0, 2},   {6.25, 2.5, 0, 2},                   // 2.5 rounds to even
      {8.75, 2.5, 0, 4}, {7.4, 2.5, 0, 3}, {4, 0, 3, 3},                        // no spacing: the rank
      {4, -1, 3, 3},     {4, nan, 5, 5},   {4, inf, 6, 6},    {nan, 2, 0, -1},  // no distance: outside
  };
  for (const auto& c : cases)
    EXPECT_EQ(Slice_Of(c.distance, c.spacing, c.rank), c.slice) << c.distance << " / " << c.spacing;
}

// Every file keeps a slice of its own. When positions do not fit the spacing (a scout 202.5 mm
// away, a missing slice, a repeated position), only Regular turns false. With every position at 5
// the spacing is 0, so each slice is its rank and the set counts as regular.
TEST(Study_Series, EveryFileTakesASliceOfItsOwn) {
  const struct {
    const char* name;
    std::vector<double> zs;
    std::vector<int32_t> slices;  // by rank in slice order
    bool regular;
  } cases[] = {
      {"regular", {4, 0, 2, 6}, {0, 1, 2, 3}, true},
      {"within a tenth", {0, 10, 20.9, 31}, {0, 1, 2, 3}, true},
      {"a scout before three slices", {-99.48, 103.02, 104.27, 105.52}, {0, 1, 2, 3}, false},
      {"the last one just outside", {0, 1, 2, 3.6}, {0, 1, 2, 3}, false},
      {"a missing slice in the middle", {0, 2, 6, 8}, {0, 1, 2, 3}, false},
      {"one position twice", {0, 1, 1, 2}, {0, 1, 2, 3}, false},
      {"no spacing", {5, 5, 5}, {0, 1, 2}, true},
  };
  for (const auto& c : cases) {
    const TSeries_Order s = Order(Headers_At(c.zs));
    ASSERT_TRUE(s.Same_Series) << c.name;
    EXPECT_EQ(s.Slices, c.slices) << c.name;
    EXPECT_EQ(s.Regular, c.regular) << c.name;
  }
  // A lone header takes slice 0.
  EXPECT_EQ(Order(Headers_At({7})).Slices, (std::vector<int32_t>{0}));
}
