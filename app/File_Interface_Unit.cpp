/*
 * Holds the loaded study and everything drawn from it: status display, display geometry, voxel
 * access, slice and preview bitmaps, preview averaging, the anonymous voxel buffer, and loading of
 * ordinary pictures and medical files. Open_Files is the entry point: it clears the state, tries
 * the file as an ordinary picture, and otherwise calls Load_Medical_Files. That load checks and
 * orders the headers, sizes and allocates the buffer from the first file in slice order, reads
 * each file's frames into their slices and widens Minimum_Value and Maximum_Value slice by slice,
 * then builds previews and display sizes. Next_Status_Step and Show_Item_Progress share
 * Status_Step, Status_Steps and last_progress_, so progress only grows within a load.
 */
#include "app/File_Interface_Unit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "platform/Message_Pump.h"
#include "readers/Lossless_JPEG_Unit.h"
#include "readers/analyze.h"

namespace qrn {

// Texture edges; the constructor starts both texture sizes from the first entry.
const int32_t Texture_Sizes[3] = {128, 256, 512};

// Indexed by Status_Step after Next_Status_Step has advanced it, so entry 0 is shown only by
// Open_Files before the load starts, and each later advance shows the next entry.
const char* const Medical_Step_Texts[9] = {
    "Veryfying dicom data ...",
    "Reading data ...",
    "Calculating miminum and maximum ...",
    "Calculating axial planes...",
    "Calculating coronal planes...",
    "Calculating sagittal planes...",
    "Calculating xy-planes of 3D texture...",
    "Calculating z-planes of 3D texture...",
    "Calculating gradient of 3D texture...",
};

// Load_Standard_Image advances twice from step 0, so it shows entries 1 and 2.
const char* const Picture_Step_Texts[3] = {
    "Reading data ...",
    "Converting image data ...",
    "Calculating miminum and maximum ...",
};

// base + delta × offset / step; for example delta 10, step 4, offset 1 and base 100 give 102.5.
double Interpolate_Linear(double delta, double step, double offset, double base) {
  return base + delta / step * offset;
}

namespace {

// Each preview slice is a 64 × 64 grid of averaged cells, 4096 cells.
constexpr int kPreviewEdge = 64;
constexpr int kPreviewCells = kPreviewEdge * kPreviewEdge;

// Nearest integer of a value computed in single precision (ties to even).
int32_t Round_Single(double v) { return Round_To_Int32(double(float(v))); }

// Colour here means three or four one-byte samples; every other multi-sample layout reads as 0 and
// is left as it is by post-processing.
bool Is_Colour_Layout(int32_t samples, int32_t sample_bytes) {
  return (samples == 3 || samples == 4) && sample_bytes == 1;
}

}  // namespace

// A preset of -1 means no window. The first texture edge of 128 gives a gradient texture of 128³ ×
// 4 = 8,388,608 bytes and an intensity texture of 128³ = 2,097,152 bytes.
T_DICOM_Data::T_DICOM_Data() {
  for (int i = 0; i < 10; ++i) Level_Presets[i] = Window_Presets[i] = -1;
  Texture_Resolution = 0;
  const int32_t edge = Texture_Sizes[0];
  Gradient_Texture_Dimension_X = Gradient_Texture_Dimension_Y = Gradient_Texture_Dimension_Z = edge;
  Gradient_Texture_Bytes = edge * edge * edge * 4;
  const int32_t iedge = std::min(edge, 256);
  Intensity_Texture_Dimension_X = Intensity_Texture_Dimension_Y = Intensity_Texture_Dimension_Z = iedge;
  Intensity_Texture_Bytes = iedge * iedge * iedge;
  Clear_DICOM_Data(Header);
  Clear_Data();
}

// The mapping is released with the object.
T_DICOM_Data::~T_DICOM_Data() { Free_Volume(); }

// With no mapping this only resets the fields, so it may run again; Allocate_Volume calls it
// before every new mapping.
void T_DICOM_Data::Free_Volume() {
  if (Volume_Data) ::munmap(Volume_Data, volume_size_);
  Volume_Data = nullptr;
  volume_size_ = 0;
}

// Resets geometry and flags for a new load but keeps the voxel buffer. Spacings of -1 are replaced
// when a volume is set up, and window values of -1 mean none.
void T_DICOM_Data::Clear_Data() {
  Header_Text.clear();
  Dimension_X = Dimension_Y = Dimension_Z = 0;
  Display_Dimension_X = Display_Dimension_Y = Display_Dimension_Z = 0;
  Slice_Count_Axial = Slice_Count_Coronal = Slice_Count_Sagittal = 0;
  Image_Count_Axial = Image_Count_Coronal = Image_Count_Sagittal = 0;
  Bits_Allocated = Samples_Per_Pixel = Bits_Per_Pixel = 0;
  Slice_Bytes = Sample_Bytes = Frame_Bytes = 0;
  Signed_Data = Inverted_Data = Is_Volume = false;
  Spacing_X = Spacing_Y = Spacing_Z = -1.0;
  Iso_Spacing[0] = Iso_Spacing[1] = Iso_Spacing[2] = -1.0;
  Scale_X = Scale_Y = Scale_Z = 1.0;
  Aspect_XY = Aspect_XZ = Aspect_YZ = 1.0;
  Preview_Size[0] = Preview_Size[1] = Preview_Size[2] = kPreviewEdge;
  for (int i = 0; i < 10; ++i) Header.Window_Center[i] = Header.Window_Width[i] = -1;
}

// Pending messages run first; the text then goes to the message sink as an information request
// with one OK button, centred on the main window.
void T_DICOM_Data::Show_Error_Message(const std::string& caption, const std::string& text) {
  Process_Messages();
  TMessage_Request r;
  r.caption = caption;
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtInformation;
  r.buttons = mbOK;
  r.centre_on_main_window = true;
  Message_Sink().Message(r);
}

// ---------------------------------------------------------------------------------------------------
// Status display

void T_DICOM_Data::Next_Status_Step(const char* const* texts, int32_t text_count) {
  // The step advances before its text is picked, so the first call after Status_Step = 0 shows
  // texts[1].
  ++Status_Step;
  step_texts_ = texts;
  step_text_count_ = text_count;
  // The step and its texts are kept even without a status form, so a later form would start from
  // the right place.
  if (!Status_Form) return;
  if (Status_Step >= 0 && Status_Step < text_count) Status_Form->Set_Status_Text(texts[Status_Step]);
  // The bar shows completed steps: step 2 of 9 gives 2 × 100 / 9 = 22.
  const int32_t value = Status_Steps > 0 ? Status_Step * 100 / Status_Steps : 0;
  last_progress_ = value;
  Status_Form->Set_Progress(value);
}

// Progress inside a step: the items done take their share of one step's 100 / Status_Steps, added
// to the base of the step. With 9 steps, step 1 and item 49 of 100: 50 × 100 / 100 / 9 = 5, plus
// 100 / 9 = 11, gives 16.
void T_DICOM_Data::Show_Item_Progress(int32_t item, int32_t count) {
  if (!Status_Form || count <= 0 || Status_Steps <= 0) return;
  const int64_t value = int64_t(item + 1) * 100 / count / Status_Steps + int64_t(Status_Step) * 100 / Status_Steps;
  // Reporting only changes keeps the per-item cost of a load at a comparison.
  if (value == last_progress_) return;
  // Next_Status_Step also sets last_progress_, so the first item of a new step is compared against
  // the step base.
  last_progress_ = int32_t(value);
  Status_Form->Set_Progress(int32_t(value));
}

// ---------------------------------------------------------------------------------------------------
// Geometry

void T_DICOM_Data::Calculate_Display_Size() {
  // The window presets are taken from the header, where -1 marks an absent window.
  for (int i = 0; i < 10; ++i) {
    Level_Presets[i] = Header.Window_Center[i];
    Window_Presets[i] = Header.Window_Width[i];
  }
  // Unscaled defaults; in the single-slice case the z dimension and z spacing stay at these.
  Display_Dimension_X = Dimension_X;
  Display_Dimension_Y = Dimension_Y;
  Display_Dimension_Z = Dimension_Z;
  Iso_Spacing[0] = Spacing_X;
  Iso_Spacing[1] = Spacing_Y;
  Iso_Spacing[2] = Spacing_Z;

  // The display grid steps by the smallest positive spacing; an axis with spacing 0 (unknown distance)
  // is shown one display step per voxel instead of collapsing to nothing.
  auto smallest_positive = [](std::initializer_list<double> values) {
    // With no positive spacing the step is 1.0.
    double s = std::numeric_limits<double>::infinity();
    for (double v : values)
      if (v > 0.0 && v < s) s = v;
    return std::isfinite(s) ? s : 1.0;
  };
  // A count scaled to display steps, at least 1 when there are voxels. X of 512 at 0.5 and Z of
  // 100 at 2.0 give s = 0.5 and a display depth of 100 × 2.0 / 0.5 = 400; a spacing of 0 uses s,
  // so its axis keeps its voxel count.
  auto scaled = [](int32_t count, double spacing, double s) {
    const double eff = spacing > 0.0 ? spacing : s;
    return std::max<int32_t>(Round_Single(double(count) * eff / s), count > 0 ? 1 : 0);
  };
  // Only a stack of slices brings z into the isotropic step; a single image uses x and y alone.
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
  // Aspects are ratios of display sizes and fall back to 1.0 when a side is empty.
  Aspect_XY = Dimension_Y > 0 && Display_Dimension_Y > 0 ? double(Display_Dimension_X) / Display_Dimension_Y : 1.0;
  if (Dimension_Z > 0 && Display_Dimension_Z > 0) {
    Aspect_XZ = double(Display_Dimension_X) / Display_Dimension_Z;
    Aspect_YZ = double(Display_Dimension_Y) / Display_Dimension_Z;
  } else {
    Aspect_XZ = Aspect_YZ = 1.0;
  }
  // Each orientation has one slice per voxel along the axis it steps through: axial along z,
  // coronal along y, sagittal along x.
  Slice_Count_Axial = Image_Count_Axial = Dimension_Z;
  Slice_Count_Coronal = Image_Count_Coronal = Dimension_Y;
  Slice_Count_Sagittal = Image_Count_Sagittal = Dimension_X;
}

// The isotropic spacing of the axis that Get_Plane_Axes gives as the plane's column axis.
double T_DICOM_Data::Get_Plane_Scale_X(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).first];
}

