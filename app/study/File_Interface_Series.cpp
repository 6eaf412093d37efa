// The study's series check and slice order: pure functions of the files' headers.

#include <algorithm>
#include <cmath>

#include "app/study/File_Interface_Internal.h"
#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

// `v` scaled to unit length, in place; false (v unchanged) when it has no direction: zero, or not finite.
// The largest component is divided out first, so that vectors of very large or small numbers keep theirs.
bool Make_Unit(double* v) {
  const double largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
  if (!(largest > 0.0) || !std::isfinite(largest)) return false;
  double u[3], sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    u[i] = v[i] / largest;
    sum += u[i] * u[i];
  }
  if (!std::isfinite(sum)) return false;  // a NaN beside a number
  const double length = std::sqrt(sum);
  for (int i = 0; i < 3; ++i) v[i] = u[i] / length;
  return true;
}

// The unit slice normal of a header: the cross product of its row and column directions; false (all 0)
// when the header gives no usable orientation.
bool Slice_Normal(const DICOMdata& h, double normal[3]) {
  double row[3] = {h.Orientation[0], h.Orientation[1], h.Orientation[2]};
  double column[3] = {h.Orientation[3], h.Orientation[4], h.Orientation[5]};
  if (!Make_Unit(row) || !Make_Unit(column)) {
    normal[0] = normal[1] = normal[2] = 0.0;
    return false;
  }
  normal[0] = row[1] * column[2] - row[2] * column[1];
  normal[1] = row[2] * column[0] - row[0] * column[2];
  normal[2] = row[0] * column[1] - row[1] * column[0];
  // Parallel rows and columns give no normal either.
  if (Make_Unit(normal)) return true;
  normal[0] = normal[1] = normal[2] = 0.0;
  return false;
}

// Why `h` does not belong to the volume of `first`, whose slice normal is `normal` (none: all 0).
TSeries_Break Break_Of(const DICOMdata& h, const DICOMdata& first, const double normal[3]) {
  if (h.Series_Instance_UID != first.Series_Instance_UID) return TSeries_Break::Series;
  if (h.Dimension_X != first.Dimension_X || h.Dimension_Y != first.Dimension_Y) return TSeries_Break::Image_Size;
  if (h.Bits_Allocated != first.Bits_Allocated || h.Samples_Per_Pixel != first.Samples_Per_Pixel ||
      (h.Signed_Pixels == 1) != (first.Signed_Pixels == 1))
    return TSeries_Break::Sample_Layout;
  if (h.Photometric != first.Photometric) return TSeries_Break::Photometric;
  double nv[3];
  Slice_Normal(h, nv);
  if (nv[0] != normal[0] || nv[1] != normal[1] || nv[2] != normal[2]) return TSeries_Break::Orientation;
  for (double p : h.Position)
    if (!std::isfinite(p)) return TSeries_Break::Position;
  return TSeries_Break::None;
}

}  // namespace

TSeries_Order Order_Series(const std::vector<const DICOMdata*>& headers) {
  TSeries_Order s;
  const size_t n = headers.size();
  s.Positions.assign(n, 0.0);
  if (n == 0) return s;
  const DICOMdata& first = *headers[0];
  double normal[3];
  s.Oriented = Slice_Normal(first, normal);
  for (size_t i = 0; i < n; ++i) {
    const DICOMdata& h = *headers[i];
    s.Break = Break_Of(h, first, normal);
    if (s.Break != TSeries_Break::None) {
      s.Same_Series = false;
      s.Breaking = i;
      s.Positions.assign(n, 0.0);
      return s;
    }
    s.Positions[i] = normal[0] * h.Position[0] + normal[1] * h.Position[1] + normal[2] * h.Position[2];
  }
  double lowest = 0.0;
  for (double p : s.Positions) lowest = std::min(lowest, p);
  for (double& p : s.Positions) p -= lowest;

  struct TEntry {
    int64_t key;
    size_t file;
  };
  std::vector<TEntry> entries;
  entries.reserve(n);
  for (size_t i = 0; i < n; ++i) entries.push_back({Round_To_Int64(double(float(s.Positions[i] * 1000.0))), i});
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.key < b.key; });
  s.Order.reserve(n);
  for (const TEntry& e : entries) s.Order.push_back(e.file);
  if (n < 2) {
    s.Slices.assign(n, 0);
    return s;
  }

  // Neighbours at one position (in thousandths) are ties, not gaps; the spacing is the first distance
  // between two positions, and a gap a distance that differs from it by more than a tenth.
  for (size_t i = 1; i < n; ++i) {
    if (entries[i].key != entries[i - 1].key) {
      if (s.Spacing == 0.0) s.Spacing = s.Positions[s.Order[i]] - s.Positions[s.Order[i - 1]];
    } else if (s.Ties++ == 0) {
      s.Tie = {s.Order[i - 1], s.Order[i]};
    }
  }
  const double tolerance = std::fabs(0.1 * s.Spacing);
  for (size_t i = 1; i < n; ++i) {
    if (entries[i].key == entries[i - 1].key) continue;
    const double gap = s.Positions[s.Order[i]] - s.Positions[s.Order[i - 1]];
    if (std::fabs(gap - s.Spacing) > tolerance) ++s.Gaps;
  }
  const double start = s.Positions[s.Order[0]];
  for (size_t i = 0; i < n; ++i) {
    s.Slices.push_back(Slice_Of(s.Positions[s.Order[i]] - start, s.Spacing, i));
    s.Regular = s.Regular && s.Slices[i] == int32_t(i);
  }
  if (!s.Regular)
    for (size_t i = 0; i < n; ++i) s.Slices[i] = int32_t(i);
  return s;
}

TFile_Spacing Check_File_Spacing(const std::vector<const DICOMdata*>& headers, const TSeries_Order& series) {
  TFile_Spacing c;
  const size_t n = series.Order.size();
  if (!series.Same_Series || !series.Oriented || n < 2 || headers.size() != n) return c;
  auto frames_of = [&](size_t file) { return std::max<int32_t>(headers[file]->Dimension_Z, 1); };
  bool several = false;
  for (size_t i = 0; i < n; ++i) several = several || frames_of(i) > 1;
  if (!several) return c;
  const size_t first = series.Order[0];
  const double thickness = headers[first]->Voxel_Size_Z;
  c.Spacing = thickness > 0.0 && std::isfinite(thickness) ? thickness : series.Spacing / frames_of(first);
  if (!(c.Spacing > 0.0) || !std::isfinite(c.Spacing)) {
    c.Spacing = 0.0;
    return c;
  }
  c.Checked = true;
  const double tolerance = 0.1 * c.Spacing;
  for (size_t i = 1; i < n; ++i) {
    const size_t before = series.Order[i - 1], after = series.Order[i];
    const double distance = series.Positions[after] - series.Positions[before];
    const double extent = frames_of(before) * c.Spacing;
    TFile_Step* step = distance > extent + tolerance ? &c.Gap : distance < extent - tolerance ? &c.Overlap : nullptr;
    if (step && !step->Found) *step = {true, before, after, distance, frames_of(before)};
  }
  return c;
}

bool Gives_Slice_Normal(const DICOMdata& h) {
  double normal[3];
  return Slice_Normal(h, normal);
}

int32_t Slice_Of(double distance, double spacing, size_t rank) {
  if (spacing > 0.0 && std::isfinite(spacing)) return Round_To_Int32(double(float(distance / spacing)), -1);
  return int32_t(rank);
}

}  // namespace qrn
