// The study's series check and slice order: pure functions of the files' headers.

#include <algorithm>
#include <cmath>

#include "app/study/File_Interface_Internal.h"
#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

bool Same_Geometry(const DICOMdata& a, const DICOMdata& b) {
  return a.Dimension_X == b.Dimension_X && a.Dimension_Y == b.Dimension_Y && a.Bits_Allocated == b.Bits_Allocated &&
         a.Samples_Per_Pixel == b.Samples_Per_Pixel;
}

// The slice normal of a header: the cross product of its row and column directions.
void Slice_Normal(const DICOMdata& h, double normal[3]) {
  const double* o = h.Orientation;
  normal[0] = o[1] * o[5] - o[2] * o[4];
  normal[1] = o[2] * o[3] - o[0] * o[5];
  normal[2] = o[0] * o[4] - o[1] * o[3];
}

}  // namespace

TSeries_Order Order_Series(const std::vector<const DICOMdata*>& headers) {
  TSeries_Order s;
  const size_t n = headers.size();
  s.Positions.assign(n, 0.0);
  if (n == 0) return s;
  const DICOMdata& first = *headers[0];
  double normal[3];
  Slice_Normal(first, normal);
  for (size_t i = 0; i < n; ++i) {
    const DICOMdata& h = *headers[i];
    double nv[3];
    Slice_Normal(h, nv);
    if (h.Series_Instance_UID != first.Series_Instance_UID || !Same_Geometry(h, first) || nv[0] != normal[0] ||
        nv[1] != normal[1] || nv[2] != normal[2]) {
      s.Same_Series = false;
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

  s.Spacing = s.Positions[s.Order[1]] - s.Positions[s.Order[0]];
  const double tolerance = std::fabs(0.1 * s.Spacing);
  for (size_t i = 1; i < n; ++i) {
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

int32_t Slice_Of(double distance, double spacing, size_t rank) {
  if (spacing > 0.0 && std::isfinite(spacing)) return Round_To_Int32(double(float(distance / spacing)), -1);
  return int32_t(rank);
}

}  // namespace qrn
