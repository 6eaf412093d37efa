// The study's voxels: display geometry, voxel access, slice and preview bitmaps, the preview grids and
// the value range.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/File_Interface_Internal.h"
#include "app/File_Interface_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

// Narrows v to float before rounding, so the result follows single-precision arithmetic.
int32_t Round_Single(double v) { return Round_To_Int32(double(float(v))); }

// ---------------------------------------------------------------------------------------------------
// Geometry

void Window_In_Stored_Values(int32_t& centre, int32_t& width, double slope, double intercept) {
  // A centre or width of -1 marks an empty preset and is left as -1. Otherwise the preset is
  // converted from rescaled units into stored values: centre becomes (centre − intercept) / slope
  // and width becomes width / |slope|. For example, centre 40 and width 400 with slope 1 and
  // intercept −1024 become centre 1064 and width 400.
  if (centre == -1 || width == -1) return;
  // A zero or non-finite slope would make the division below meaningless, so it is treated as 1.
  if (slope == 0.0 || !std::isfinite(slope)) slope = 1.0;
  if (!std::isfinite(intercept)) intercept = 0.0;
  // With the identity rescale there is nothing to convert.
  if (slope == 1.0 && intercept == 0.0) return;
  centre = Round_To_Int32((centre - intercept) / slope, centre);
  // Dividing by |slope| keeps the width positive when the slope is negative.
  width = Round_To_Int32(width / std::fabs(slope), width);
}

void T_DICOM_Data::Calculate_Display_Size() {
  // Each of the ten preset slots takes the header's window centre and width, converted into stored
  // voxel values. This lets them be compared with Get_Voxel results directly.
  for (int i = 0; i < 10; ++i) {
    Level_Presets[i] = Header.Window_Center[i];
    Window_Presets[i] = Header.Window_Width[i];
    Window_In_Stored_Values(Level_Presets[i], Window_Presets[i], Header.Rescale_Slope, Header.Rescale_Intercept);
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
    // If no spacing is positive, the step is 1.0. Each axis then keeps one display position per
    // voxel.
    return std::isfinite(s) ? s : 1.0;
  };
  auto scaled = [](int32_t count, double spacing, double s) {
    const double eff = spacing > 0.0 ? spacing : s;
    // The display count is count × spacing / step, and it is at least 1 for a non-empty axis. For
    // example, 100 slices at 2.5 mm with a 0.5 mm step become 500 display rows. An axis with
    // spacing 0 uses the step itself and keeps its voxel count.
    return std::max<int32_t>(Round_Single(double(count) * eff / s), count > 0 ? 1 : 0);
  };
  // A volume shares one isotropic step over all three axes. A single image rescales only X and Y,
  // so Iso_Spacing[2] keeps Spacing_Z and Scale_Z is not changed here.
  if (Dimension_Z > 1) {
    const double s = smallest_positive({Spacing_X, Spacing_Y, Spacing_Z});
    Iso_Spacing[0] = Iso_Spacing[1] = Iso_Spacing[2] = s;
    // Scale_* is the display positions per voxel along an axis, as read back by
    // Get_Scaled_Position.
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
  // Aspect ratios come from the display grid, not the voxel grid. Each falls back to 1.0 when an
  // axis has no voxels.
  Aspect_XY = Dimension_Y > 0 && Display_Dimension_Y > 0 ? double(Display_Dimension_X) / Display_Dimension_Y : 1.0;
  if (Dimension_Z > 0 && Display_Dimension_Z > 0) {
    Aspect_XZ = double(Display_Dimension_X) / Display_Dimension_Z;
    Aspect_YZ = double(Display_Dimension_Y) / Display_Dimension_Z;
  } else {
    Aspect_XZ = Aspect_YZ = 1.0;
  }
  // Slice counts stay in voxels: axial slices step through Z, coronal slices through Y, and
  // sagittal slices through X.
  Slice_Count_Axial = Image_Count_Axial = Dimension_Z;
  Slice_Count_Coronal = Image_Count_Coronal = Dimension_Y;
  Slice_Count_Sagittal = Image_Count_Sagittal = Dimension_X;
}

// Returns the isotropic step of the plane's horizontal axis: X for axial and coronal planes, Y for
// sagittal ones.
double T_DICOM_Data::Get_Plane_Scale_X(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).first];
}

