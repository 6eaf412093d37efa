// The study's voxels: display geometry, voxel access, slice and preview bitmaps, the preview grids and
// the value range.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

int32_t Round_Single(double v) { return Round_To_Int32(double(float(v))); }

// ---------------------------------------------------------------------------------------------------
// Geometry

void Window_In_Stored_Values(int32_t& centre, int32_t& width, double slope, double intercept) {
  if (centre == -1 || width == -1) return;
  if (slope == 0.0 || !std::isfinite(slope)) slope = 1.0;
  if (!std::isfinite(intercept)) intercept = 0.0;
  if (slope == 1.0 && intercept == 0.0) return;
  centre = Round_To_Int32((centre - intercept) / slope, centre);
  width = Round_To_Int32(width / std::fabs(slope), width);
}

void Window_In_Voxel_Values(int32_t& centre, int32_t& width, const DICOMdata& h, int32_t bits_allocated) {
  Window_In_Stored_Values(centre, width, h.Rescale_Slope, h.Rescale_Intercept);
  if (h.Photometric != 1 || centre == -1 || width == -1) return;
  centre = Clamp_To_Int32(int64_t(Inversion_Top(h, bits_allocated)) - centre);
}

void T_DICOM_Data::Calculate_Display_Size() {
  for (int i = 0; i < 10; ++i) {
    Level_Presets[i] = Header.Window_Center[i];
    Window_Presets[i] = Header.Window_Width[i];
    Window_In_Voxel_Values(Level_Presets[i], Window_Presets[i], Header, Bits_Allocated);
  }
  Display_Dimension_X = Dimension_X;
  Display_Dimension_Y = Dimension_Y;
  Display_Dimension_Z = Dimension_Z;
  Iso_Spacing[0] = Spacing_X;
  Iso_Spacing[1] = Spacing_Y;
  Iso_Spacing[2] = Spacing_Z;

  // The display grid steps by the smallest positive spacing; an axis with spacing 0 (unknown distance)
  // is shown one display step per voxel instead of collapsing to nothing.
  auto smallest_positive = [](std::initializer_list<double> values) {
    double s = std::numeric_limits<double>::infinity();
    for (double v : values)
      if (v > 0.0 && v < s) s = v;
    return std::isfinite(s) ? s : 1.0;
  };
  auto scaled = [](int32_t count, double spacing, double s) {
    const double eff = spacing > 0.0 ? spacing : s;
    return std::max<int32_t>(Round_Single(double(count) * eff / s), count > 0 ? 1 : 0);
  };
  if (Dimension_Z > 1) {
    const double s = smallest_positive({Spacing_X, Spacing_Y, Spacing_Z});
    Iso_Spacing[0] = Iso_Spacing[1] = Iso_Spacing[2] = s;
    Scale_X = Spacing_X / s;
    Scale_Y = Spacing_Y / s;
    Scale_Z = Spacing_Z / s;
    Display_Dimension_X = scaled(Dimension_X, Spacing_X, s);
    Display_Dimension_Y = scaled(Dimension_Y, Spacing_Y, s);
    Display_Dimension_Z = scaled(Dimension_Z, Spacing_Z, s);
  } else {
    const double s = smallest_positive({Spacing_X, Spacing_Y});
    Iso_Spacing[0] = Iso_Spacing[1] = s;
    Scale_X = Spacing_X / s;
    Scale_Y = Spacing_Y / s;
    Display_Dimension_X = scaled(Dimension_X, Spacing_X, s);
    Display_Dimension_Y = scaled(Dimension_Y, Spacing_Y, s);
  }
  Aspect_XY = Dimension_Y > 0 && Display_Dimension_Y > 0 ? double(Display_Dimension_X) / Display_Dimension_Y : 1.0;
  if (Dimension_Z > 0 && Display_Dimension_Z > 0) {
    Aspect_XZ = double(Display_Dimension_X) / Display_Dimension_Z;
    Aspect_YZ = double(Display_Dimension_Y) / Display_Dimension_Z;
  } else {
    Aspect_XZ = Aspect_YZ = 1.0;
  }
  Slice_Count_Axial = Image_Count_Axial = Dimension_Z;
  Slice_Count_Coronal = Image_Count_Coronal = Dimension_Y;
  Slice_Count_Sagittal = Image_Count_Sagittal = Dimension_X;
}

