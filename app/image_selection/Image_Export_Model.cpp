/*
 * Turns one slice of a study's volume into a picture for the TIFF writer. Export_Format picks the
 * sample layout, TSlice_Geometry maps each picture column and row to a voxel, and TExport_Scale
 * rescales grey values; Build_Export_Picture joins all three. Pixels_Per_Centimetre,
 * Tiff_File_Name and Fit_Rect stand alone and give the resolution, the file name and the printed
 * rectangle.
 */
#include "app/image_selection/Image_Export_Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/common/Diverse_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

TExport_Format Export_Format(int32_t samples_per_pixel, int32_t sample_bytes) {
  if (samples_per_pixel == 1 && sample_bytes == 1) return TExport_Format::Grey_8;
  if (samples_per_pixel == 1 && sample_bytes == 2) return TExport_Format::Grey_16;
  // Four one-byte samples also give RGB_24. For them Build_Export_Picture writes only three bytes
  // per pixel, taken from the packed value.
  if ((samples_per_pixel == 3 || samples_per_pixel == 4) && sample_bytes == 1) return TExport_Format::RGB_24;
  return TExport_Format::None;
}

int32_t TSlice_Geometry::Width() const { return Orientation == 2 ? Dimension_Y : Dimension_X; }

int32_t TSlice_Geometry::Height() const { return Orientation == 0 ? Dimension_Y : Dimension_Z; }

TVoxel_Index TSlice_Geometry::Voxel(int32_t c, int32_t r) const {
  switch (Orientation) {
    case 0: return {c, r, Position};
    // Coronal counts Y from the far side and puts the highest Z in row 0. In a 10 x 20 x 30 volume
    // at position 0, pixel (0, 0) is voxel (0, 19, 29).
    case 1: return {c, Dimension_Y - 1 - Position, Dimension_Z - 1 - r};
    default: return {Dimension_X - 1 - Position, c, Dimension_Z - 1 - r};
  }
}

// The top is shifted in 64 bits, so bits = 32 still gives 2^32 - 1. For minimum 0, maximum 1000
// and 8 bits, top is 255 and factor is 0.255.
TExport_Scale::TExport_Scale(int32_t minimum, int32_t maximum, int bits)
    : minimum_(minimum),
      top_(uint32_t((uint64_t(1) << bits) - 1)),
      factor_(maximum > minimum ? double(top_) / (double(maximum) - double(minimum)) : 0.0) {}

uint32_t TExport_Scale::operator()(int32_t value) const {
  // Value 500 gives 127.5, which nearbyint rounds to 128 in the default rounding mode. Values
  // below minimum land at or under 0 and give 0; values above maximum are held at top.
  const double v = std::nearbyint((double(value) - double(minimum_)) * factor_);
  if (!(v > 0.0)) return 0;
  return v >= double(top_) ? top_ : uint32_t(v);
}