// The same for the plane's row axis.
double T_DICOM_Data::Get_Plane_Scale_Y(uint8_t orientation) const {
  return Iso_Spacing[Get_Plane_Axes(orientation).second];
}

// An index scaled to display steps along the axis the orientation steps through: with Scale_Z 4,
// axial index 10 gives 40. Other orientations give 0.
int32_t T_DICOM_Data::Get_Scaled_Position(uint8_t orientation, int32_t index) const {
  switch (orientation) {
    case 0: return Round_To_Int32(index * Scale_Z);
    case 1: return Round_To_Int32(index * Scale_Y);
    case 2: return Round_To_Int32(index * Scale_X);
    default: return 0;
  }
}

// Orientation 0 is axial, 1 coronal, 2 sagittal; any other gives 0 slices, which makes the bitmap
// calls return at once.
int32_t T_DICOM_Data::Slice_Count(uint8_t orientation) const {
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
  // Codes by bits per pixel: 8, 12 and 16 give 0, 1 and 2, and every other width, such as 24 for
  // three one-byte samples, gives 5.
  switch (Bits_Per_Pixel) {
    case 8: return 0;
    case 12: return 1;
    case 16: return 2;
    default: return 5;
  }
}

// The byte of voxel (x, y, z) is z × Frame_Bytes + (x + y × Dimension_X) × bytes per pixel.
// Nothing checks the coordinates: the caller keeps them inside the volume and the buffer
// allocated.
int32_t T_DICOM_Data::Get_Voxel(int32_t x, int32_t y, int32_t z) const {
  const uint8_t* p = Volume_Data + int64_t(z) * Frame_Bytes +
                     (int64_t(x) + int64_t(y) * Dimension_X) * Sample_Bytes * Samples_Per_Pixel;
  if (Samples_Per_Pixel == 1) {
    if (Sample_Bytes == 1) return p[0];
    if (Sample_Bytes == 2) {
      // 16-bit samples are read as little-endian words, the order post-processing leaves in the
      // buffer; signed data is sign-extended.
      const uint16_t w = uint16_t(p[0] | (p[1] << 8));
      return Signed_Data ? int32_t(int16_t(w)) : int32_t(w);
    }
    // Samples of other widths read as 0.
    return 0;
  }
  // A colour voxel packs its first three bytes, byte 0 in the lowest eight bits.
  if (Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) return p[0] | (p[1] << 8) | (p[2] << 16);
  return 0;
}