double T_DICOM_Data::Get_Plane_Scale_X(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).first];
}

double T_DICOM_Data::Get_Plane_Scale_Y(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).second];
}

int32_t T_DICOM_Data::Get_Scaled_Position(uint8_t orientation, int32_t index) const {
  switch (orientation) {
    case 0: return Round_To_Int32(index * Scale_Z);
    case 1: return Round_To_Int32(index * Scale_Y);
    case 2: return Round_To_Int32(index * Scale_X);
    default: return 0;
  }
}

int32_t T_DICOM_Data::Slice_Count(int orientation) const {
  switch (orientation) {
    case 0: return Slice_Count_Axial;
    case 1: return Slice_Count_Coronal;
    case 2: return Slice_Count_Sagittal;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------------
// Voxel access

TPixel_Type T_DICOM_Data::Get_Pixel_Type() const {
  switch (Bits_Per_Pixel) {
    case 8: return 0;
    case 12: return 1;
    case 16: return 2;
    default: return 5;
  }
}

int32_t T_DICOM_Data::Get_Voxel(int32_t x, int32_t y, int32_t z) const {
  const uint8_t* p = Volume_Data + int64_t(z) * Frame_Bytes +
                     (int64_t(x) + int64_t(y) * Dimension_X) * Sample_Bytes * Samples_Per_Pixel;
  if (Samples_Per_Pixel == 1) {
    if (Sample_Bytes == 1) return p[0];
    if (Sample_Bytes == 2) {
      const uint16_t w = uint16_t(p[0] | (p[1] << 8));
      return Signed_Data ? int32_t(int16_t(w)) : int32_t(w);
    }
    return 0;
  }
  if (Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) return p[0] | (p[1] << 8) | (p[2] << 16);
  return 0;
}

void T_DICOM_Data::Set_Voxel(int32_t x, int32_t y, int32_t z, int32_t value) {
  uint8_t* p = Volume_Data + int64_t(z) * Frame_Bytes +
               (int64_t(x) + int64_t(y) * Dimension_X) * Sample_Bytes * Samples_Per_Pixel;
  const uint32_t v = uint32_t(value);
  if (Samples_Per_Pixel == 1) {
    if (Sample_Bytes >= 1) p[0] = uint8_t(v);
    if (Sample_Bytes >= 2) p[1] = uint8_t(v >> 8);
    return;
  }
  if (Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
}

TColor32 T_DICOM_Data::Get_LUT_Color(const TColor_LUT& lut, int32_t value) const {
  if (Samples_Per_Pixel == 1) {
    const int64_t index = int64_t(value) + LUT_Offset;
    return (index >= 0 && index < LUT_Size) ? lut[size_t(index)] : 0;
  }
  if (Samples_Per_Pixel == 3 || Samples_Per_Pixel == 4) return TColor32(value);
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// Rescaling

bool Whole_Map(const TScale& from, const TScale& to, int64_t& k, int64_t& m) {
  if (!(to.slope > 0.0)) return false;
  const double kk = from.slope / to.slope, mm = (from.intercept - to.intercept) / to.slope;
  // A slope of 0 (a blank slice: every value is the intercept) maps to k = 0.
  if (!std::isfinite(kk) || !std::isfinite(mm) || (kk != 0.0 && std::fabs(kk) < 0.5) || std::fabs(kk) > 65536.0 ||
      std::fabs(mm) > 65536.0)
    return false;
  k = std::llround(kk);
  m = std::llround(mm);
  const double tolerance = 1e-6;
  return std::fabs(kk - double(k)) <= tolerance * std::fabs(double(k)) &&
         std::fabs(mm - double(m)) <= tolerance * (1.0 + std::fabs(mm));
}

namespace {

// Grey sample `p` of a slice as the volume keeps it (little-endian words), and its replacement.
int64_t Sample_At(const uint8_t* slice, int64_t p, int32_t bytes, bool is_signed) {
  if (bytes == 1) return slice[p];
  const uint16_t w = uint16_t(slice[2 * p] | (slice[2 * p + 1] << 8));
  return is_signed ? int64_t(int16_t(w)) : int64_t(w);
}

void Put_Sample(uint8_t* slice, int64_t p, int32_t bytes, int64_t v) {
  if (bytes == 1) {
    slice[p] = uint8_t(v);
    return;
  }
  slice[2 * p] = uint8_t(uint64_t(v));
  slice[2 * p + 1] = uint8_t(uint64_t(v) >> 8);
}

}  // namespace

bool T_DICOM_Data::Rescale_Voxels(const std::vector<TScale>& scales, bool round, TScale& common, bool& rounded) {
  rounded = false;
  const bool grey = Samples_Per_Pixel == 1 && !Inverted_Data && (Sample_Bytes == 1 || Sample_Bytes == 2);
  if (!grey || Dimension_Z < 1 || !(scales.size() == 1 || scales.size() == size_t(Dimension_Z))) return false;
  const int64_t low = Sample_Bytes == 1 || !Signed_Data ? 0 : -32768;
  const int64_t high = Sample_Bytes == 1 ? 255 : Signed_Data ? 32767 : 65535;
  const int64_t pixels = int64_t(Dimension_X) * Dimension_Y;
  // One scale for every slice, or one a slice: entry i(z) of `scales`, and of the ranges and maps below.
  const size_t n = scales.size(), slices = size_t(Dimension_Z);
  auto i = [n](size_t z) { return n == 1 ? 0 : z; };
  auto slice_of = [&](size_t z) { return Volume_Data + int64_t(z) * Frame_Bytes; };
  // The stored range of the slices of each entry.
  std::vector<std::pair<int64_t, int64_t>> range(n, {high, low});
  for (size_t z = 0; z < slices; ++z)
    for (int64_t p = 0; p < pixels; ++p) {
      const int64_t v = Sample_At(slice_of(z), p, Sample_Bytes, Signed_Data);
      range[i(z)].first = std::min(range[i(z)].first, v);
      range[i(z)].second = std::max(range[i(z)].second, v);
    }
  // The candidates: the slices' slopes made positive, finest first, each with the intercept of its first
  // slice (other intercepts of one slope differ from it by whole steps or not at all). A candidate holds the
  // volume when every slice maps to it whole and the mapped values span no more than the samples do; they
  // are then moved by a whole number of steps (the candidate's intercept with them) only when they would
  // not fit as they are.
  std::vector<TScale> candidates;
  for (const TScale& s : scales) candidates.push_back({std::fabs(s.slope), s.intercept});
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TScale& a, const TScale& b) { return a.slope < b.slope; });
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const TScale& a, const TScale& b) { return a.slope == b.slope; }),
                   candidates.end());
  std::vector<std::pair<int64_t, int64_t>> maps(n);
  for (size_t c = 0; c < candidates.size(); ++c) {
    bool whole = true;
    int64_t lowest = std::numeric_limits<int64_t>::max(), highest = std::numeric_limits<int64_t>::min();
    for (size_t z = 0; z < n && whole; ++z) {
      whole = Whole_Map(scales[z], candidates[c], maps[z].first, maps[z].second);
      const int64_t a = maps[z].first * range[z].first + maps[z].second;
      const int64_t b = maps[z].first * range[z].second + maps[z].second;
      lowest = std::min({lowest, a, b});
      highest = std::max({highest, a, b});
    }
    if (!whole || highest - lowest > high - low) continue;
    // Values that do not fit as they are move to where the scale's intercept comes nearest 0.
    int64_t shift = 0;
    if (lowest < low || highest > high) {
      const double to_zero = candidates[c].intercept / candidates[c].slope;
      shift = std::isfinite(to_zero) && std::fabs(to_zero) < 1e9 ? std::llround(to_zero) : 0;
      shift = std::clamp(shift, low - lowest, high - highest);
    }
    common = {candidates[c].slope, candidates[c].intercept - double(shift) * candidates[c].slope};
    Minimum_Value = 65536;
    Maximum_Value = -65536;
    for (size_t z = 0; z < slices; ++z) {
      uint8_t* slice = slice_of(z);
      const int64_t k = maps[i(z)].first, m = maps[i(z)].second + shift;
      for (int64_t p = 0; p < pixels; ++p) {
        int64_t v = Sample_At(slice, p, Sample_Bytes, Signed_Data);
        if (k != 1 || m != 0) {
          v = k * v + m;
          Put_Sample(slice, p, Sample_Bytes, v);
        }
        Minimum_Value = std::min(Minimum_Value, int32_t(v));
        Maximum_Value = std::max(Maximum_Value, int32_t(v));
      }
    }
    return true;
  }
  if (!round) return false;
  rounded = true;
  // No whole map: every value goes to the nearest step of a scale over the volume's whole value range.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (size_t z = 0; z < n; ++z)
    for (const int64_t v : {range[z].first, range[z].second}) {
      const double r = scales[z].slope * double(v) + scales[z].intercept;
      lowest = std::min(lowest, r);
      highest = std::max(highest, r);
    }
  if (!std::isfinite(lowest) || !std::isfinite(highest)) return false;
  const double step = highest > lowest ? (highest - lowest) / double(high - low) : 1.0;
  common = {step, lowest - double(low) * step};
  Minimum_Value = 65536;
  Maximum_Value = -65536;
  for (size_t z = 0; z < slices; ++z) {
    uint8_t* slice = slice_of(z);
    const TScale& own = scales[i(z)];
    for (int64_t p = 0; p < pixels; ++p) {
      const double r = own.slope * double(Sample_At(slice, p, Sample_Bytes, Signed_Data)) + own.intercept;
      const int64_t v = std::clamp<int64_t>(std::llround((r - common.intercept) / step), low, high);
      Put_Sample(slice, p, Sample_Bytes, v);
      Minimum_Value = std::min(Minimum_Value, int32_t(v));
      Maximum_Value = std::max(Maximum_Value, int32_t(v));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Slice and preview bitmaps

namespace {

// Source voxel of data column u and data row r of a plane; r counts from the bottom for coronal and
// sagittal planes (r = z), from the top for axial ones (r = y).
struct Plane_Walker {
  const T_DICOM_Data& d;
  uint8_t orientation;
  int32_t index;
  int32_t value(int32_t u, int32_t r) const {
    switch (orientation) {
      case 0: return d.Get_Voxel(u, r, index);
      case 1: return d.Get_Voxel(u, d.Dimension_Y - 1 - index, r);
      default: return d.Get_Voxel(d.Dimension_X - 1 - index, u, r);
    }
  }
};

// Resamples one line of `n` source values onto `dn` display positions by linear interpolation; positions
// past the last source interval take the last value. Colour values are interpolated per channel.
void Resample_Line(const int32_t* src, int32_t n, int32_t* dst, int32_t dn, bool colour) {
  if (n <= 0 || dn <= 0) return;
  if (n == dn) {
    std::copy(src, src + n, dst);
    return;
  }
  if (dn < n) {  // fewer display positions than voxels: nearest source voxel
    for (int32_t h = 0; h < dn; ++h) dst[h] = src[int64_t(h) * n / dn];
    return;
  }
  const double step = double(dn) / double(n);
  int32_t i = 0;
  double boundary = step;
  int32_t h = 0;
  for (; h < dn; ++h) {
    if (h >= boundary) {
      ++i;
      boundary += step;
    }
    if (i + 1 >= n) break;
    const double offset = h - i * step;
    if (!colour) {
      dst[h] = Round_Single(Interpolate_Linear(double(src[i + 1]) - src[i], step, offset, src[i]));
    } else {
      int32_t packed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t a = (src[i] >> shift) & 0xFF, b = (src[i + 1] >> shift) & 0xFF;
        const int32_t c = std::clamp(Round_Single(Interpolate_Linear(double(b) - a, step, offset, a)), 0, 255);
        packed |= c << shift;
      }
      dst[h] = packed;
    }
  }
  for (; h < dn; ++h) dst[h] = src[n - 1];
}

}  // namespace

void T_DICOM_Data::Get_Slice_Bitmap(uint8_t orientation, int32_t index, TBitmap32& bitmap,
                                    const TColor_LUT& lut) const {
  // While worker threads fill the voxels, pending messages may ask for a bitmap: draw nothing then.
  if (orientation > 2 || !Volume_Data || slices_in_flight_) return;
  if (index < 0 || index >= Slice_Count(orientation)) return;
  const auto axes = Get_Plane_Axes(orientation);
  const int32_t dims[3] = {Dimension_X, Dimension_Y, Dimension_Z};
  const int32_t ddims[3] = {Display_Dimension_X, Display_Dimension_Y, Display_Dimension_Z};
  const int32_t w = dims[axes.first], h = dims[axes.second];
  const int32_t dw = ddims[axes.first], dh = ddims[axes.second];
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
  if (bitmap.Width() != dw || bitmap.Height() != dh) bitmap.Set_Size(dw, dh);
  const Plane_Walker walk{*this, orientation, index};
  const bool flip = orientation != 0;  // z grows upward on screen

  if (w == dw && h == dh) {
    for (int32_t r = 0; r < h; ++r) {
      TColor32* line = bitmap.Scan_Line(flip ? h - 1 - r : r);
      for (int32_t u = 0; u < w; ++u) line[u] = Get_LUT_Color(lut, walk.value(u, r));
    }
    return;
  }

  const bool colour = Samples_Per_Pixel != 1;
  std::vector<int32_t> rows(size_t(h) * size_t(dw));
  std::vector<int32_t> src(size_t(std::max(w, h)));
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t u = 0; u < w; ++u) src[size_t(u)] = walk.value(u, r);
    Resample_Line(src.data(), w, rows.data() + size_t(r) * size_t(dw), dw, colour);
  }
  std::vector<int32_t> column(static_cast<size_t>(h)), out(static_cast<size_t>(dh));
  for (int32_t c = 0; c < dw; ++c) {
    for (int32_t r = 0; r < h; ++r) column[size_t(r)] = rows[size_t(r) * size_t(dw) + size_t(c)];
    Resample_Line(column.data(), h, out.data(), dh, colour);
    for (int32_t r = 0; r < dh; ++r) bitmap.Set_Pixel(c, flip ? dh - 1 - r : r, Get_LUT_Color(lut, out[size_t(r)]));
  }
}