bool Build_Export_Picture(const T_DICOM_Data& study, uint8_t orientation, int32_t position, TExport_Picture& picture) {
  // Reset first, so that every false return leaves an empty picture.
  picture = TExport_Picture();
  const TExport_Format format = Export_Format(study.Samples_Per_Pixel, study.Sample_Bytes);
  if (format == TExport_Format::None || !study.Volume_Data || orientation > 2) return false;
  if (position < 0 || position >= study.Slice_Count(orientation)) return false;
  const TSlice_Geometry g{orientation, position, study.Dimension_X, study.Dimension_Y, study.Dimension_Z};
  const int32_t w = g.Width(), h = g.Height();
  if (w <= 0 || h <= 0) return false;
  // Every voxel the geometry names lies inside the volume, or nothing is read.
  const TVoxel_Index a = g.Voxel(0, 0), b = g.Voxel(w - 1, h - 1);
  const auto inside = [&](const TVoxel_Index& v) {
    return v.X >= 0 && v.Y >= 0 && v.Z >= 0 && v.X < study.Dimension_X && v.Y < study.Dimension_Y &&
           v.Z < study.Dimension_Z;
  };
  // Each voxel coordinate moves in one direction only as c or r grows, so the two opposite corners
  // bound every pixel of the slice.
  if (!inside(a) || !inside(b)) return false;

  picture.Width = w;
  picture.Height = h;
  const double spacings[3] = {study.Spacing_X, study.Spacing_Y, study.Spacing_Z};
  const auto known = [](double mm) { return std::isfinite(mm) && mm > 0.0 ? mm : 0.0; };
  const auto [across, down] = Get_Plane_Axes(orientation);
  picture.Pixel_Width_MM = known(spacings[across]);
  picture.Pixel_Height_MM = known(spacings[down]);
  picture.Samples_Per_Pixel = format == TExport_Format::RGB_24 ? 3 : 1;
  picture.Bits_Per_Sample = format == TExport_Format::Grey_16 ? 16 : 8;
  const size_t pixel_bytes = size_t(picture.Samples_Per_Pixel) * size_t(picture.Bits_Per_Sample / 8);
  // One byte per pixel for Grey_8, two for Grey_16 and three for RGB_24, so a 512 x 512 Grey_16
  // slice takes 524288 bytes.
  picture.Data.resize(size_t(w) * size_t(h) * pixel_bytes);
  uint8_t* out = picture.Data.data();
  const TExport_Scale scale(study.Minimum_Value, study.Maximum_Value, picture.Bits_Per_Sample);
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const TVoxel_Index v = g.Voxel(c, r);
      const int32_t value = study.Get_Voxel(v.X, v.Y, v.Z);
      switch (format) {
        case TExport_Format::Grey_8: *out++ = uint8_t(scale(value)); break;
        case TExport_Format::Grey_16: {
          const uint16_t s = uint16_t(scale(value));
          // memcpy is used because out need not be aligned for a uint16_t; the bytes go in host
          // order.
          std::memcpy(out, &s, 2);
          out += 2;
          break;
        }
        default:  // packed 0x00RRGGBB, as the viewer shows it
          *out++ = uint8_t(value >> 16);
          *out++ = uint8_t(value >> 8);
          *out++ = uint8_t(value);
          break;
      }
    }
  }
  return true;
}

bool Pixels_Per_Centimetre(double mm, double& resolution) {
  if (!std::isfinite(mm) || !(mm > 0.0)) return false;
  resolution = 10.0 / mm;
  // A TIFF rational holds 32-bit parts; beyond that the size is no sensible pixel size.
  return std::isfinite(resolution) && resolution >= 1e-6 && resolution <= 4e9;
}

// The extension test is exact and case-sensitive. "scan.dcm" becomes "scan.tif" and "a.TIF"
// becomes "a.tif"; "dir.v2/scan" gets ".tif" appended; "a.tif" is kept as it is.
std::string Tiff_File_Name(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!has_extension) return name + ".tif";
  if (name.compare(dot, std::string::npos, ".tif") == 0) return name;
  return name.substr(0, dot) + ".tif";
}

void Fit_Rect(const TRect_I& source, const TRect_I& target, TRect_I& result) {
  const int64_t w = int64_t(source.Right) - source.Left, h = int64_t(source.Bottom) - source.Top;
  if (w == 0 || h == 0) return;
  const int64_t tw = int64_t(target.Right) - target.Left, th = int64_t(target.Bottom) - target.Top;
  // tw / th >= w / h, compared without dividing (th may be 0).
  if (double(tw) * double(h) >= double(w) * double(th)) {
    // The target is at least as wide for its height as the source, so the result takes the full
    // height and a centred width b.
    const int32_t b = Round_To_Int32(double(w) * double(th) / double(h));
    result.Left = int32_t(target.Left + (tw - b) / 2);
    result.Top = target.Top;
    result.Right = result.Left + b;
    result.Bottom = target.Bottom;
  } else {
    // Otherwise the result takes the full width and a centred height. A 200 x 100 source in target
    // 0, 0, 300, 300 gives b = 150, Top = 75 and Bottom = 225.
    const int32_t b = Round_To_Int32(double(h) * double(tw) / double(w));
    result.Left = target.Left;
    result.Top = int32_t(target.Top + (th - b) / 2);
    result.Right = target.Right;
    result.Bottom = result.Top + b;
  }
}

}  // namespace qrn
