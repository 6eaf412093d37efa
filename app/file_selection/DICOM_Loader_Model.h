#pragma once
// The thumbnail of a medical image file, toolkit-free: the middle slice of a DICOM or Analyze file read
// silently through the readers and the study's frame source, mapped through a grey window into 32-bit
// pixels. Every rendering owns its preview object and reader tables, so renderings run on any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "readers/dicom_record.h"

namespace qrn {

namespace DICOM_Loader {

// The preview object of one rendering.
class T_DICOM_Data {
 public:
  T_DICOM_Data() { Reset_Data(); }

  std::string Info_Text;
  int32_t Display_Dimension_X, Display_Dimension_Y, Display_Dimension_Z;
  int32_t Dimension_X, Dimension_Y, Dimension_Z;
  double Display_Spacing_X, Display_Spacing_Y, Display_Spacing_Z;
  double Spacing_X, Spacing_Y, Spacing_Z;  // always 1.0: the display size equals the size in voxels
  int32_t Bits_Allocated, Bits_Stored, Samples_Per_Pixel, Bits_Per_Pixel;
  bool Signed_Data, Inverted_Data;
  int32_t Window_Centers[10], Window_Widths[10];  // in the values of the loaded slice
  int32_t Frame_Bytes;                            // one frame as stored in the file
  int32_t Sample_Bytes;                           // bytes per sample in the buffer
  int32_t Slice_Bytes;                            // one frame in the buffer
  std::vector<uint8_t> Pixel_Buffer;
  int32_t Minimum_Value, Maximum_Value;
  DICOMdata Header;
  TReader_Tables Tables;

  void Reset_Data();
  void Compute_Display_Size();
  // The sample (grey) or the low 24 bits (colour, 0x00RRGGBB) of pixel (x, y) of the loaded slice.
  int32_t Get_Voxel_Value(int32_t x, int32_t y, int32_t slice) const;
  // 0 for 8 bits per pixel, 1 for 12, 2 for 16, else 5.
  int32_t Get_Pixel_Type() const;
  // Reads the header and the middle slice; false for a file that is no readable image.
  bool Load_Preview_Slice(const std::string& file_name);
};

}  // namespace DICOM_Loader

// The grey window of a thumbnail over the value range of a pixel type.
class TGrey_Table {
 public:
  TGrey_Table(int32_t centre, int32_t width, int32_t pixel_type, bool signed_data);
  // Opaque black below the window, the grey ramp in it, opaque white above; 0 outside the type's range.
  uint32_t Colour(int32_t v) const;
  int32_t Low() const { return low_; }
  int32_t High() const { return high_; }

 private:
  int32_t first_, last_, low_, high_, width_;
};

// The rendered slice: 0xAARRGGBB pixels of the display size (or of the size it was fitted to), and the
// overlay texts.
struct TThumbnail_Pixels {
  int32_t Width = 0, Height = 0;
  int32_t Display_Width = 0, Display_Height = 0;  // the slice's display size
  std::vector<uint32_t> Pixels;
  std::string Patient_Name, Study_Date_Text, Study_Description;
};

// Loads the file's middle slice and maps it through its first window (or its value range). With `edge`
// above 0 a slice larger than edge x edge is fitted into it (aspect kept) while it is mapped, each pixel
// the mean of the display pixels it covers: no picture of the display size is made. False, with no
// message, when the file is not an image QRN reads or is damaged.
bool Render_Thumbnail_Pixels(const std::string& file_name, TThumbnail_Pixels& out, int32_t edge = 0);

// The size of a picture of width x height fitted into edge x edge (aspect kept, truncated, at least one
// pixel a side); the size itself when it fits already or `edge` is below 1.
void Fit_To_Edge(int32_t width, int32_t height, int32_t edge, int32_t& fitted_width, int32_t& fitted_height);

// "YYYYMMDD" as "DD.MM.YYYY"; a date of 4 characters or fewer stays as it is.
std::string Study_Date_Text(const std::string& study_date);

// The overlay's font size in points for a picture of width x height shown at thumbnail edge `size`.
int32_t Overlay_Font_Points(int32_t width, int32_t height, int32_t size);

}  // namespace qrn