void T_DICOM_Data::Get_Preview_Bitmap(uint8_t orientation, int32_t index, TBitmap32& bitmap,
                                      const TColor_LUT& lut) const {
  if (orientation > 2 || slices_in_flight_ || index < 0 || index >= Slice_Count(orientation)) return;
  const std::vector<int32_t>& grid = orientation == 0   ? Preview_Axial
                                     : orientation == 1 ? Preview_Coronal
                                                        : Preview_Sagittal;
  const int32_t slice = orientation == 0 ? index : orientation == 1 ? Dimension_Y - 1 - index : Dimension_X - 1 - index;
  if (slice < 0 || size_t(slice + 1) * Preview_Cells > grid.size()) return;
  if (bitmap.Width() != Preview_Edge || bitmap.Height() != Preview_Edge) bitmap.Set_Size(Preview_Edge, Preview_Edge);
  const int32_t* g = grid.data() + size_t(slice) * Preview_Cells;
  for (int32_t u = 0; u < Preview_Edge; ++u)
    for (int32_t v = 0; v < Preview_Edge; ++v)
      bitmap.Set_Pixel(u, orientation == 0 ? v : Preview_Edge - 1 - v, Get_LUT_Color(lut, g[u * Preview_Edge + v]));
}

// ---------------------------------------------------------------------------------------------------
// Preview grids

