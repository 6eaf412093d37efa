// The thumbnail's preview object, grey window and slice rendering.

#include "app/file_selection/DICOM_Loader_Model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/stat.h>

#include "app/study/File_Interface_Internal.h"
#include "base/Numeric_Unit.h"
#include "readers/analyze.h"
#include "readers/dicom.h"

namespace qrn {

namespace DICOM_Loader {

// The -1 written into all ten window slots means "no window". Render_Thumbnail_Pixels tests the
// first slot for it.
void T_DICOM_Data::Reset_Data() {
  Info_Text.clear();
  Display_Dimension_X = Display_Dimension_Y = Display_Dimension_Z = 0;
  Dimension_X = Dimension_Y = Dimension_Z = 0;
  Display_Spacing_X = Display_Spacing_Y = Display_Spacing_Z = 1.0;
  Spacing_X = Spacing_Y = Spacing_Z = 1.0;
  Bits_Allocated = Bits_Stored = Samples_Per_Pixel = Bits_Per_Pixel = 0;
  Signed_Data = Inverted_Data = false;
  Frame_Bytes = Sample_Bytes = Slice_Bytes = 0;
  Minimum_Value = Maximum_Value = 0;
  for (int i = 0; i < 10; ++i) {
    Header.Window_Center[i] = Header.Window_Width[i] = -1;
    Window_Centers[i] = Window_Widths[i] = -1;
  }
}

// Copies the header's ten windows and converts each one into voxel values. It then makes display
// pixels square at the smallest spacing. For example, 256 x 128 voxels with spacing 0.5 x 1.0 give
// step 0.5 and a display size of 256 x 256. Z spacing takes part only when there are at least 2
// slices, and a step that is not positive becomes 1.
void T_DICOM_Data::Compute_Display_Size() {
  for (int i = 0; i < 10; ++i) {
    Window_Centers[i] = Header.Window_Center[i];
    Window_Widths[i] = Header.Window_Width[i];
    Window_In_Voxel_Values(Window_Centers[i], Window_Widths[i], Header, Bits_Allocated);
  }
  Display_Dimension_X = Dimension_X;
  Display_Dimension_Y = Dimension_Y;
  Display_Dimension_Z = Dimension_Z;
  const auto positive = [](double s) { return s > 0.0 ? s : 1.0; };
  double step = std::min(Spacing_X, Spacing_Y);
  if (Dimension_Z >= 2) step = std::min(step, Spacing_Z);
  step = positive(step);
  Display_Spacing_X = Display_Spacing_Y = step;
  Display_Dimension_X = Round_To_Int32(Dimension_X * Spacing_X / step);
  Display_Dimension_Y = Round_To_Int32(Dimension_Y * Spacing_Y / step);
  if (Dimension_Z >= 2) {
    Display_Spacing_Z = step;
    Display_Dimension_Z = Round_To_Int32(Dimension_Z * Spacing_Z / step);
  }
}

// Returns 0 when x or y lies off the slice, and for any index past the end of the buffer. The
// slice is checked only against the buffer size, not against Dimension_Z. 16-bit samples are read
// little-endian and sign-extended when the data are signed.
int32_t T_DICOM_Data::Get_Voxel_Value(int32_t x, int32_t y, int32_t slice) const {
  if (x < 0 || y < 0 || x >= Dimension_X || y >= Dimension_Y) return 0;
  const int64_t i = int64_t(slice) * Dimension_X * Dimension_Y + x + int64_t(y) * Dimension_X;
  const uint8_t* p = Pixel_Buffer.data();
  if (Samples_Per_Pixel == 1) {
    if (Sample_Bytes == 1 && i < int64_t(Pixel_Buffer.size())) return p[i];
    if (Sample_Bytes == 2 && 2 * i + 1 < int64_t(Pixel_Buffer.size())) {
      const uint16_t w = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
      return Signed_Data ? int32_t(int16_t(w)) : int32_t(w);
    }
    return 0;
  }
  if (Is_Colour_Layout(Samples_Per_Pixel, Sample_Bytes)) {
    const int64_t at = i * Samples_Per_Pixel;
    if (at + 2 >= int64_t(Pixel_Buffer.size())) return 0;
    // For colour layouts, the first three bytes are packed with the first byte in the lowest
    // position.
    return int32_t(p[at] | (p[at + 1] << 8) | (uint32_t(p[at + 2]) << 16));
  }
  return 0;
}

// Bits_Per_Pixel is samples times bits allocated, so 8-bit RGB (24 bits) falls to type 5 along
// with every other width not listed.
int32_t T_DICOM_Data::Get_Pixel_Type() const {
  switch (Bits_Per_Pixel) {
    case 8: return 0;
    case 12: return 1;
    case 16: return 2;
    default: return 5;
  }
}

namespace {

// Analyze headers and all other files go through separate readers. file_name is passed by
// reference, and the caller uses whatever name is left in it as the pixel file. Returns false on
// header or image failure, on Elscint or GE compression, and when the packed map offset is not 0.
bool Read_Header(T_DICOM_Data& d, std::string& file_name) {
  bool header_ok = false, image_ok = false;
  if (Is_Analyze_Header_File(file_name)) {
    Clear_DICOM_Data(d.Header, d.Tables);
    Read_Analyze_Header(header_ok, image_ok, d.Info_Text, file_name, d.Header, true);
  } else {
    d.Tables.Release_Frames();
    Read_Image_Header(true, true, true, true, true, true, true, d.Header, header_ok, image_ok, d.Info_Text, file_name,
                      true, d.Tables);
  }
  const DICOMdata& h = d.Header;
  return image_ok && header_ok && !h.Elscint_Compressed && !h.GE_Compressed && h.Packed_Map_Offset == 0;
}

int64_t File_Size(const std::string& name) {
  struct stat st {};
  // Returns -1 when stat fails, which makes any size check against it fail.
  return ::stat(name.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

}  // namespace

bool T_DICOM_Data::Load_Preview_Slice(const std::string& file_name) {
  Reset_Data();
  if (!File_Exists(file_name)) return false;
  std::string pixel_file = file_name;
  if (!Read_Header(*this, pixel_file)) return false;
  const DICOMdata& h = Header;
  Inverted_Data = h.Photometric == 1;
  Bits_Stored = h.Bits_Stored;
  Dimension_X = h.Dimension_X;
  Dimension_Y = h.Dimension_Y;
  Dimension_Z = h.Dimension_Z;
  Bits_Allocated = h.Bits_Allocated;
  // Palette indices are shown in the colours of their table: one stored sample, three in the buffer.
  const bool palette = h.Photometric == Photometric_Palette;
  // Samples_Per_Pixel describes the buffer, which holds three samples for palette data.
  Samples_Per_Pixel = palette ? 3 : h.Samples_Per_Pixel;
  Bits_Per_Pixel = Samples_Per_Pixel * Bits_Allocated;
  Signed_Data = h.Signed_Pixels == 1;
  // Both start outside the range of any 8- or 16-bit sample.
  Minimum_Value = 65536;
  Maximum_Value = -65536;
  // Sizes in 64 bits; a damaged header with negative or huge sizes gives no thumbnail.
  if (Dimension_X < 1 || Dimension_Y < 1 || Bits_Allocated < 1 || Samples_Per_Pixel < 1) return false;
  const int64_t pixels = int64_t(Dimension_X) * Dimension_Y;
  // Bytes per stored frame, with the bits rounded up to whole bytes; palette data stores one
  // sample per pixel. For a 512 x 512 12-bit grey image, stored is 393216 bytes, sample_bytes is 2
  // and buffer is 524288.
  const int64_t stored = ((pixels * Bits_Allocated + 7) / 8) * (palette ? 1 : Samples_Per_Pixel);
  const int64_t sample_bytes = (int64_t(Bits_Allocated) + 7) / 8;
  const int64_t buffer = sample_bytes * pixels * Samples_Per_Pixel;
  // The 4 is subtracted because the buffer is allocated with 4 spare bytes.
  if (stored < 1 || buffer > std::numeric_limits<int32_t>::max() - 4) return false;
  Frame_Bytes = int32_t(stored);
  Sample_Bytes = int32_t(sample_bytes);
  Slice_Bytes = int32_t(buffer);

  TFrame_Format format;
  format.Dimension_X = Dimension_X;
  format.Dimension_Y = Dimension_Y;
  format.Bits_Allocated = Bits_Allocated;
  format.Samples_Per_Pixel = Samples_Per_Pixel;
  format.Sample_Bytes = Sample_Bytes;
  format.Slice_Bytes = Frame_Bytes;
  format.Frame_Bytes = Slice_Bytes;
  format.Signed_Data = Signed_Data;
  const TFrame_Source source(pixel_file, h, Tables, format, true);
  if (!source.Ok()) return false;
  // The middle slice index: 5 slices give 2, and 0 or 1 slice give 0.
  const int32_t middle = std::max(Dimension_Z, 1) / 2;
  const TFrame_Encoding encoding = source.Encoding();
  if (encoding == TFrame_Encoding::Raw || encoding == TFrame_Encoding::Packed_12_Bit ||
      encoding == TFrame_Encoding::Palette) {
    // The slice must lie in the file before its buffer is allocated.
    const int64_t at = source.Stored_Offset(middle);
    if (at < 0 || at + Frame_Bytes > File_Size(pixel_file)) return false;
  } else if (source.Frame_Fill(middle + 1, Undecoded_Allowance).Frames <= middle) {
    // A compressed frame counts as the study counts it: its fragment is there and can decode to it.
    return false;
  }
  Compute_Display_Size();
  if (encoding == TFrame_Encoding::Not_Decoded) {
    // Never decoded: the slice is all 0, as the study shows it, and needs no buffer.
    Minimum_Value = Maximum_Value = 0;
    return true;
  }
  // Four zero bytes beyond the slice leave room past the last sample.
  Pixel_Buffer.assign(size_t(Slice_Bytes) + 4, 0);
  TFrame_Scratch scratch;
  if (!source.Read_Frame(middle, Pixel_Buffer.data(), scratch)) return false;
  Post_Process_Frame(Pixel_Buffer.data(), h, format, Minimum_Value, Maximum_Value);
  return true;
}

}  // namespace DICOM_Loader

// The value range comes from the bit width of the pixel type and from signedness; types 0 and 5
// both use 8 bits. The window is clipped to that range, and a width below 1 becomes 1.
TGrey_Table::TGrey_Table(int32_t centre, int32_t width, int32_t pixel_type, bool signed_data) {
  static constexpr int32_t kBits[] = {8, 12, 16, 24, 32, 8};
  const int32_t b = kBits[std::clamp(pixel_type, 0, 5)];
  const int64_t first = signed_data ? -(int64_t{1} << (b - 1)) : 0;
  const int64_t last = signed_data ? (int64_t{1} << (b - 1)) - 1 : (int64_t{1} << b) - 1;
  width_ = std::max(width, 1);
  first_ = Clamp_To_Int32(first);
  last_ = Clamp_To_Int32(last);
  low_ = Clamp_To_Int32(std::max<int64_t>(int64_t(centre) - width_ / 2, first));
  high_ = Clamp_To_Int32(std::min<int64_t>(int64_t(centre) + width_ / 2, last));
}

// A value outside the type's range gives 0, which is a transparent pixel. For example, centre 128
// and width 256 on unsigned 8-bit data give low 0 and high 255. Then v 128 gives 128 x 256 / 256 =
// 128, and v 255 gives the capped 255.
uint32_t TGrey_Table::Colour(int32_t v) const {
  if (v < first_ || v > last_) return 0;
  if (v < low_) return 0xFF000000u;
  if (v > high_) return 0xFFFFFFFFu;
  const uint32_t g = uint32_t(std::min<int64_t>(((int64_t(v) - low_) * 256) / width_, 255));
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

// Shrinks the size so that its longer side equals edge while keeping the aspect ratio. For edge
// 128, 512 x 256 becomes 128 x 64 and 256 x 512 becomes 64 x 128. The size is left unchanged when
// it already fits or when any input is below 1. Neither side ever drops below 1.
void Fit_To_Edge(int32_t width, int32_t height, int32_t edge, int32_t& fitted_width, int32_t& fitted_height) {
  fitted_width = width;
  fitted_height = height;
  if (edge < 1 || width < 1 || height < 1 || (width <= edge && height <= edge)) return;
  const int64_t w = int64_t(edge) * width / height;
  if (w <= edge) {
    fitted_width = int32_t(w);
    fitted_height = edge;
  } else {
    fitted_width = edge;
    fitted_height = int32_t(int64_t(edge) * height / width);
  }
  fitted_width = std::max(fitted_width, 1);
  fitted_height = std::max(fitted_height, 1);
}

// Renders the middle slice into at most edge x edge opaque pixels and fills in the patient and
// study text. Returns false when the slice does not load or the display size is empty.
bool Render_Thumbnail_Pixels(const std::string& file_name, TThumbnail_Pixels& out, int32_t edge) {
  out = TThumbnail_Pixels();
  DICOM_Loader::T_DICOM_Data d;
  if (!d.Load_Preview_Slice(file_name)) return false;
  int32_t centre = d.Window_Centers[0], width = d.Window_Widths[0];
  // With no stored window, the full min..max range is used. For example, 0..4095 gives centre 2047
  // and width 4095.
  if (centre == -1) {
    centre = d.Minimum_Value + (d.Maximum_Value - d.Minimum_Value) / 2;
    width = d.Maximum_Value - d.Minimum_Value;
  }
  const TGrey_Table grey(centre, width, d.Get_Pixel_Type(), d.Signed_Data);
  const bool colour = d.Samples_Per_Pixel == 3 || d.Samples_Per_Pixel == 4;
  const int32_t w = d.Display_Dimension_X, h = d.Display_Dimension_Y;
  if (w < 1 || h < 1) return false;
  int32_t ow = 0, oh = 0;
  Fit_To_Edge(w, h, edge, ow, oh);
  out.Width = ow;
  out.Height = oh;
  out.Display_Width = w;
  out.Display_Height = h;
  out.Pixels.resize(size_t(int64_t(ow) * oh));
  out.Patient_Name = d.Header.Patient_Name;
  out.Study_Date_Text = Study_Date_Text(d.Header.Study_Date);
  out.Study_Description = d.Header.Study_Description;
  if (d.Pixel_Buffer.empty()) {
    // A slice that holds no samples (data that are not decoded) is 0 throughout: no pixel to visit.
    const uint32_t c = colour ? 0u : grey.Colour(0);
    // The alpha byte is forced opaque because Colour can return 0.
    std::fill(out.Pixels.begin(), out.Pixels.end(), 0xFF000000u | (c & 0xFFFFFFu));
    return true;
  }
  // Each display pixel shows its nearest voxel (display and voxel sizes may differ) and falls into one
  // output pixel; a row of sums is all that is kept beside the slice.
  std::vector<int32_t> vx(size_t(w), 0), cell(size_t(w), 0);
  for (int32_t x = 0; x < w; ++x) {
    // vx is the nearest voxel column of each display column, by the same rounding as
    // Nearest_Source. cell is the output column floor(x x ow / w).
    vx[size_t(x)] = int32_t((int64_t(x) * 2 + 1) * d.Dimension_X / (int64_t(w) * 2));
    cell[size_t(x)] = int32_t(int64_t(x) * ow / w);
  }
  std::vector<uint64_t> sums(size_t(ow) * 3, 0);  // red, green, blue
  std::vector<uint64_t> counts(size_t(ow), 0);
  // flush writes each output pixel as the rounded mean (sum + n / 2) / n, then clears the sums for
  // the next row. n is never below 1.
  const auto flush = [&](int32_t out_row) {
    uint32_t* row = out.Pixels.data() + int64_t(out_row) * ow;
    for (int32_t x = 0; x < ow; ++x) {
      uint64_t* s = &sums[size_t(x) * 3];
      const uint64_t n = std::max<uint64_t>(counts[size_t(x)], 1);
      row[x] = 0xFF000000u | uint32_t((s[0] + n / 2) / n) << 16 | uint32_t((s[1] + n / 2) / n) << 8 |
               uint32_t((s[2] + n / 2) / n);
      s[0] = s[1] = s[2] = 0;
      counts[size_t(x)] = 0;
    }
  };
  int32_t out_row = 0;
  for (int32_t y = 0; y < h; ++y) {
    // Fit_To_Edge never enlarges, so oh is at most h and oy grows by at most 1 per display row.
    // Each output row is therefore filled and flushed exactly once.
    const int32_t oy = int32_t(int64_t(y) * oh / h);
    if (oy != out_row) {
      flush(out_row);
      out_row = oy;
    }
    const int32_t v_y = int32_t((int64_t(y) * 2 + 1) * d.Dimension_Y / (int64_t(h) * 2));
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = d.Get_Voxel_Value(vx[size_t(x)], v_y, 0);
      const uint32_t c = colour ? uint32_t(v) : grey.Colour(v);
      uint64_t* s = &sums[size_t(cell[size_t(x)]) * 3];
      s[0] += (c >> 16) & 0xFF;
      s[1] += (c >> 8) & 0xFF;
      s[2] += c & 0xFF;
      ++counts[size_t(cell[size_t(x)])];
    }
  }
  flush(out_row);
  return true;
}

// Turns "YYYYMMDD" into "DD.MM.YYYY". Strings of 4 characters or fewer are returned unchanged, and
// a part that begins past the end of the string is left empty.
std::string Study_Date_Text(const std::string& s) {
  if (s.size() <= 4) return s;
  const auto part = [&](size_t from, size_t n) { return from < s.size() ? s.substr(from, n) : std::string(); };
  return part(6, 2) + "." + part(4, 2) + "." + part(0, 4);
}

// Dimensions below 128 count as 128, and a size below 1 counts as 1. For example, 512 x 400 with
// size 256 gives 16, and with size 64 gives 64 + 8 / 3 = 66.
int32_t Overlay_Font_Points(int32_t width, int32_t height, int32_t size) {
  const int32_t c = std::max({width, height, 128});
  const int32_t s = std::max(size, 1);
  return c * 8 / s + (c / s) / 3;
}

}  // namespace qrn