// Returns the step of the plane's vertical axis: Y for axial planes, Z for coronal and sagittal
// ones.
double T_DICOM_Data::Get_Plane_Scale_Y(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).second];
}

// Maps a slice index to a display position along the axis that the orientation steps through. For
// example, with Scale_Z 5, axial slice 10 is at position 50.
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
  // Gives the index into the Pixel_Type_* tables: 8 bits map to 0, 12 to 1, 16 to 2, and any other
  // depth to 5.
  switch (Bits_Per_Pixel) {
    case 8: return 0;
    case 12: return 1;
    case 16: return 2;
    default: return 5;
  }
}

// The byte address is z × Frame_Bytes plus (x + y × Dimension_X) samples. Callers must keep x, y
// and z inside the dimensions. Two-byte samples are little-endian and are sign-extended only when
// Signed_Data is set. A colour layout packs its first byte into the low 8 bits. Any other layout
// reads 0.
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

// Uses the same addressing as Get_Voxel. A single sample stores the low one or two bytes of value,
// little-endian. A colour layout stores all four bytes of value.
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

// Grey values are shifted by LUT_Offset, so signed values index the table from 0. Indices outside
// the table give colour 0. Three- or four-sample values already are packed colours and are
// returned as they are.
TColor32 T_DICOM_Data::Get_LUT_Color(const TColor_LUT& lut, int32_t value) const {
  if (Samples_Per_Pixel == 1) {
    const int64_t index = int64_t(value) + LUT_Offset;
    return (index >= 0 && index < LUT_Size) ? lut[size_t(index)] : 0;
  }
  if (Samples_Per_Pixel == 3 || Samples_Per_Pixel == 4) return TColor32(value);
  return 0;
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
  // Axial planes read slice z = index. Coronal planes fix y = Dimension_Y − 1 − index, and
  // sagittal planes fix x = Dimension_X − 1 − index, so those slice numbers count from the far
  // end. For example, coronal index 0 of 256 rows reads y = 255.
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
  // An empty source or target writes nothing.
  if (n <= 0 || dn <= 0) return;
  if (n == dn) {
    std::copy(src, src + n, dst);
    return;
  }
  if (dn < n) {  // fewer display positions than voxels: nearest source voxel
    // When shrinking, each position takes the source value at h × n / dn; the product is computed
    // in 64 bits. For example, n = 512 and dn = 256 take every second value.
    for (int32_t h = 0; h < dn; ++h) dst[h] = src[int64_t(h) * n / dn];
    return;
  }
  // When enlarging, step is the number of display positions per source interval. i advances each
  // time h passes the next boundary, and offset is h's distance into interval i. For example, with
  // n = 2 and dn = 4 the step is 2: h = 0 and h = 1 fall in interval 0 at offsets 0 and 1, and at
  // h = 2 the loop stops, so positions 2 and 3 repeat src[1].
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
      // Each of the low three bytes is interpolated on its own and clamped to 0..255, so rounding
      // cannot carry into the neighbouring channel. The top byte stays 0.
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
  // An unknown orientation, a missing buffer or an out-of-range index leaves the bitmap untouched.
  // The bitmap is resized only when its size differs from the display size.
  if (orientation > 2 || !Volume_Data) return;
  if (index < 0 || index >= Slice_Count(orientation)) return;
  const auto axes = Get_Plane_Axes(orientation);
  const int32_t dims[3] = {Dimension_X, Dimension_Y, Dimension_Z};
  const int32_t ddims[3] = {Display_Dimension_X, Display_Dimension_Y, Display_Dimension_Z};
  const int32_t w = dims[axes.first], h = dims[axes.second];
  const int32_t dw = ddims[axes.first], dh = ddims[axes.second];
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
  if (bitmap.Width() != dw || bitmap.Height() != dh) bitmap.Set_Size(dw, dh);
  const Plane_Walker walk{*this, orientation, index};
  // Coronal and sagittal rows are z, so data row r is drawn at bitmap row h − 1 − r.
  const bool flip = orientation != 0;  // z grows upward on screen

  // When the display grid equals the voxel grid, each voxel is one pixel and no resampling is
  // needed.
  if (w == dw && h == dh) {
    for (int32_t r = 0; r < h; ++r) {
      TColor32* line = bitmap.Scan_Line(flip ? h - 1 - r : r);
      for (int32_t u = 0; u < w; ++u) line[u] = Get_LUT_Color(lut, walk.value(u, r));
    }
    return;
  }

  // Resampling is separable: every data row is first stretched to dw values in rows (h × dw), then
  // every column of that is stretched to dh values. Colour results are interpolated per channel.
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
  // Preview grids hold one cell block per voxel slice, indexed like Plane_Walker. Coronal and
  // sagittal slice numbers are therefore reversed before the lookup.
  if (orientation > 2 || index < 0 || index >= Slice_Count(orientation)) return;
  const std::vector<int32_t>& grid = orientation == 0   ? Preview_Axial
                                     : orientation == 1 ? Preview_Coronal
                                                        : Preview_Sagittal;
  const int32_t slice = orientation == 0 ? index : orientation == 1 ? Dimension_Y - 1 - index : Dimension_X - 1 - index;
  // Rejects a slice whose cell block would reach past the end of the grid, for example before
  // Calculate_Preview_Planes has filled it.
  if (slice < 0 || size_t(slice + 1) * Preview_Cells > grid.size()) return;
  if (bitmap.Width() != Preview_Edge || bitmap.Height() != Preview_Edge) bitmap.Set_Size(Preview_Edge, Preview_Edge);
  const int32_t* g = grid.data() + size_t(slice) * Preview_Cells;
  // Cell u × Preview_Edge + v is column bin u and row bin v. For non-axial planes the row is
  // flipped so that z grows upward.
  for (int32_t u = 0; u < Preview_Edge; ++u)
    for (int32_t v = 0; v < Preview_Edge; ++v)
      bitmap.Set_Pixel(u, orientation == 0 ? v : Preview_Edge - 1 - v, Get_LUT_Color(lut, g[u * Preview_Edge + v]));
}