int64_t Preview_Bytes(int32_t x, int32_t y, int32_t z) {
  return (int64_t(std::max(x, 0)) + std::max(y, 0) + std::max(z, 0)) * Preview_Cells * int64_t(sizeof(int32_t));
}

bool Previews_Fit(int32_t x, int32_t y, int32_t z, int32_t frame_bytes) {
  return Preview_Bytes(x, y, z) <= Preview_Allowance + int64_t(std::max(frame_bytes, 0)) * std::max(z, 0);
}

TPreview_Axis Preview_Axis_Of(int32_t voxels) {
  TPreview_Axis a;
  const int32_t n = std::max(voxels, 0);
  a.Bin.assign(size_t(n), -1);
  const double step = double(n) / Preview_Edge;
  int32_t bin = 0;
  double boundary = step / 2;
  for (int32_t i = 0; i < n; ++i) {
    if (i >= boundary) {
      ++bin;
      boundary += step;
    }
    if (bin >= Preview_Edge) break;
    a.Bin[size_t(i)] = bin;
    ++a.Count[bin];
  }
  // Bins never go back, so each holds one run of voxels.
  for (int32_t b = 0; b < Preview_Edge; ++b) {
    a.First[b + 1] = a.First[b] + int32_t(a.Count[b]);
    a.Rank[b] = a.Count[b] > 0 ? a.Used_Count : -1;
    if (a.Count[b] > 0) a.Used[a.Used_Count++] = b;
  }
  return a;
}

