// GE Genesis / Signa reader: finds the image file block, reads it and the image header through bounded
// big-endian reads, and records compression and packing for the study.

#include "readers/dicom_genesis.h"

#include <limits>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

// Passed where Read_Field takes its little-endian flag (the Elscint reader passes true in the same
// place), so false gives big-endian reads.
constexpr bool Big = false;  // every number of the format is big-endian

// Image file block, from its "IMGF" label.
constexpr TField Imgf_Data_Offset{"pixel data offset", 4, TField_Type::I32};
// Offsets count from the IMGF label, which the reader passes as base h; in the Plain layout h is
// 0.
constexpr TField Imgf_Width{"width", 8, TField_Type::I32};
constexpr TField Imgf_Height{"height", 12, TField_Type::I32};
constexpr TField Imgf_Bits{"bits per pixel", 16, TField_Type::I32};
constexpr TField Imgf_Compression{"compression", 20, TField_Type::I32};
constexpr TField Imgf_Packing_Map{"packing map offset", 64, TField_Type::I32};
constexpr TField Imgf_Exam_Offset{"exam header offset", 132, TField_Type::I32};
constexpr TField Imgf_Exam_Length{"exam header length", 136, TField_Type::I32};
constexpr TField Imgf_Image_Header_Offset{"image header offset", 148, TField_Type::I32};
constexpr TField Imgf_Image_Header_Length{"image header length", 152, TField_Type::I32};

// Image header.
constexpr TField Image_Number_Field{"image number", 10, TField_Type::U16};
// Offsets count from the image header block's base b. The later guard b + 58 < size covers pixel
// height, which ends at 54 + 4 = 58; the gap at 118 may lie past the file, and then it reads as 0.
constexpr TField Thickness_Field{"slice thickness", 26, TField_Type::F32};
constexpr TField Pixel_Width_Field{"pixel width", 50, TField_Type::F32};
constexpr TField Pixel_Height_Field{"pixel height", 54, TField_Type::F32};
constexpr TField Gap_Field{"slice gap", 118, TField_Type::F32};

// Exam header: texts of a fixed width.
constexpr int64_t Exam_Patient_ID_At = 84, Exam_Patient_ID_Width = 13;
// Offsets count from the exam header offset that is stored in the IMGF block.
constexpr int64_t Exam_Patient_Name_At = 97, Exam_Patient_Name_Width = 25;

// Where the layouts keep their blocks.
constexpr int64_t Shifted_Label_At[2] = {3228, 3240};
constexpr int64_t Shifted_Image_Header = 2186;
// A DAT image header sits at a fixed place. Its IMGF label lies at 3180 for MR and 3178 for CT,
// and its data offset gets 4 more bytes.
constexpr int64_t DAT_Image_Header = 2158, DAT_MR_Label = 3180, DAT_CT_Label = 3178, DAT_Offset_Extra = 4;
// Used when the IMGF block stores an image header length of 0 and a resolved data offset of
// exactly 8432.
constexpr int64_t Short_Image_Header = 2310, Short_Data_Offset = 8432;
constexpr int64_t Minimum_Size = 3240;

// DAT tape texts and MR values.
struct TDAT_Text {
  const char* Label;
  int64_t At, Width;
};
constexpr TDAT_Text DAT_Patient_Lines[] = {{"Suite: ", 114, 4}, {"Patient Name: ", 211, 25}, {"Patient ID: ", 198, 13}};
constexpr int64_t DAT_Modality_At = 419;
// Read with base 0, so these offsets count from the start of the file; each Name is also the label
// of its info line.
constexpr TField DAT_MR_Integers[] = {{"TR[usec]: ", 2352, TField_Type::I32},
                                      {"TInvert[usec]: ", 2356, TField_Type::I32},
                                      {"TE[usec]: ", 2360, TField_Type::I32},
                                      {"Number of echoes: ", 2366, TField_Type::U16},
                                      {"Echo: ", 2368, TField_Type::U16}};
constexpr TField DAT_NEX{"NEX: ", 2208, TField_Type::F32};
constexpr TDAT_Text DAT_MR_Texts[] = {{"Coil: ", 2520, 17}, {"Sequence: ", 2466, 33}};

// Shifted: IMGF found at 3228 or 3240. Plain: IMGF at 0. DAT: neither, and the modality text
// decides where the label must be.
enum class TLayout { Shifted, Plain, DAT };

