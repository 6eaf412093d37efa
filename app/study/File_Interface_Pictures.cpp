// The study of an ordinary picture: one slice of grey or colour voxels.

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>

#include "app/study/File_Interface_Internal.h"
#include "app/study/File_Interface_Unit.h"

namespace qrn {

// ---------------------------------------------------------------------------------------------------
// Ordinary pictures

bool T_DICOM_Data::Load_Standard_Image(const std::string& file_name, std::string& refusal) {
  // The extension counts only when its dot follows the last slash, so a dotted folder name with a
  // dotless file name gives an empty extension; it is lowered so ".DCM" matches too.
  auto lower_ext = [&] {
    const size_t slash = file_name.rfind('/');
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string e = file_name.substr(dot);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
  };
  const std::string ext = lower_ext();
  // These extensions, and a missing decoder, return false without setting a refusal text.
  if (ext == ".dcm" || ext == ".img" || ext == ".hdr") return false;
  if (!Picture_Decoder) return false;
  Status_Steps = 3;
  try {
    TPicture picture;
    if (!Picture_Decoder(file_name, picture)) {
      Status_Step = 0;
      refusal = picture.Refusal;
      return false;
    }
    Dimension_X = picture.Width;
    Dimension_Y = picture.Height;
    Dimension_Z = 1;
    Spacing_X = Spacing_Y = 1.0;
    Is_Volume = false;
    Minimum_Value = 0;
    Maximum_Value = 255;
    // An empty picture or one without a row reader fails here, after the sizes were already
    // stored.
    if (Dimension_X < 1 || Dimension_Y < 1 || !picture.Read_Row) {
      Status_Step = 0;
      return false;
    }
    Next_Status_Step(Picture_Step_Texts, 3);
    // A picture counts as grey only if every pixel of every row has equal red, green and blue; the
    // scan stops at the first coloured row, and Grey_16 pictures skip it.
    bool grey = picture.Grey_16;
    if (!grey) {
      grey = true;
      std::vector<TColor32> line(static_cast<size_t>(Dimension_X));
      for (int32_t y = 0; y < Dimension_Y && grey; ++y) {
        picture.Read_Row(y, line.data());
        grey = std::all_of(line.begin(), line.end(),
                           [](TColor32 c) { return Red_Of(c) == Green_Of(c) && Green_Of(c) == Blue_Of(c); });
      }
    }
    Bits_Allocated = 8;
    Samples_Per_Pixel = grey ? 1 : 3;
    Convert_Bitmap_Data(picture);
    if (!Volume_Data) {
      Status_Step = 0;
      return false;
    }
    Next_Status_Step(Picture_Step_Texts, 3);
    Calculate_Minimum_Maximum();
    Calculate_Display_Size();
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // not a verdict on the file: the load reports it
  } catch (...) {
    Status_Step = 0;
    return false;
  }
}

void T_DICOM_Data::Convert_Bitmap_Data(const TPicture& picture) {
  Bits_Per_Pixel = Bits_Allocated * Samples_Per_Pixel;
  Sample_Bytes = (Bits_Allocated + 7) / 8;
  // For a 3 by 2 colour picture: slice = ((3*2*8+7)/8)*3 = 18 bytes, and frame = 3*2*1*3 = 18
  // bytes.
  const int64_t slice = ((int64_t(Dimension_X) * Dimension_Y * Bits_Allocated + 7) / 8) * Samples_Per_Pixel;
  const int64_t frame = int64_t(Dimension_X) * Dimension_Y * Sample_Bytes * Samples_Per_Pixel;
  // A frame past the int32 range frees the volume instead, so the caller finds no Volume_Data and
  // returns false.
  if (frame > std::numeric_limits<int32_t>::max()) {
    Free_Volume();
    return;
  }
  Slice_Bytes = int32_t(slice);
  Frame_Bytes = int32_t(frame);
  // A failed allocation is thrown, and Load_Standard_Image passes it on rather than refusing the
  // file.
  if (!Allocate_Volume(true)) throw std::bad_alloc();
  // One sample keeps the low 8 bits of each pixel and three samples keep the low 24, dropping the
  // top byte.
  const uint32_t mask = Samples_Per_Pixel == 1 ? 0xFFu : 0xFFFFFFu;
  std::vector<TColor32> line(static_cast<size_t>(Dimension_X));
  for (int32_t y = 0; y < Dimension_Y; ++y) {
    picture.Read_Row(y, line.data());
    for (int32_t x = 0; x < Dimension_X; ++x) Set_Voxel(x, y, 0, int32_t(line[size_t(x)] & mask));
    Show_Item_Progress(y, Dimension_Y);
  }
}

}  // namespace qrn