TPreview_Layout Preview_Layout_Of(int32_t x, int32_t y, int32_t z) {
  return {Preview_Axis_Of(x), Preview_Axis_Of(y), Preview_Axis_Of(z)};
}

namespace {

// Readers of one row of the voxel buffer into values (as Get_Voxel gives them), one per sample layout.
// Each is one plain loop the compiler vectorises.
struct TRead_U8 {
  static constexpr int64_t Largest = 0xFF;
  void operator()(const uint8_t* r, int32_t* v, int32_t n) const {
    for (int32_t x = 0; x < n; ++x) v[x] = r[x];
  }
};
struct TRead_U16 {
  static constexpr int64_t Largest = 0xFFFF;
  void operator()(const uint8_t* r, int32_t* v, int32_t n) const {
    for (int32_t x = 0; x < n; ++x) v[x] = int32_t(r[2 * x] | (r[2 * x + 1] << 8));
  }
};
struct TRead_S16 {
  static constexpr int64_t Largest = 0x8000;
  void operator()(const uint8_t* r, int32_t* v, int32_t n) const {
    for (int32_t x = 0; x < n; ++x) v[x] = int16_t(uint16_t(r[2 * x] | (r[2 * x + 1] << 8)));
  }
};
template <int Samples>
struct TRead_Colour {
  static constexpr int64_t Largest = 0xFFFFFF;
  void operator()(const uint8_t* r, int32_t* v, int32_t n) const {
    for (int32_t x = 0; x < n; ++x) {
      const uint8_t* p = r + Samples * x;
      v[x] = int32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  }
};
struct TRead_None {  // layouts Get_Voxel reads as 0
  static constexpr int64_t Largest = 0;
  void operator()(const uint8_t*, int32_t* v, int32_t n) const { std::fill(v, v + n, 0); }
};

// Sums in `Sum`: 32 bits where no cell can overflow them, else 64. Only the cells of bins that hold
// voxels are kept and walked: a slice costs its voxels and its used cells, never all 64 x 64 of a grid.
template <class Sum, class Read>
class TPreview_Run_Of final : public TPreview_Run {
 public:
  TPreview_Run_Of(const TFrame_Format& f, const TPreview_Layout& layout)
      : l_(layout),
        x_(f.Dimension_X),
        y_(f.Dimension_Y),
        used_x_(layout.X.Used_Count),
        used_y_(layout.Y.Used_Count),
        row_bytes_(int64_t(f.Dimension_X) * f.Sample_Bytes * f.Samples_Per_Pixel),
        values_(size_t(x_)),
        coronal_(size_t(y_) * size_t(used_x_)),
        sagittal_(size_t(used_y_) * size_t(x_)) {}