namespace {

// Bin of every voxel index along an axis of `n` voxels cut into 64 bins of `n / 64`: the first bin
// covers half a step, voxels past the 64th boundary fall into none (-1).
std::vector<int32_t> Preview_Bins(int32_t n) {
  // With n = 128 the step is 2 and the first boundary is 1. Voxel 0 is bin 0, voxels 1–2 are bin
  // 1, and so on. Voxel 127 would start bin 64, so the loop stops and it stays -1. With n below
  // Preview_Edge, each voxel gets its own bin and the higher bins stay empty.
  const double step = double(n) / Preview_Edge;
  std::vector<int32_t> b(size_t(std::max(n, 0)), -1);
  int32_t bin = 0;
  double boundary = step / 2;
  for (int32_t i = 0; i < n; ++i) {
    if (i >= boundary) {
      ++bin;
      boundary += step;
    }
    if (bin >= Preview_Edge) break;
    b[size_t(i)] = bin;
  }
  return b;
}

// Voxels per bin along one axis.
std::vector<int64_t> Bin_Counts(const std::vector<int32_t>& b) {
  // Voxels marked -1 belong to no bin and are not counted.
  std::vector<int64_t> c(Preview_Edge, 0);
  for (int32_t v : b)
    if (v >= 0) ++c[size_t(v)];
  return c;
}

// The sums of the three preview orientations, gathered in one pass over the voxel buffer.
struct TPreview_Pass {
  T_DICOM_Data& d;
  const std::vector<int32_t>& bx;
  const std::vector<int32_t>& by;
  const std::vector<int32_t>& bz;