// Writes in the same layout that Get_Voxel reads; the byte offset is computed the same way.
void T_DICOM_Data::Set_Voxel(int32_t x, int32_t y, int32_t z, int32_t value) {
  uint8_t* p = Volume_Data + int64_t(z) * Frame_Bytes +
               (int64_t(x) + int64_t(y) * Dimension_X) * Sample_Bytes * Samples_Per_Pixel;
  const uint32_t v = uint32_t(value);
  if (Samples_Per_Pixel == 1) {
    // Grey samples take the low byte, and the next one for 16-bit samples.
    if (Sample_Bytes >= 1) p[0] = uint8_t(v);
    if (Sample_Bytes >= 2) p[1] = uint8_t(v >> 8);
    return;
  }
  // A colour voxel takes four bytes of the value, the fourth being bits 24 to 31.
  if (Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
}

// Grey values index the table shifted by LUT_Offset; for example value -1024 with an offset of
// 1024 reads entry 0. Indices outside the table give colour 0.
TColor32 T_DICOM_Data::Get_LUT_Color(const TColor_LUT& lut, int32_t value) const {
  if (Samples_Per_Pixel == 1) {
    const int64_t index = int64_t(value) + LUT_Offset;
    return (index >= 0 && index < LUT_Size) ? lut[size_t(index)] : 0;
  }
  // Colour values are already packed colours and bypass the table.
  if (Samples_Per_Pixel == 3 || Samples_Per_Pixel == 4) return TColor32(value);
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// Slice and preview bitmaps

namespace {

// Source voxel of data column u and data row r of a plane; r counts from the bottom for coronal and
// sagittal planes (r = z), from the top for axial ones (r = y).
struct Plane_Walker {
  // The voxel source for plane rows and columns; index picks the slice.
  const T_DICOM_Data& d;
  uint8_t orientation;
  int32_t index;
  // Coronal and sagittal indices count from the far end of their axis, so index 0 is row
  // Dimension_Y - 1 or column Dimension_X - 1; sagittal columns u run along y.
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
  // Empty source or target leaves dst untouched.
  if (n <= 0 || dn <= 0) return;
  if (n == dn) {
    std::copy(src, src + n, dst);
    return;
  }
  // Shrinking picks source h × n / dn: n 10 and dn 4 pick 0, 2, 5 and 7.
  if (dn < n) {  // fewer display positions than voxels: nearest source voxel
    for (int32_t h = 0; h < dn; ++h) dst[h] = src[int64_t(h) * n / dn];
    return;
  }
  // Growing: each source interval covers step display positions, and i advances when h passes the
  // next boundary. With n 2 and dn 5 (step 2.5) positions 0 to 2 blend src[0] toward src[1] at
  // offsets 0, 1 and 2; at position 3 i reaches the last source, the loop stops, and positions 3
  // and 4 take src[1].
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
      // Channels in bits 0, 8 and 16 are blended apart and clamped to one byte before being packed
      // back.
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
  // An unknown orientation, an empty volume or an index past the slice count leaves the bitmap as
  // it was.
  if (orientation > 2 || !Volume_Data) return;
  if (index < 0 || index >= Slice_Count(orientation)) return;
  const auto axes = Get_Plane_Axes(orientation);
  const int32_t dims[3] = {Dimension_X, Dimension_Y, Dimension_Z};
  const int32_t ddims[3] = {Display_Dimension_X, Display_Dimension_Y, Display_Dimension_Z};
  // Voxel counts and display counts along the plane's column and row axes.
  const int32_t w = dims[axes.first], h = dims[axes.second];
  const int32_t dw = ddims[axes.first], dh = ddims[axes.second];
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
  // The bitmap is resized only when its size differs, so a reused bitmap keeps its allocation.
  if (bitmap.Width() != dw || bitmap.Height() != dh) bitmap.Set_Size(dw, dh);
  const Plane_Walker walk{*this, orientation, index};
  // Coronal and sagittal data row 0 is the lowest z, written to the bottom bitmap line.
  const bool flip = orientation != 0;  // z grows upward on screen

  // Equal sizes need no resampling: each voxel goes through the table once.
  if (w == dw && h == dh) {
    for (int32_t r = 0; r < h; ++r) {
      TColor32* line = bitmap.Scan_Line(flip ? h - 1 - r : r);
      for (int32_t u = 0; u < w; ++u) line[u] = Get_LUT_Color(lut, walk.value(u, r));
    }
    return;
  }

  // Any multi-sample layout is blended per channel.
  const bool colour = Samples_Per_Pixel != 1;
  // The first pass stretches each data row to dw columns; the second stretches each of those
  // columns to dh rows.
  std::vector<int32_t> rows(size_t(h) * size_t(dw));
  std::vector<int32_t> src(size_t(std::max(w, h)));
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t u = 0; u < w; ++u) src[size_t(u)] = walk.value(u, r);
    Resample_Line(src.data(), w, rows.data() + size_t(r) * size_t(dw), dw, colour);
  }
  // Each display column is resampled vertically and written with the same flip as the fast path.
  std::vector<int32_t> column(static_cast<size_t>(h)), out(static_cast<size_t>(dh));
  for (int32_t c = 0; c < dw; ++c) {
    for (int32_t r = 0; r < h; ++r) column[size_t(r)] = rows[size_t(r) * size_t(dw) + size_t(c)];
    Resample_Line(column.data(), h, out.data(), dh, colour);
    for (int32_t r = 0; r < dh; ++r) bitmap.Set_Pixel(c, flip ? dh - 1 - r : r, Get_LUT_Color(lut, out[size_t(r)]));
  }
}

void T_DICOM_Data::Get_Preview_Bitmap(uint8_t orientation, int32_t index, TBitmap32& bitmap,
                                      const TColor_LUT& lut) const {
  // Orientations and indices are checked as for slice bitmaps.
  if (orientation > 2 || index < 0 || index >= Slice_Count(orientation)) return;
  const std::vector<int32_t>& grid = orientation == 0   ? Preview_Axial
                                     : orientation == 1 ? Preview_Coronal
                                                        : Preview_Sagittal;
  // The same mirroring as Plane_Walker, so a preview index shows the same slice as the full
  // bitmap.
  const int32_t slice = orientation == 0 ? index : orientation == 1 ? Dimension_Y - 1 - index : Dimension_X - 1 - index;
  // A grid too short for the slice, as when no previews were made for a single image, leaves the
  // bitmap alone.
  if (slice < 0 || size_t(slice + 1) * kPreviewCells > grid.size()) return;
  if (bitmap.Width() != kPreviewEdge || bitmap.Height() != kPreviewEdge) bitmap.Set_Size(kPreviewEdge, kPreviewEdge);
  const int32_t* g = grid.data() + size_t(slice) * kPreviewCells;
  // Cell u × 64 + v holds column bin u and row bin v; non-axial rows are flipped so z grows
  // upward.
  for (int32_t u = 0; u < kPreviewEdge; ++u)
    for (int32_t v = 0; v < kPreviewEdge; ++v)
      bitmap.Set_Pixel(u, orientation == 0 ? v : kPreviewEdge - 1 - v, Get_LUT_Color(lut, g[u * kPreviewEdge + v]));
}

void T_DICOM_Data::Calculate_Preview_Planes() {
  // Bin of every voxel index along an axis of `n` voxels cut into 64 bins of `n / 64`: the first bin
  // covers half a step, voxels past the 64th boundary fall into none (-1).
  auto bins = [](int32_t n) {
    // Bin k begins at the first voxel at or past the boundary step / 2 + (k - 1) × step. For n =
    // 128 (step 2) bin 0 holds voxel 0, bins 1 to 63 hold two voxels each, and voxel 127 falls
    // past bin 63 (-1). For n = 32 bin = voxel index, and bins 32 to 63 stay empty.
    const double step = double(n) / kPreviewEdge;
    std::vector<int32_t> b(size_t(std::max(n, 0)), -1);
    int32_t bin = 0;
    double boundary = step / 2;
    for (int32_t i = 0; i < n; ++i) {
      if (i >= boundary) {
        ++bin;
        boundary += step;
      }
      if (bin >= kPreviewEdge) break;
      b[size_t(i)] = bin;
    }
    return b;
  };
  const std::vector<int32_t> bx = bins(Dimension_X), by = bins(Dimension_Y), bz = bins(Dimension_Z);
  // Voxels per bin are the same for every slice of an orientation: counts of the column bins times
  // counts of the row bins.
  auto counts_of = [](const std::vector<int32_t>& b) {
    // Voxels per bin; empty bins count 0, and their cells end as 0.
    std::vector<int64_t> c(kPreviewEdge, 0);
    for (int32_t v : b)
      if (v >= 0) ++c[size_t(v)];
    return c;
  };
  const std::vector<int64_t> cx = counts_of(bx), cy = counts_of(by), cz = counts_of(bz);

  // One zeroed 64 × 64 grid per slice of each orientation.
  Preview_Axial.assign(size_t(Dimension_Z) * kPreviewCells, 0);
  Preview_Coronal.assign(size_t(Dimension_Y) * kPreviewCells, 0);
  Preview_Sagittal.assign(size_t(Dimension_X) * kPreviewCells, 0);
  // Sums are gathered in 64 bits where a bin could overflow 32 bits, else straight in the grids.
  const int64_t max_count =
      std::max({*std::max_element(cx.begin(), cx.end()) * *std::max_element(cy.begin(), cy.end()),
                *std::max_element(cx.begin(), cx.end()) * *std::max_element(cz.begin(), cz.end()),
                *std::max_element(cy.begin(), cy.end()) * *std::max_element(cz.begin(), cz.end())});
  // 2^24 bounds a packed colour value. With two voxels per bin the largest cell holds 4 voxels,
  // and 4 × 2^24 fits 32 bits; 16 voxels per bin give 256 × 2^24 = 2^32, which needs 64 bits.
  const bool wide = max_count * 0x1000000LL > std::numeric_limits<int32_t>::max();

  // One pass over the buffer in memory order feeds all three orientations. `read` gives voxel x of a row.
  auto run = [&](auto* axial, auto* coronal, auto* sagittal, auto read) {
    // Bytes of one image row, as stored in the buffer.
    const int64_t row_bytes = int64_t(Dimension_X) * Sample_Bytes * Samples_Per_Pixel;
    for (int32_t z = 0; z < Dimension_Z; ++z) {
      // A slice past the last z bin adds to neither its axial row bins nor the coronal and
      // sagittal grids.
      const int32_t rz = bz[size_t(z)];
      for (int32_t y = 0; y < Dimension_Y; ++y) {
        const int32_t ry = by[size_t(y)];
        const uint8_t* row = Volume_Data + int64_t(z) * Frame_Bytes + int64_t(y) * row_bytes;
        auto* a = axial + size_t(z) * kPreviewCells;
        auto* c = coronal + size_t(y) * kPreviewCells;
        for (int32_t x = 0; x < Dimension_X; ++x) {
          const int32_t cbx = bx[size_t(x)];
          const int32_t v = read(row, x);
          // Axial slice z takes cell (x bin, y bin); coronal slice y takes cell (x bin, z bin).
          if (cbx >= 0 && ry >= 0) a[cbx * kPreviewEdge + ry] += v;
          if (cbx >= 0 && rz >= 0) c[cbx * kPreviewEdge + rz] += v;
        }
        // Sagittal sums are gathered transposed (one line of X sums per row/z bin pair), so a row adds
        // into one contiguous line instead of touching X grids far apart; finish() transposes back.
        if (ry >= 0 && rz >= 0) {
          // Each (y bin, z bin) cell has a line of Dimension_X sums, one per sagittal slice x, the
          // transposed layout finish() reads.
          auto* line = sagittal + size_t(ry * kPreviewEdge + rz) * size_t(Dimension_X);
          for (int32_t x = 0; x < Dimension_X; ++x) line[x] += read(row, x);
        }
      }
      // Progress advances once per z slice of the pass.
      Show_Item_Progress(z, Dimension_Z);
    }
  };
  auto run_typed = [&](auto* axial, auto* coronal, auto* sagittal) {
    // The common layouts get readers of their own, so the pass has no layout test per voxel.
    if (Samples_Per_Pixel == 1 && Sample_Bytes == 1)
      run(axial, coronal, sagittal, [](const uint8_t* r, int32_t x) { return int32_t(r[x]); });
    else if (Samples_Per_Pixel == 1 && Sample_Bytes == 2 && Signed_Data)
      run(axial, coronal, sagittal,
          [](const uint8_t* r, int32_t x) { return int32_t(int16_t(uint16_t(r[2 * x] | (r[2 * x + 1] << 8)))); });
    else if (Samples_Per_Pixel == 1 && Sample_Bytes == 2)
      run(axial, coronal, sagittal,
          [](const uint8_t* r, int32_t x) { return int32_t(r[2 * x] | (r[2 * x + 1] << 8)); });
    else
      run(axial, coronal, sagittal, [this](const uint8_t* r, int32_t x) {
        // Colour voxels are packed as in Get_Voxel; any other layout adds 0.
        const uint8_t* p = r + int64_t(x) * Sample_Bytes * Samples_Per_Pixel;
        return Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes) ? int32_t(p[0] | (p[1] << 8) | (p[2] << 16)) : 0;
      });
  };
  // Averages; `transposed` sums hold cell (slice s, cell i) at i x slices + s.
  auto finish = [&](auto* sums, std::vector<int32_t>& grid, int32_t slices, const std::vector<int64_t>& col,
                    const std::vector<int64_t>& row, bool transposed) {
    // Each cell is its sum divided by the voxels of its column and row bins, truncated toward
    // zero; cells with no voxels are 0.
    for (int32_t s = 0; s < slices; ++s)
      for (int cb = 0; cb < kPreviewEdge; ++cb)
        for (int rb = 0; rb < kPreviewEdge; ++rb) {
          const size_t cell = size_t(cb * kPreviewEdge + rb);
          const size_t i = size_t(s) * kPreviewCells + cell;
          const int64_t sum = transposed ? int64_t(sums[cell * size_t(slices) + size_t(s)]) : int64_t(sums[i]);
          const int64_t n = col[size_t(cb)] * row[size_t(rb)];
          grid[i] = n ? int32_t(sum / n) : 0;
        }
  };

  // This advance shows the axial text; the two below show the coronal and sagittal ones.
  Next_Status_Step(Medical_Step_Texts, 9);
  // Wide sums go to 64-bit buffers and are averaged into the grids.
  if (wide) {
    std::vector<int64_t> a(Preview_Axial.size()), c(Preview_Coronal.size()), g(Preview_Sagittal.size());
    run_typed(a.data(), c.data(), g.data());
    finish(a.data(), Preview_Axial, Dimension_Z, cx, cy, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    finish(c.data(), Preview_Coronal, Dimension_Y, cx, cz, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    finish(g.data(), Preview_Sagittal, Dimension_X, cy, cz, true);
  } else {
    // Narrow axial and coronal sums add straight into their grids, and finish reads each sum
    // before writing its average to the same cell; sagittal sums still need their own buffer
    // because of the transposed layout.
    std::vector<int32_t> g(Preview_Sagittal.size());
    run_typed(Preview_Axial.data(), Preview_Coronal.data(), g.data());
    finish(Preview_Axial.data(), Preview_Axial, Dimension_Z, cx, cy, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    finish(Preview_Coronal.data(), Preview_Coronal, Dimension_Y, cx, cz, false);
    Next_Status_Step(Medical_Step_Texts, 9);
    finish(g.data(), Preview_Sagittal, Dimension_X, cy, cz, true);
  }
}

// The maximum starts at 0, so it never ends below 0. Colour voxels count each of their three
// channels.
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

// ---------------------------------------------------------------------------------------------------
// Allocation

bool T_DICOM_Data::Allocate_Volume(bool silent) {
  // The buffer holds Dimension_Z frames plus four bytes: 100 slices of 512 × 512 16-bit samples
  // take 52,428,804 bytes.
  Free_Volume();
  const int64_t bytes = int64_t(Frame_Bytes) * int64_t(Dimension_Z) + 4;
  // Anonymous pages come zeroed (unread slices stay 0); huge pages cut the page faults of filling it.
  void* p = MAP_FAILED;
  // Sizes above half the address range are not mapped.
  if (bytes > 0 && uint64_t(bytes) <= std::numeric_limits<size_t>::max() / 2)
    p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The huge-page advice is a hint; its result is not checked.
  if (p != MAP_FAILED)
    ::madvise(p, size_t(bytes), MADV_HUGEPAGE);
  else
    p = nullptr;
  // A failed mapping leaves Volume_Data null and reports unless silent.
  if (!p) {
    if (!silent) Show_Error_Message("ERROR", "Not enough memory for the volume data.");
    return false;
  }
  Volume_Data = static_cast<uint8_t*>(p);
  volume_size_ = size_t(bytes);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Ordinary pictures

bool T_DICOM_Data::Load_Standard_Image(const std::string& file_name) {
  // The extension runs from the last dot, only when that dot lies after the last slash, and is
  // lowercased: "/a.b/file" has none.
  auto lower_ext = [&] {
    const size_t slash = file_name.rfind('/');
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string e = file_name.substr(dot);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
  };
  const std::string ext = lower_ext();
  // These extensions and a missing decoder make Open_Files go on to the medical loader.
  if (ext == ".dcm" || ext == ".img" || ext == ".hdr") return false;
  if (!Picture_Decoder) return false;
  Status_Steps = 3;
  try {
    TPicture picture;
    if (!Picture_Decoder(file_name, picture)) {
      // Each failure resets the step count before the medical loader starts.
      Status_Step = 0;
      return false;
    }
    Dimension_X = picture.Width;
    Dimension_Y = picture.Height;
    Dimension_Z = 1;
    Spacing_X = Spacing_Y = 1.0;
    Is_Volume = false;
    Minimum_Value = 0;
    Maximum_Value = 255;
    // A picture needs at least one pixel and exactly width × height pixels.
    if (Dimension_X < 1 || Dimension_Y < 1 || picture.Pixels.size() != size_t(Dimension_X) * size_t(Dimension_Y)) {
      Status_Step = 0;
      return false;
    }
    Next_Status_Step(Picture_Step_Texts, 3);
    // A picture is grey when its decoder says so or every pixel has equal red, green and blue.
    bool grey = picture.Grey_16;
    if (!grey) {
      grey = true;
      for (TColor32 c : picture.Pixels)
        if (Red_Of(c) != Green_Of(c) || Green_Of(c) != Blue_Of(c)) {
          grey = false;
          break;
        }
    }
    // Pictures are kept as one byte per sample, one sample for grey or three for colour.
    Bits_Allocated = 8;
    Samples_Per_Pixel = grey ? 1 : 3;
    Convert_Bitmap_Data(picture);
    // A failed conversion leaves no buffer.
    if (!Volume_Data) {
      Status_Step = 0;
      return false;
    }
    Next_Status_Step(Picture_Step_Texts, 3);
    Calculate_Minimum_Maximum();
    Calculate_Display_Size();
    return true;
  } catch (...) {
    Status_Step = 0;
    return false;
  }
}

void T_DICOM_Data::Convert_Bitmap_Data(const TPicture& picture) {
  Bits_Per_Pixel = Bits_Allocated * Samples_Per_Pixel;
  // Eight-bit pictures give one byte per sample.
  Sample_Bytes = (Bits_Allocated + 7) / 8;
  const int64_t slice = ((int64_t(Dimension_X) * Dimension_Y * Bits_Allocated + 7) / 8) * Samples_Per_Pixel;
  const int64_t frame = int64_t(Dimension_X) * Dimension_Y * Sample_Bytes * Samples_Per_Pixel;
  // A frame too large for 32 bits leaves the buffer freed, which the caller reads as failure.
  if (frame > std::numeric_limits<int32_t>::max()) {
    Free_Volume();
    return;
  }
  Slice_Bytes = int32_t(slice);
  Frame_Bytes = int32_t(frame);
  if (!Allocate_Volume(true)) return;
  // Grey pixels keep their low byte; colour pixels keep 24 bits.
  const uint32_t mask = Samples_Per_Pixel == 1 ? 0xFFu : 0xFFFFFFu;
  for (int32_t y = 0; y < Dimension_Y; ++y) {
    const TColor32* line = picture.Pixels.data() + size_t(y) * size_t(Dimension_X);
    // Pixels go through Set_Voxel in row order; progress advances per row.
    for (int32_t x = 0; x < Dimension_X; ++x) Set_Voxel(x, y, 0, int32_t(line[x] & mask));
    Show_Item_Progress(y, Dimension_Y);
  }
}

}  // namespace qrn

// ---------------------------------------------------------------------------------------------------
// Medical files

namespace qrn {

namespace {

struct TFile_Read {
  // The name the pixels are read from, which the reader may change from the name in the file list.
  std::string file_name;  // the file that holds the pixels
  DICOMdata header;
  std::string text;
  bool header_ok = false, image_ok = false;
  // Frame offsets and lengths, used for lossless JPEG and for frames at offsets of their own.
  TReader_Tables tables;  // frame tables of this file's read
};

void Read_Header(const std::string& file_name, bool verbose, bool silent, TFile_Read& r) {
  // Text and frame tables are reset so a reused record keeps nothing from its last read.
  r.file_name = file_name;
  r.text.clear();
  r.tables.Release_Frames();
  if (Is_Analyze_Header_File(file_name)) {
    // The Analyze reader resets only the fields its format carries: start from a clean record so a file
    // reads the same whatever was opened before.
    Clear_DICOM_Data(r.header, r.tables);
    Read_Analyze_Header(r.header_ok, r.image_ok, r.text, r.file_name, r.header, silent);
    return;
  }
  Read_Image_Header(true, verbose, true, true, true, true, true, r.header, r.header_ok, r.image_ok, r.text, r.file_name,
                    silent, r.tables);
}

// The refusal text for a header, or nullptr when the file may be loaded.
const char* Refusal(const TFile_Read& r) {
  // The checks run in this order, and the first that fails gives the text.
  if (!r.image_ok) return "File has wrong DICOM format.";
  if (r.header.Elscint_Compressed) return "Elscint compressed files are not supported.";
  if (!r.header_ok) return "DICOM header segment has wrong format.";
  if (r.header.GE_Compressed || r.header.Packed_Map_Offset != 0)
    return "Compressed files and 24 bit/pixel files are not supported.";
  return nullptr;
}

// Files of one volume must agree in columns, rows, allocated bits and samples per pixel.
bool Same_Geometry(const DICOMdata& a, const DICOMdata& b) {
  return a.Dimension_X == b.Dimension_X && a.Dimension_Y == b.Dimension_Y && a.Bits_Allocated == b.Bits_Allocated &&
         a.Samples_Per_Pixel == b.Samples_Per_Pixel;
}

// A regular file opened for reading; closed on destruction.
struct TData_File {
  // -1 while the file is not open.
  int fd = -1;
  int64_t size = 0;
  explicit TData_File(const std::string& name) {
    const int f = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return;
    struct stat st {};
    // Anything but a regular file is closed again and counts as missing.
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(f);
      return;
    }
    fd = f;
    size = st.st_size;
  }
  ~TData_File() {
    if (fd >= 0) ::close(fd);
  }
  bool Ok() const { return fd >= 0; }
  // Reads up to `n` bytes at `offset` (bounded by the file size); returns the count read.
  int64_t Read_At(int64_t offset, uint8_t* dst, int64_t n) const {
    // Offsets outside the file and empty requests read nothing; longer requests are cut at the end
    // of the file.
    if (offset < 0 || offset >= size || n <= 0) return 0;
    n = std::min(n, size - offset);
    int64_t done = 0;
    while (done < n) {
      // Interrupted reads are retried; an error or end of file stops with the count so far.
      const ssize_t got = ::pread(fd, dst + done, size_t(n - done), off_t(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
};

}  // namespace

// Packed 12-bit samples (two in three bytes) to 16-bit little-endian words.
static void Unpack_12_Bit(const uint8_t* src, int64_t src_bytes, uint8_t* dst, int64_t samples) {
  // Each pair of samples takes three bytes: bytes 0xAB, 0xCD and 0xEF give 0xDAB and 0xEFC.
  for (int64_t i = 0; i < samples; ++i) {
    const int64_t b = (i / 2) * 3;
    const int64_t last_byte = i % 2 == 0 ? b + 1 : b + 2;
    // A sample whose bytes run past the source stops the unpacking; the rest of dst stays as it
    // was.
    if (last_byte >= src_bytes) break;
    uint16_t v;
    if (i % 2 == 0)
      v = uint16_t(src[b] | ((src[b + 1] & 0x0F) << 8));
    else
      v = uint16_t((src[b + 1] >> 4) | (src[b + 2] << 4));
    dst[2 * i] = uint8_t(v);
    dst[2 * i + 1] = uint8_t(v >> 8);
  }
}

void T_DICOM_Data::Post_Process_Slice(uint8_t* dst, const DICOMdata& h) {
  const int64_t pixels = int64_t(Dimension_X) * Dimension_Y;
  if (Samples_Per_Pixel == 1) {
    // Decoded lossless JPEG samples are already in host order.
    if (Sample_Bytes == 2 && h.Little_Endian == 0 && !h.JPEG_Lossless)
      for (int64_t i = 0; i < pixels; ++i) std::swap(dst[2 * i], dst[2 * i + 1]);
    const bool invert = h.Photometric == 1;
    // A Bits_Stored outside 1 to 16 falls back to the allocated bits.
    const int32_t stored = (h.Bits_Stored >= 1 && h.Bits_Stored <= 16) ? h.Bits_Stored : Bits_Allocated;
    // The largest stored value: 12 stored bits give 4095, and an inverted sample v becomes 4095 -
    // v.
    const int32_t top = int32_t((int64_t{1} << std::clamp(stored, 1, 16)) - 1);
    // The range starts from the running one, so it spans every slice post-processed so far.
    int32_t lo = Minimum_Value, hi = Maximum_Value;
    if (!invert && Sample_Bytes == 2) {  // the common case, kept simple enough to vectorise
      if (Signed_Data) {
        for (int64_t i = 0; i < pixels; ++i) {
          const int32_t v = int16_t(uint16_t(dst[2 * i] | (dst[2 * i + 1] << 8)));
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      } else {
        for (int64_t i = 0; i < pixels; ++i) {
          const int32_t v = dst[2 * i] | (dst[2 * i + 1] << 8);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
    } else if (Sample_Bytes == 1) {
      for (int64_t i = 0; i < pixels; ++i) {
        int32_t v = dst[i];
        if (invert) {
          dst[i] = uint8_t(top - v);
          v = dst[i];
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    } else if (Sample_Bytes == 2) {
      for (int64_t i = 0; i < pixels; ++i) {
        const uint16_t w = uint16_t(dst[2 * i] | (dst[2 * i + 1] << 8));
        int32_t v = Signed_Data ? int32_t(int16_t(w)) : int32_t(w);
        if (invert) {
          // The inverted word is read back signed or unsigned, as the data is, so the range holds
          // stored values.
          const uint16_t nw = uint16_t(top - v);
          dst[2 * i] = uint8_t(nw);
          dst[2 * i + 1] = uint8_t(nw >> 8);
          v = Signed_Data ? int32_t(int16_t(nw)) : int32_t(nw);
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    Minimum_Value = lo;
    Maximum_Value = hi;
    return;
  }
  // Other multi-sample layouts stay as read and leave the range alone.
  if (!Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) return;
  const int spp = Samples_Per_Pixel;
  // Planar data is copied out, then sample c of pixel i is taken from c × pixels + i.
  if (h.Planar_Configuration == 1) {  // colour planes to interleaved samples
    std::vector<uint8_t> planes(dst, dst + pixels * spp);
    for (int64_t i = 0; i < pixels; ++i)
      for (int c = 0; c < spp; ++c) dst[i * spp + c] = planes[size_t(c * pixels + i)];
  }
  int32_t lo = Minimum_Value, hi = Maximum_Value;
  for (int64_t i = 0; i < pixels; ++i) {
    uint8_t* p = dst + i * spp;
    // Bytes 0 and 2 are exchanged; the range covers the first three channels.
    std::swap(p[0], p[2]);
    for (int c = 0; c < 3; ++c) {
      lo = std::min<int32_t>(lo, p[c]);
      hi = std::max<int32_t>(hi, p[c]);
    }
  }
  Minimum_Value = lo;
  Maximum_Value = hi;
}

bool T_DICOM_Data::Open_Files(const std::vector<std::string>& files, bool silent) {
  // A second open while one is running is refused.
  if (loading_) return false;
  // The guard clears the status form and the loading flag on every exit, then releases the window
  // it owns.
  struct Guard {
    T_DICOM_Data& d;
    std::unique_ptr<IStatus_Window> window;
    ~Guard() {
      d.Status_Form = nullptr;
      d.loading_ = false;
    }
  } guard{*this, nullptr};
  loading_ = true;

  File_List = files;
  Clear_Data();
  struct stat st {};
  // Only the first file is checked here; the others are checked when their headers are read.
  if (File_List.empty() || ::stat(File_List[0].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (!silent)
      Show_Error_Message("ERROR", "File \"" + (File_List.empty() ? std::string() : File_List[0]) + "\" not found.");
    return false;
  }
  // The status window is optional; the factory is told whether the load is silent.
  if (Status_Window_Factory) guard.window = Status_Window_Factory(!silent);
  Status_Form = guard.window.get();
  Status_Step = 0;
  Status_Steps = 9;
  last_progress_ = 0;
  if (Status_Form) {
    Status_Form->Set_Title("Opening medical file");
    Status_Form->Set_Status_Text(Medical_Step_Texts[0]);
    Status_Form->Set_Progress(0);
  }
  try {
    // A picture load leaves no medical header behind.
    if (Load_Standard_Image(File_List[0])) {
      Clear_DICOM_Data(Header);
      return true;
    }
    return Load_Medical_Files(silent);
  } catch (...) {
    return false;
  }
}

bool T_DICOM_Data::Load_Medical_Files(bool silent) {
  Status_Steps = 9;
  Status_Step = 0;
  Same_Series = true;
  Minimum_Value = 65536;
  // The range starts outside any 16-bit value, so the first slice sets both ends.
  Maximum_Value = -65536;
  const size_t n = File_List.size();

  struct Entry {
    // Position along the normal in thousandths, the sort key.
    int64_t key;
    size_t file;
  };
  std::vector<Entry> order;
  std::vector<double> positions(n, 0.0);
  std::vector<TFile_Read> reads;  // headers of the check pass, kept for the reading pass

  auto refuse = [&](const TFile_Read& r) {
    if (const char* text = Refusal(r)) {
      if (!silent) Show_Error_Message("ERROR", text);
      return true;
    }
    return false;
  };

  // A single file skips the checks; its header is read in the reading pass.
  if (n < 2) {
    order.push_back({0, 0});
  } else {
    reads.resize(n);
    double normal[3] = {0, 0, 0};
    std::string series;
    for (size_t i = 0; i < n; ++i) {
      // Analyze files in a silent load of several files are refused at once.
      if (silent && Is_Analyze_Header_File(File_List[i])) return false;
      Read_Header(File_List[i], false, silent, reads[i]);
      if (refuse(reads[i])) return false;
      const DICOMdata& h = reads[i].header;
      // The first file's series and geometry are the reference; a mismatch clears Same_Series, and
      // the remaining headers are still read and checked for refusal.
      if (i == 0)
        series = h.Series_Instance_UID;
      else if (h.Series_Instance_UID != series || !Same_Geometry(h, reads[0].header))
        Same_Series = false;
      if (Same_Series) {
        const double* o = h.Orientation;
        // The slice normal is the cross product of the row and column directions of the
        // orientation, compared exactly with the first file's.
        const double nv[3] = {o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
        if (i == 0) {
          std::copy(nv, nv + 3, normal);
        } else if (nv[0] != normal[0] || nv[1] != normal[1] || nv[2] != normal[2]) {
          Same_Series = false;
        }
        // A file's position is its distance along the first file's normal.
        if (Same_Series)
          positions[i] = normal[0] * h.Position[0] + normal[1] * h.Position[1] + normal[2] * h.Position[2];
      }
      Show_Item_Progress(int32_t(i), int32_t(n));
    }
    if (!Same_Series) {
      if (!silent) Show_Error_Message("ERROR", "File integrity failed. Files do not belong to one volume.");
      return false;
    }
    // Negative positions are shifted so the lowest becomes 0; if none is negative they stay as
    // they are.
    double m = 0.0;
    for (double p : positions) m = std::min(m, p);
    for (double& p : positions) p -= m;
    order.reserve(n);
    // Keys are thousandths in single precision: 2.5004 gives 2500. The stable sort keeps list
    // order among equal keys.
    for (size_t i = 0; i < n; ++i) order.push_back({Round_To_Int64(double(float(positions[i] * 1000.0))), i});
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // The spacing is the gap between the first two slices in order, and is 0 when they share a
    // key.
    Spacing_Z = positions[order[1].file] - positions[order[0].file];
    // A gap off by more than a tenth of the spacing is reported: with spacing 2.0 the limit is
    // 0.2, so a gap of 4.0 shows the message, once per such gap.
    const double tolerance = std::fabs(0.1 * Spacing_Z);
    for (size_t i = 1; i < n; ++i) {
      const double gap = positions[order[i].file] - positions[order[i - 1].file];
      if (std::fabs(gap - Spacing_Z) > tolerance && !silent)
        Show_Error_Message("ERROR", "Volume interrupted. Slices are missing.");
    }
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  // The lowest slice, from which every file's distance is taken.
  const size_t first = order[0].file;
  // Buffers for packed and compressed frames, reused from file to file.
  std::vector<uint8_t> packed, compressed;
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t f = order[i].file;
    // The check pass already read every header of a series; only the last file in slice order is read
    // again, for its information text.
    TFile_Read single;
    TFile_Read& r = reads.empty() ? single : reads[f];
    if (reads.empty() || i + 1 == order.size()) {
      Read_Header(File_List[f], true, silent, r);
      if (refuse(r)) return false;
    }
    const DICOMdata& h = r.header;
    if (h.Photometric == 1) Inverted_Data = true;
    Bits_Stored = h.Bits_Stored;
    Header = h;
    Header_Text = r.text;

    if (i == 0) {
      // A single file takes its header's frame count, at least 1; a series takes one slice per
      // file.
      Dimension_Z = n == 1 ? std::max<int32_t>(h.Dimension_Z, 1) : int32_t(n);
      if (n == 1) Spacing_Z = h.Voxel_Size_Z;
      Dimension_X = h.Dimension_X;
      Dimension_Y = h.Dimension_Y;
      Spacing_X = h.Voxel_Size_X;
      Spacing_Y = h.Voxel_Size_Y;
      // NaN or negative spacings become 1.0; a spacing of 0 stays, and display sizing treats it as
      // unknown.
      for (double* s : {&Spacing_X, &Spacing_Y, &Spacing_Z})
        if (std::isnan(*s) || *s < 0.0) *s = 1.0;
      Bits_Allocated = h.Bits_Allocated;
      Samples_Per_Pixel = h.Samples_Per_Pixel;
      Bits_Per_Pixel = Bits_Allocated * Samples_Per_Pixel;
      Signed_Data = h.Signed_Pixels == 1;
      // Stored and buffered frame sizes differ for packed samples: 512 × 512 at 12 bits gives
      // 393,216 stored bytes, and two bytes per sample make a frame of 524,288 bytes.
      const int64_t pixels = int64_t(Dimension_X) * int64_t(Dimension_Y);
      const int64_t slice = Dimension_X > 0 && Dimension_Y > 0 && Bits_Allocated > 0 && Samples_Per_Pixel > 0
                                ? ((pixels * Bits_Allocated + 7) / 8) * Samples_Per_Pixel
                                : 0;
      const int64_t sample_bytes = (int64_t(Bits_Allocated) + 7) / 8;
      const int64_t frame = pixels * sample_bytes * Samples_Per_Pixel;
      // No stored data, or a frame too large for 32 bits, ends the load.
      if (slice < 1 || frame > std::numeric_limits<int32_t>::max()) {
        if (!silent) Show_Error_Message("ERROR", "Not enough bitmap data.");
        return false;
      }
      Slice_Bytes = int32_t(slice);
      Sample_Bytes = int32_t(sample_bytes);
      Frame_Bytes = int32_t(frame);
      if (!Allocate_Volume(silent)) return false;
    }

    // Slices of this file: all frames of a single file, else the one slice at this file's position.
    int32_t z_first = 0, z_count = Dimension_Z;
    if (n > 1) {
      z_count = 1;
      // With spacing 2.0, a distance of 6.0 gives slice 3.
      const double distance = positions[f] - positions[first];
      if (Spacing_Z > 0.0 && std::isfinite(Spacing_Z))
        z_first = Round_To_Int32(double(float(distance / Spacing_Z)), -1);
      else
        z_first = int32_t(i);                               // no slice distance: slice order is list order
      // A file whose slice lies outside the volume is skipped.
      if (z_first < 0 || z_first >= Dimension_Z) continue;  // outside the volume: never written
    }
    // A silent load reads one frame per file.
    if (silent) z_count = std::min(z_count, 1);

    // A file that cannot be opened ends the load without a message.
    TData_File file(r.file_name);
    if (!file.Ok()) return false;
    // Frames of the file follow one another from the header's data offset unless the frame table
    // places them.
    int64_t offset = h.Data_Offset;
    for (int32_t k = 0; k < z_count; ++k) {
      const int32_t z = z_first + k;
      uint8_t* dst = Volume_Data + int64_t(z) * Frame_Bytes;
      bool ok = true;
      // Lossy JPEG is not decoded: the slice stays zero and is still post-processed, so 0 joins
      // the range.
      if (h.JPEG_Lossy) {
        ok = true;  // not decoded: the slice stays empty
      } else if (h.JPEG_Lossless) {
        // Only a single multi-frame file has frames beyond 0.
        const size_t frame = size_t(n == 1 ? k : 0);
        ok = r.tables.Frame_Valid(int32_t(frame));
        if (ok) {
          const int64_t at = r.tables.Frame_Offset_Table[frame], length = r.tables.Frame_Length_Table[frame];
          compressed.resize(size_t(length));
          // The compressed frame must be read whole and decode to some samples, or the file counts
          // as damaged.
          ok =
              file.Read_At(at, compressed.data(), length) == length &&
              Decode_Lossless_JPEG_Memory(compressed.data(), compressed.size(), dst, size_t(Frame_Bytes), false, silent)
                  .Samples_Written();
        }
      } else if (h.Fragment_Length > 0) {
        ok = true;  // encapsulated data other than lossless JPEG: not decoded
      } else {
        // Frames recorded at offsets of their own (offset 0 included) are read from there; others lie one
        // after another.
        const size_t frame = size_t(n == 1 ? k : 0);
        // A frame table entry with an offset of 0 or more places the frame; otherwise the running
        // offset is used.
        if (int64_t(frame) < r.tables.Frame_Table_Count && r.tables.Frame_Offset_Table[frame] >= 0)
          offset = r.tables.Frame_Offset_Table[frame];
        // Twelve-bit frames are read packed, Slice_Bytes at a time, and unpacked to Frame_Bytes /
        // 2 samples; a short read unpacks only what arrived.
        if (Bits_Allocated == 12) {
          packed.resize(size_t(Slice_Bytes));
          const int64_t got = file.Read_At(offset, packed.data(), Slice_Bytes);
          offset += Slice_Bytes;
          ok = got == Slice_Bytes;
          Unpack_12_Bit(packed.data(), got, dst, int64_t(Frame_Bytes) / 2);
        } else {
          const int64_t got = file.Read_At(offset, dst, Frame_Bytes);
          offset += Frame_Bytes;
          ok = got == Frame_Bytes;
        }
      }
      // Post-processing runs after a short read too, so what was read and the empty rest both
      // count in the range.
      Post_Process_Slice(dst, h);
      Show_Item_Progress(z, Dimension_Z);
      // A damaged file keeps its remaining slices empty, and the load goes on with the next file.
      if (!ok) break;  // a damaged file keeps its remaining slices empty; the load goes on
    }
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  // Only a stack of slices in a non-silent load becomes a volume with previews.
  Is_Volume = !silent && Dimension_Z > 1;
  if (Is_Volume) {
    Calculate_Preview_Planes();
  }
  Calculate_Display_Size();
  // Textures are built only for a volume, and only when textures are available and a builder is
  // set.
  if (Is_Volume && Textures_Available && Texture_Builder) Texture_Builder(*this);
  return true;
}

}  // namespace qrn