  void Start(int32_t z_bin) override {
    z_bin_ = z_bin;
    if (z_bin_ < 0) return;
    std::fill(coronal_.begin(), coronal_.end(), Sum(0));
    std::fill(sagittal_.begin(), sagittal_.end(), Sum(0));
  }

  void Add_Slice(const uint8_t* slice, int32_t* axial_grid) override {
    std::fill(axial_, axial_ + used_x_ * Preview_Edge, Sum(0));
    const bool feeds_planes = z_bin_ >= 0;
    int32_t* v = values_.data();
    for (int32_t y = 0; y < y_; ++y) {
      read_(slice + y * row_bytes_, v, x_);
      Sum bins[Preview_Edge];  // by used x bin
      for (int i = 0; i < used_x_; ++i) {
        const int b = l_.X.Used[i];
        bins[i] = Bin_Sum(v, l_.X.First[b], l_.X.First[b + 1]);
      }
      const int32_t y_bin = l_.Y.Bin[size_t(y)];
      if (y_bin >= 0)
        for (int i = 0; i < used_x_; ++i) axial_[i * Preview_Edge + y_bin] += bins[i];
      if (!feeds_planes) continue;
      Sum* c = coronal_.data() + size_t(y) * size_t(used_x_);
      for (int i = 0; i < used_x_; ++i) c[i] += bins[i];
      // Sagittal sums are kept as one line of X per row bin, so a row adds into one contiguous line.
      if (y_bin >= 0) Add_Line(sagittal_.data() + size_t(l_.Y.Rank[y_bin]) * size_t(x_), v, x_);
    }
    for (int i = 0; i < used_x_; ++i)
      for (int j = 0; j < used_y_; ++j) {
        const int xb = l_.X.Used[i], yb = l_.Y.Used[j];
        axial_grid[xb * Preview_Edge + yb] = Average(axial_[i * Preview_Edge + yb], l_.X.Count[xb] * l_.Y.Count[yb]);
      }
  }