  // One pass in memory order feeds all three orientations. `read` gives voxel x of a row.
  template <class Sum, class Read>
  void Run(Sum* axial, Sum* coronal, Sum* sagittal, Read read) const {
    const int64_t row_bytes = int64_t(d.Dimension_X) * d.Sample_Bytes * d.Samples_Per_Pixel;
    for (int32_t z = 0; z < d.Dimension_Z; ++z) {
      const int32_t rz = bz[size_t(z)];
      for (int32_t y = 0; y < d.Dimension_Y; ++y) {
        const int32_t ry = by[size_t(y)];
        const uint8_t* row = d.Volume_Data + int64_t(z) * d.Frame_Bytes + int64_t(y) * row_bytes;
        Sum* a = axial + size_t(z) * Preview_Cells;
        Sum* c = coronal + size_t(y) * Preview_Cells;
        for (int32_t x = 0; x < d.Dimension_X; ++x) {
          const int32_t cbx = bx[size_t(x)];
          const int32_t v = read(row, x);
          // An axial cell is (x bin, y bin) of slice z, and a coronal cell is (x bin, z bin) of
          // slice y. Voxels outside every bin add nothing.
          if (cbx >= 0 && ry >= 0) a[cbx * Preview_Edge + ry] += v;
          if (cbx >= 0 && rz >= 0) c[cbx * Preview_Edge + rz] += v;
        }
        // Sagittal sums are gathered transposed (one line of X sums per row/z bin pair), so a row adds
        // into one contiguous line instead of touching X grids far apart; Finish_Preview transposes back.
        if (ry >= 0 && rz >= 0) {
          Sum* line = sagittal + size_t(ry * Preview_Edge + rz) * size_t(d.Dimension_X);
          for (int32_t x = 0; x < d.Dimension_X; ++x) line[x] += read(row, x);
        }
      }
      // Progress is reported once per slice of Z.
      d.Show_Item_Progress(z, d.Dimension_Z);
    }
  }

  // Run with the reader of the buffer's sample layout.
  template <class Sum>
  void Run_Typed(Sum* axial, Sum* coronal, Sum* sagittal) const {
    const int32_t spp = d.Samples_Per_Pixel, bytes = d.Sample_Bytes;
    // The reader is chosen once per pass, so the per-voxel loop has no layout switch.
    if (spp == 1 && bytes == 1)
      Run(axial, coronal, sagittal, [](const uint8_t* r, int32_t x) { return int32_t(r[x]); });
    else if (spp == 1 && bytes == 2 && d.Signed_Data)
      Run(axial, coronal, sagittal,
          [](const uint8_t* r, int32_t x) { return int32_t(int16_t(uint16_t(r[2 * x] | (r[2 * x + 1] << 8)))); });
    else if (spp == 1 && bytes == 2)
      Run(axial, coronal, sagittal,
          [](const uint8_t* r, int32_t x) { return int32_t(r[2 * x] | (r[2 * x + 1] << 8)); });
    else
      Run(axial, coronal, sagittal, [spp, bytes](const uint8_t* r, int32_t x) {
        const uint8_t* p = r + int64_t(x) * bytes * spp;
        return Is_Colour_Layout(spp, bytes) ? int32_t(p[0] | (p[1] << 8) | (p[2] << 16)) : 0;
      });
  }
};

// Averages of the sums into a grid; `transposed` sums hold cell (slice s, cell i) at i x slices + s.
template <class Sum>
void Finish_Preview(const Sum* sums, std::vector<int32_t>& grid, int32_t slices, const std::vector<int64_t>& col,
                    const std::vector<int64_t>& row, bool transposed) {
  // Each cell's average is its sum divided by (voxels in its column bin × voxels in its row bin),
  // truncated toward zero. A cell with no voxels gets 0. Transposed sums for cell c and slice s
  // sit at c × slices + s.
  for (int32_t s = 0; s < slices; ++s)
    for (int cb = 0; cb < Preview_Edge; ++cb)
      for (int rb = 0; rb < Preview_Edge; ++rb) {
        const size_t cell = size_t(cb * Preview_Edge + rb);
        const size_t i = size_t(s) * Preview_Cells + cell;
        const int64_t sum = transposed ? int64_t(sums[cell * size_t(slices) + size_t(s)]) : int64_t(sums[i]);
        const int64_t n = col[size_t(cb)] * row[size_t(rb)];
        grid[i] = n ? int32_t(sum / n) : 0;
      }
}

}  // namespace

