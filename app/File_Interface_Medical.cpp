// The study of medical files: the headers are checked and ordered into one volume, then each file's
// frames are read through its frame source.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/File_Interface_Internal.h"
#include "app/File_Interface_Unit.h"
#include "readers/analyze.h"
#include "readers/dicom.h"

namespace qrn {

namespace {

void Read_Header(const std::string& file_name, bool verbose, bool silent, TFile_Read& r) {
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
  if (!r.image_ok) return "File has wrong DICOM format.";
  if (r.header.Elscint_Compressed) return "Elscint compressed files are not supported.";
  if (!r.header_ok) return "DICOM header segment has wrong format.";
  if (r.header.GE_Compressed || r.header.Packed_Map_Offset != 0)
    return "Compressed files and 24 bit/pixel files are not supported.";
  return nullptr;
}

// True (after the message, unless silent) when the file is refused.
bool Refuse(T_DICOM_Data& d, const TFile_Read& r, bool silent) {
  const char* text = Refusal(r);
  if (text && !silent) d.Show_Error_Message("ERROR", text);
  return text != nullptr;
}

std::vector<const DICOMdata*> Headers_Of(const std::vector<TFile_Read>& reads, size_t count) {
  std::vector<const DICOMdata*> headers;
  for (size_t i = 0; i < count; ++i) headers.push_back(&reads[i].header);
  return headers;
}

}  // namespace

TFrame_Format T_DICOM_Data::Frame_Format() const {
  TFrame_Format f;
  f.Dimension_X = Dimension_X;
  f.Dimension_Y = Dimension_Y;
  f.Bits_Allocated = Bits_Allocated;
  f.Samples_Per_Pixel = Samples_Per_Pixel;
  f.Sample_Bytes = Sample_Bytes;
  f.Slice_Bytes = Slice_Bytes;
  f.Frame_Bytes = Frame_Bytes;
  f.Signed_Data = Signed_Data;
  return f;
}

bool T_DICOM_Data::Check_Series(bool silent, std::vector<TFile_Read>& reads, TSeries_Order& series) {
  const size_t n = File_List.size();
  reads.resize(n);
  for (size_t i = 0; i < n; ++i) {
    bool refused = silent && Is_Analyze_Header_File(File_List[i]);
    if (!refused) {
      Read_Header(File_List[i], false, silent, reads[i]);
      refused = Refuse(*this, reads[i], silent);
    }
    if (refused) {
      Same_Series = Order_Series(Headers_Of(reads, i)).Same_Series;  // as far as the check got
      return false;
    }
    Show_Item_Progress(int32_t(i), int32_t(n));
  }
  series = Order_Series(Headers_Of(reads, n));
  Same_Series = series.Same_Series;
  if (!Same_Series) {
    if (!silent) Show_Error_Message("ERROR", "File integrity failed. Files do not belong to one volume.");
    return false;
  }
  Spacing_Z = series.Spacing;
  if (series.Gaps > 0 && !silent) Show_Error_Message("ERROR", "Volume interrupted. Slices are missing.");
  return true;
}

bool T_DICOM_Data::Set_Up_Volume(const DICOMdata& h, size_t file_count, bool silent) {
  Dimension_Z = file_count == 1 ? std::max<int32_t>(h.Dimension_Z, 1) : int32_t(file_count);
  if (file_count == 1) Spacing_Z = h.Voxel_Size_Z;
  Dimension_X = h.Dimension_X;
  Dimension_Y = h.Dimension_Y;
  Spacing_X = h.Voxel_Size_X;
  Spacing_Y = h.Voxel_Size_Y;
  for (double* s : {&Spacing_X, &Spacing_Y, &Spacing_Z})
    if (std::isnan(*s) || *s < 0.0) *s = 1.0;
  Bits_Allocated = h.Bits_Allocated;
  Samples_Per_Pixel = h.Samples_Per_Pixel;
  Bits_Per_Pixel = Bits_Allocated * Samples_Per_Pixel;
  Signed_Data = h.Signed_Pixels == 1;
  const int64_t pixels = int64_t(Dimension_X) * int64_t(Dimension_Y);
  const int64_t slice = Dimension_X > 0 && Dimension_Y > 0 && Bits_Allocated > 0 && Samples_Per_Pixel > 0
                            ? ((pixels * Bits_Allocated + 7) / 8) * Samples_Per_Pixel
                            : 0;
  const int64_t sample_bytes = (int64_t(Bits_Allocated) + 7) / 8;
  const int64_t frame = pixels * sample_bytes * Samples_Per_Pixel;
  if (slice < 1 || frame > std::numeric_limits<int32_t>::max()) {
    if (!silent) Show_Error_Message("ERROR", "Not enough bitmap data.");
    return false;
  }
  Slice_Bytes = int32_t(slice);
  Sample_Bytes = int32_t(sample_bytes);
  Frame_Bytes = int32_t(frame);
  return Allocate_Volume(silent);
}

bool T_DICOM_Data::Read_File_Frames(const TFile_Read& r, int32_t z_first, int32_t z_count, bool silent,
                                    TFrame_Scratch& scratch) {
  const TFrame_Format format = Frame_Format();
  const TFrame_Source source(r.file_name, r.header, r.tables, format, silent);
  if (!source.Ok()) {  // e.g. the data file that a header names is missing
    if (!silent) Show_Error_Message("ERROR", "File \"" + r.file_name + "\" not found.");
    return false;
  }
  for (int32_t k = 0; k < z_count; ++k) {
    const int32_t z = z_first + k;
    uint8_t* dst = Volume_Data + int64_t(z) * Frame_Bytes;
    const bool ok = source.Read_Frame(k, dst, scratch);
    if (source.Encoding() == TFrame_Encoding::Not_Decoded) {
      // Never read: the slice stays zero, which counts in the value range.
      Minimum_Value = std::min(Minimum_Value, 0);
      Maximum_Value = std::max(Maximum_Value, 0);
    } else {
      Post_Process_Frame(dst, r.header, format, Minimum_Value, Maximum_Value);
    }
    Show_Item_Progress(z, Dimension_Z);
    if (!ok) {  // a damaged file keeps its remaining slices empty; the load goes on
      damaged_files_.push_back(r.file_name);
      break;
    }
  }
  return true;
}

bool T_DICOM_Data::Load_Medical_Files(bool silent) {
  Status_Steps = 9;
  Status_Step = 0;
  Same_Series = true;
  damaged_files_.clear();
  Minimum_Value = 65536;
  Maximum_Value = -65536;
  const size_t n = File_List.size();
  std::vector<TFile_Read> reads;  // headers of the check pass, kept for the reading pass
  TSeries_Order series;
  if (n < 2) {
    series.Order = {0};
    series.Positions = {0.0};
  } else if (!Check_Series(silent, reads, series)) {
    return false;
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  TFrame_Scratch scratch;
  for (size_t i = 0; i < series.Order.size(); ++i) {
    const size_t f = series.Order[i];
    // The check pass already read every header of a series; only the last file in slice order is read
    // again, for its information text.
    TFile_Read single;
    TFile_Read& r = reads.empty() ? single : reads[f];
    if (reads.empty() || i + 1 == series.Order.size()) {
      Read_Header(File_List[f], true, silent, r);
      if (Refuse(*this, r, silent)) return false;
    }
    if (r.header.Photometric == 1) Inverted_Data = true;
    Bits_Stored = r.header.Bits_Stored;
    Header = r.header;
    Header_Text = r.text;
    if (i == 0 && !Set_Up_Volume(r.header, n, silent)) return false;

    // Slices of this file: all frames of a single file, else the one slice at this file's position.
    int32_t z_first = 0, z_count = Dimension_Z;
    if (n > 1) {
      z_count = 1;
      z_first = series.Slices[i];
    }
    if (silent) z_count = std::min(z_count, 1);
    if (!Read_File_Frames(r, z_first, z_count, silent, scratch)) return false;
  }

  if (!damaged_files_.empty() && !silent) {
    const std::string first = "\"" + damaged_files_.front() + "\"";
    Show_Error_Message("ERROR", damaged_files_.size() == 1
                                    ? "Image data of file " + first + " are incomplete; the missing part stays empty."
                                    : "Image data of " + std::to_string(damaged_files_.size()) +
                                          " files are incomplete, the first is " + first +
                                          "; the missing parts stay empty.");
  }

  Next_Status_Step(Medical_Step_Texts, 9);
  Is_Volume = !silent && Dimension_Z > 1;
  if (Is_Volume) Calculate_Preview_Planes();
  Calculate_Display_Size();
  if (Is_Volume && Textures_Available && Texture_Builder) Texture_Builder(*this);
  return true;
}

}  // namespace qrn