  void Finish(int32_t* coronal, int32_t* sagittal) override {
    if (z_bin_ < 0) return;
    const int64_t z_count = l_.Z.Count[z_bin_];
    for (int32_t y = 0; y < y_; ++y)
      for (int i = 0; i < used_x_; ++i) {
        const size_t at = size_t(y) * size_t(used_x_) + size_t(i);
        coronal[at] = Average(coronal_[at], l_.X.Count[l_.X.Used[i]] * z_count);
      }
    for (int j = 0; j < used_y_; ++j) {
      const Sum* line = sagittal_.data() + size_t(j) * size_t(x_);
      const int64_t n = l_.Y.Count[l_.Y.Used[j]] * z_count;
      for (int32_t x = 0; x < x_; ++x) sagittal[size_t(x) * size_t(used_y_) + size_t(j)] = Average(line[x], n);
    }
  }

 private:
  static Sum Bin_Sum(const int32_t* v, int32_t first, int32_t end) {
    Sum s = 0;
    for (int32_t x = first; x < end; ++x) s += Sum(v[x]);
    return s;
  }
  static void Add_Line(Sum* __restrict line, const int32_t* __restrict v, int32_t n) {
    for (int32_t x = 0; x < n; ++x) line[x] += Sum(v[x]);
  }
  // The average of a cell (integer division, truncating toward zero), 0 for an empty cell.
  static int32_t Average(Sum sum, int64_t count) { return count ? int32_t(int64_t(sum) / count) : 0; }