void T_DICOM_Data::Calculate_Preview_Planes() {
  // Bins first, then counts, then zeroed grids. After that, one read of the volume fills all three
  // sum sets, and averaging ends each orientation with a status step.
  const std::vector<int32_t> bx = Preview_Bins(Dimension_X), by = Preview_Bins(Dimension_Y),
                             bz = Preview_Bins(Dimension_Z);
  // Voxels per bin are the same for every slice of an orientation: counts of the column bins times
  // counts of the row bins.
  const std::vector<int64_t> cx = Bin_Counts(bx), cy = Bin_Counts(by), cz = Bin_Counts(bz);

  Preview_Axial.assign(size_t(Dimension_Z) * Preview_Cells, 0);
  Preview_Coronal.assign(size_t(Dimension_Y) * Preview_Cells, 0);
  Preview_Sagittal.assign(size_t(Dimension_X) * Preview_Cells, 0);
  // Sums are gathered in 64 bits where a bin could overflow 32 bits, else straight in the grids.
  const int64_t mx = *std::max_element(cx.begin(), cx.end()), my = *std::max_element(cy.begin(), cy.end()),
                mz = *std::max_element(cz.begin(), cz.end());
  // The widest cell's voxel count is multiplied by 2^24, which covers a packed 24-bit colour
  // value. For example, 8 × 16 = 128 voxels gives exactly 2^31, which exceeds the int32 maximum
  // and selects 64-bit sums. 2 × 2 cells stay within 32 bits.
  const bool wide = std::max({mx * my, mx * mz, my * mz}) * 0x1000000LL > std::numeric_limits<int32_t>::max();

  const TPreview_Pass pass{*this, bx, by, bz};
  Next_Status_Step(Medical_Step_Texts, 9);
  auto finish = [&](auto* axial, auto* coronal, auto* sagittal) {
    Finish_Preview(axial, Preview_Axial, Dimension_Z, cx, cy, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    Finish_Preview(coronal, Preview_Coronal, Dimension_Y, cx, cz, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    Finish_Preview(sagittal, Preview_Sagittal, Dimension_X, cy, cz, true);
  };
  if (wide) {
    std::vector<int64_t> a(Preview_Axial.size()), c(Preview_Coronal.size()), g(Preview_Sagittal.size());
    pass.Run_Typed(a.data(), c.data(), g.data());
    finish(a.data(), c.data(), g.data());
  } else {
    // Narrow sums for axial and coronal planes build up in their own grids and are averaged in
    // place, since each cell is read before it is written. Sagittal sums need a separate buffer
    // because their layout is transposed.
    std::vector<int32_t> g(Preview_Sagittal.size());
    pass.Run_Typed(Preview_Axial.data(), Preview_Coronal.data(), g.data());
    finish(Preview_Axial.data(), Preview_Coronal.data(), g.data());
  }
}

void T_DICOM_Data::Calculate_Minimum_Maximum() {
  // An empty volume leaves 65536 and 0. Because the maximum starts at 0, an all-negative signed
  // volume reports a maximum of 0.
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
          // For colour data, minimum and maximum run over each of the three channel bytes, not the
          // packed value.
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
