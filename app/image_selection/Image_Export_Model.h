#pragma once
// The slice export's arithmetic: the picture format a study is written in, the slice geometry for each
// orientation, the rescaling of raw voxel values to 8 or 16 bits, the file name's extension, and the
// rectangle a printed picture takes on the page. Toolkit-free; the TIFF file itself is Tiff_Export_Unit's.

#include <cstdint>
#include <string>
#include <vector>

namespace qrn {

class T_DICOM_Data;

// What a study's slice is written as: 8- or 16-bit grey, 24-bit RGB, or nothing.
enum class TExport_Format { None, Grey_8, Grey_16, RGB_24 };

// 1 sample of 1 byte: Grey_8; 1 sample of 2 bytes: Grey_16; 3 or 4 samples of 1 byte: RGB_24.
TExport_Format Export_Format(int32_t samples_per_pixel, int32_t sample_bytes);

// A voxel index.
struct TVoxel_Index {
  int32_t X = 0, Y = 0, Z = 0;
  bool operator==(const TVoxel_Index&) const = default;
};

// The picture of slice `position` of `orientation` (0 axial, 1 coronal, 2 sagittal) in a volume of
// dx x dy x dz voxels: axial X x Y, coronal X x Z, sagittal Y x Z, row 0 at the top; coronal and sagittal
// pictures have the highest slice at the top and count their position from the far side.
struct TSlice_Geometry {
  uint8_t Orientation = 0;
  int32_t Position = 0;
  int32_t Dimension_X = 0, Dimension_Y = 0, Dimension_Z = 0;
  int32_t Width() const;
  int32_t Height() const;
  // The voxel that picture column c, row r takes.
  TVoxel_Index Voxel(int32_t c, int32_t r) const;
};

// Maps raw values of minimum..maximum linearly onto 0..2^bits - 1, rounded to nearest (halves to even).
// A range without width (minimum = maximum) maps everything to 0: a flat picture. Values outside the range
// are held at its ends.
class TExport_Scale {
 public:
  TExport_Scale(int32_t minimum, int32_t maximum, int bits);
  uint32_t operator()(int32_t value) const;

 private:
  int32_t minimum_;
  uint32_t top_;
  double factor_;
};

// A picture ready for the TIFF writer: rows top to bottom, samples interleaved; 16-bit samples in host
// byte order. The pixel's width and height in millimetres are 0 where the study does not know them.
struct TExport_Picture {
  int32_t Width = 0, Height = 0;
  int32_t Samples_Per_Pixel = 0;  // 1 or 3
  int32_t Bits_Per_Sample = 0;    // 8 or 16
  double Pixel_Width_MM = 0.0, Pixel_Height_MM = 0.0;
  std::vector<uint8_t> Data;
};

// Pixels per centimetre of a pixel `mm` millimetres wide; false (nothing to write) for a size that is
// not a positive finite number or whose resolution would not be one.
bool Pixels_Per_Centimetre(double mm, double& resolution);

// Fills `picture` with slice `position` of `orientation` of the study: grey values rescaled from the
// study's minimum..maximum, colour voxels with their channels unchanged, the pixel size from the spacings
// of the slice's two axes (axial X and Y, coronal X and Z, sagittal Y and Z). False (picture left empty) when
// the study has no voxels, the orientation or position lies outside it, or its data is of no export format.
bool Build_Export_Picture(const T_DICOM_Data& study, uint8_t orientation, int32_t position, TExport_Picture& picture);

// The save dialog's name with the extension ".tif": a name whose extension (from the last dot of its last
// path element) is not exactly ".tif" gets it replaced; a name without one gets ".tif" appended.
std::string Tiff_File_Name(const std::string& name);

// Rectangles by their edges (right and bottom exclusive).
struct TRect_I {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect_I&) const = default;
};

// The largest rectangle with the aspect of `source`, centred in `target`; `result` unchanged when the
// source has no width or height.
void Fit_Rect(const TRect_I& source, const TRect_I& target, TRect_I& result);

}  // namespace qrn