  const TPreview_Layout& l_;
  const int32_t x_, y_;
  const int used_x_, used_y_;  // x and y bins that hold voxels
  const int64_t row_bytes_;
  Read read_;
  int32_t z_bin_ = -1;
  std::vector<int32_t> values_;  // the row being added
  std::vector<Sum> coronal_;     // [y][used x bin] of the run's slices
  std::vector<Sum> sagittal_;    // [used y bin][x] of the run's slices
  Sum axial_[Preview_Cells];     // [used x bin][y bin] of the slice being added
};

template <class Read>
std::unique_ptr<TPreview_Run> Make_Run_For(const TFrame_Format& f, const TPreview_Layout& l) {
  // The largest cell of any orientation, times the largest value, decides the width of the sums.
  auto widest = [](const TPreview_Axis& a) { return *std::max_element(std::begin(a.Count), std::end(a.Count)); };
  const int64_t x = widest(l.X), y = widest(l.Y), z = widest(l.Z);
  const int64_t cell = std::max({x * y, x * z, y * z});
  if (cell * Read::Largest <= std::numeric_limits<int32_t>::max())
    return std::make_unique<TPreview_Run_Of<int32_t, Read>>(f, l);
  return std::make_unique<TPreview_Run_Of<int64_t, Read>>(f, l);
}

}  // namespace

std::unique_ptr<TPreview_Run> Make_Preview_Run(const TFrame_Format& f, const TPreview_Layout& layout) {
  if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 1) return Make_Run_For<TRead_U8>(f, layout);
  if (f.Samples_Per_Pixel == 1 && f.Sample_Bytes == 2)
    return f.Signed_Data ? Make_Run_For<TRead_S16>(f, layout) : Make_Run_For<TRead_U16>(f, layout);
  if (Is_Colour_Layout(f.Samples_Per_Pixel, f.Sample_Bytes))
    return f.Samples_Per_Pixel == 3 ? Make_Run_For<TRead_Colour<3>>(f, layout)
                                    : Make_Run_For<TRead_Colour<4>>(f, layout);
  return Make_Run_For<TRead_None>(f, layout);
}

void Gather_Plane_Grids(const int32_t* const* by_z_bin, int first_bin, int end_bin, int32_t grids,
                        const TPreview_Axis& columns, int32_t* grid_cells) {
  const size_t used = size_t(columns.Used_Count);
  for (int32_t g = 0; g < grids; ++g)
    for (size_t i = 0; i < used; ++i) {
      int32_t* line = grid_cells + size_t(g) * Preview_Cells + size_t(columns.Used[i]) * Preview_Edge;
      const size_t at = size_t(g) * used + i;
      for (int zb = first_bin; zb < end_bin; ++zb)
        if (by_z_bin[zb]) line[zb] = by_z_bin[zb][at];
    }
}

void T_DICOM_Data::Calculate_Preview_Planes() {
  TSlice_Load load;
  load.Format = Frame_Format();
  load.Slices = Dimension_Z;
  load.Volume = Volume_Data;
  load.Axial = &Preview_Axial;
  load.Coronal = &Preview_Coronal;
  load.Sagittal = &Preview_Sagittal;
  TSlice_Outcomes none;
  Run_Slice_Load(load, none, [](size_t, const TSlice_Read_Outcome&) { return true; });
}

void T_DICOM_Data::Calculate_Minimum_Maximum() {
  Minimum_Value = 65536;
  Maximum_Value = 0;
  const bool colour = Samples_Per_Pixel != 1;
  for (int32_t z = 0; z < Dimension_Z; ++z) {
    for (int32_t y = 0; y < Dimension_Y; ++y)
      for (int32_t x = 0; x < Dimension_X; ++x) {
        const int32_t v = Get_Voxel(x, y, z);
        if (!colour) {
          Minimum_Value = std::min(Minimum_Value, v);
          Maximum_Value = std::max(Maximum_Value, v);
        } else {
          for (int shift = 0; shift <= 16; shift += 8) {
            const int32_t c = (v >> shift) & 0xFF;
            Minimum_Value = std::min(Minimum_Value, c);
            Maximum_Value = std::max(Maximum_Value, c);
          }
        }
      }
    Show_Item_Progress(z, Dimension_Z);
  }
}

}  // namespace qrn