// A field of the block at base; 0 when it lies outside the file.
double Value(TRead_Window& w, int64_t base, const TField& f) {
  double v = 0;
  Read_Field(w, base, f, Big, 0, v);
  return v;
}
int64_t Int_Value(TRead_Window& w, int64_t base, const TField& f) { return Trunc_To_Int64(Value(w, base, f)); }

// Reads the image header at b; the thickness and gap as read go to the text.
void Read_Image_Header_Block(TRead_Window& w, int64_t b, DICOMdata& h, double& thickness, double& gap) {
  h.Image_Number = Clamp_To_Int32(Int_Value(w, b, Image_Number_Field));
  thickness = Value(w, b, Thickness_Field);
  h.Voxel_Size_Z = thickness;
  h.Voxel_Size_X = Value(w, b, Pixel_Width_Field);
  h.Voxel_Size_Y = Value(w, b, Pixel_Height_Field);
  gap = Value(w, b, Gap_Field);
  // The gap is added only when it is positive. Thickness 5 and gap 1 give Voxel_Size_Z = 6; a zero
  // or negative gap leaves the thickness alone, and the text still shows the gap as read.
  if (gap > 0) h.Voxel_Size_Z += gap;
}

}  // namespace

void Read_Genesis_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  // These stay 0 when no image header block is read, so the text then shows 0.00/0.00.
  double thickness = 0, gap = 0;
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  const int64_t size = w.Size();
  if (size < Minimum_Size) {
    Tables.Refusal = "This file is too small to be a Genesis DAT format image.";
    return;
  }
  Info_Text.clear();
  TInfo_Lines info(Info_Text);

  TLayout layout = TLayout::DAT;
  int64_t h = 0;
  // The shifted positions are probed first, so a label at 0 counts only when neither of them has
  // one.
  if (Bytes_At(w, Shifted_Label_At[0], "IMGF") || Bytes_At(w, Shifted_Label_At[1], "IMGF")) {
    layout = TLayout::Shifted;
    h = Bytes_At(w, Shifted_Label_At[0], "IMGF") ? Shifted_Label_At[0] : Shifted_Label_At[1];
  } else if (Bytes_At(w, 0, "IMGF")) {
    layout = TLayout::Plain;
  }

  if (layout == TLayout::DAT) {
    info.Add_Ended("GE Genesis Signa DAT tape format");
    for (const TDAT_Text& t : DAT_Patient_Lines) info.Add_Ended(t.Label, Raw_Text_At(w, t.At, t.Width));
    const std::string modality = Raw_Text_At(w, DAT_Modality_At, 3);
    // Only the first two characters are compared; anything but MR or CT is refused before any IMGF
    // field is read.
    const bool mr = modality.compare(0, 2, "MR") == 0;
    if (!mr && modality.compare(0, 2, "CT") != 0) {
      Tables.Refusal = "Is this a Genesis DAT image? The modality is " + Header_Quote(modality) +
                       ". Expected 'MR' or 'CT'.";
      return;
    }
    h = mr ? DAT_MR_Label : DAT_CT_Label;
    if (!Bytes_At(w, h, "IMGF")) {
      Tables.Refusal = "This image does not have the required label 'IMGF'. This is not a Genesis DAT image.";
      return;
    }
    // For DAT, the image header is read from its fixed place, not from the header offset stored in
    // the IMGF block.
    Read_Image_Header_Block(w, DAT_Image_Header, Header, thickness, gap);
    if (mr) {
      for (const TField& f : DAT_MR_Integers) info.Add_Ended(f.Name, Format_Int(Int_Value(w, 0, f)));
      info.Add_Ended(DAT_NEX.Name, Format_General(Value(w, 0, DAT_NEX), 15));
      for (const TDAT_Text& t : DAT_MR_Texts) info.Add_Ended(t.Label, Raw_Text_At(w, t.At, t.Width));
    }
  }

  // The image file block; the data offset as the layout gives it.
  const int64_t stored = Int_Value(w, h, Imgf_Data_Offset);
  // Example: a DAT MR file with a stored offset of 8000 gives 3180 + 8000 + 4 = 11184.
  const int64_t data_offset = layout == TLayout::Plain     ? stored
                              : layout == TLayout::Shifted ? h + stored
                                                           : h + stored + DAT_Offset_Extra;
  Header.Data_Offset = Clamp_To_Int32(data_offset);
  Header.Dimension_X = Clamp_To_Int32(Int_Value(w, h, Imgf_Width));
  Header.Dimension_Y = Clamp_To_Int32(Int_Value(w, h, Imgf_Height));
  // Bits over 16 are refused further on, after the info text is built.
  Header.Bits_Allocated = Header.Sample_Bits = Clamp_To_Int32(Int_Value(w, h, Imgf_Bits));
  const int64_t compression = Int_Value(w, h, Imgf_Compression);
  const int64_t image_header_length = Int_Value(w, h, Imgf_Image_Header_Length);

  // The short image header: no image header length and the data at 8432 (the offset as found).
  if (image_header_length == 0 && data_offset == Short_Data_Offset) {
    Read_Image_Header_Block(w, Short_Image_Header, Header, thickness, gap);
  } else if (layout != TLayout::DAT) {
    info.Add_Ended("GE Genesis Signa format");
    // b stays 0 in the Plain layout when the exam header length is 0; the block at 0 is then read
    // only if the header length is nonzero and 58 < size.
    int64_t b = 0;
    if (layout == TLayout::Shifted) {
      b = Shifted_Image_Header;
    } else if (Int_Value(w, h, Imgf_Exam_Length) != 0) {
      const int64_t e = Int_Value(w, h, Imgf_Exam_Offset);
      info.Add_Ended("Patient Name: ", Raw_Text_At(w, e + Exam_Patient_Name_At, Exam_Patient_Name_Width));
      info.Add_Ended("Patient ID: ", Raw_Text_At(w, e + Exam_Patient_ID_At, Exam_Patient_ID_Width));
      b = Int_Value(w, h, Imgf_Image_Header_Offset);
    }
    if (b + 58 < size && image_header_length != 0) Read_Image_Header_Block(w, b, Header, thickness, gap);
  }

  // Codes 3 and 4 mark compressed data, codes 2 and 4 mark packed data, so code 4 is both.
  Header.GE_Compressed = compression == 3 || compression == 4 ? 1 : 0;
  if (Header.GE_Compressed) info.Add_Ended("Compressed data");
  if (compression == 2 || compression == 4) {
    // The packing map offset is read only for packed codes; otherwise Packed_Map_Offset keeps the
    // value it already had.
    Header.Packed_Map_Offset = Clamp_To_Int32(Int_Value(w, h, Imgf_Packing_Map));
    info.Add_Ended("Packed data");
  }

  info.Add_Ended("Image Number: ", Format_Int(Header.Image_Number));
  info.Add_Ended("Slice Thickness/Gap: ", Format_Fixed(thickness, 2) + "/" + Format_Fixed(gap, 2));
  info.Add_Ended("XYZ dim: ", Slash_Ints(Header.Dimension_X, Header.Dimension_Y, Header.Dimension_Z));
  // Appended with += rather than Add_Ended, so the text ends without a line end.
  Info_Text += "XYZ mm: " + Slash_Fixed(Header.Voxel_Size_X, Header.Voxel_Size_Y, Header.Voxel_Size_Z, 2);

  // The refusals come after the info text is complete, so a refused file still gets its
  // description.
  if (Header.Bits_Allocated > 16) {
    Tables.Refusal = "This software can only read 8/16-bit Genesis images.";
    return;
  }
  // Header.Data_Offset was clamped to int32 further up, so any offset that needed clamping is
  // refused here.
  if (data_offset < 0 || data_offset >= size || data_offset > std::numeric_limits<int32_t>::max()) {
    Tables.Refusal = "The pixel data of this Genesis image would start outside the file.";
    return;
  }
  if (Header.GE_Compressed || Header.Packed_Map_Offset != 0) {
    // Example: code 4 with a nonzero map offset gives "compressed and packed"; code 2 with a
    // nonzero map offset gives "packed".
    const char* kind = !Header.GE_Compressed           ? "packed"
                       : Header.Packed_Map_Offset != 0 ? "compressed and packed"
                                                       : "compressed";
    Tables.Refusal = std::string("GE Genesis image with ") + kind +
                     " data: this software reads uncompressed GE Genesis images only.";
    return;
  }
  if (Refuse_Declared_Size("GE Genesis", Header, Header_OK, Image_OK, Tables)) return;
  // Header_OK is set only after every refusal has been passed; Image_OK is not set here.
  Header_OK = true;
}

// Same reader, with the unit's shared Unit_Reader_Tables in place of tables passed by the caller.
void Read_Genesis_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                         const std::string& File_Name, bool Silent) {
  Read_Genesis_Header(Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

// Unpacks the dispatcher's call record into the full reader.
void Read_Genesis_Entry(TFormat_Reader_Call& Call) {
  Read_Genesis_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                      Call.Tables);
}

}  // namespace qrn
