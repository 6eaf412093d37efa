// BioRad PIC reader: the header fields and the axis notes after the pixels.

#include "readers/dicom_biorad.h"

#include "base/Numeric_Unit.h"
#include "readers/text_header.h"

namespace qrn {

namespace {

constexpr bool Little = true;
constexpr int64_t BioRad_Minimum_Size = 77;
constexpr int64_t BioRad_Data_Offset = 76;
constexpr uint16_t BioRad_Signature = 12345;

constexpr TField BioRad_Width{"width", 0, TField_Type::U16};
constexpr TField BioRad_Height{"height", 2, TField_Type::U16};
constexpr TField BioRad_Images{"number of images", 4, TField_Type::U16};
constexpr TField BioRad_Notes_Flag{"notes flag", 10, TField_Type::I32};
constexpr TField BioRad_Byte_Format{"byte format", 14, TField_Type::U16};
constexpr TField BioRad_File_Id{"file id", 54, TField_Type::U16};

// A note: a flag at +2 (more notes follow) and an 80-byte text at +16; the next note 96 bytes on.
constexpr int64_t Note_Size = 96, Note_Flag_At = 2, Note_Text_At = 16, Note_Text_Width = 80;
constexpr size_t Note_Key_Width = 6;

int64_t Value(TRead_Window& w, const TField& f) {
  double v = 0;
  Read_Field(w, 0, f, Little, 0, v);
  return Trunc_To_Int64(v);
}

// The note's text: its characters up to the first byte outside 32 to 126.
std::string Note_Text(TRead_Window& w, int64_t note) {
  std::string text;
  for (char ch : Raw_Text_At(w, note + Note_Text_At, Note_Text_Width)) {
    if (ch < 32 || ch > 126) break;
    text.push_back(ch);
  }
  return text;
}

// The value of a note: the characters after the third blank and before the fourth.
std::string Note_Value(const std::string& text) {
  size_t start = 0;
  for (int blanks = 0; blanks < 3; ++blanks) {
    start = text.find(' ', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  const size_t end = text.find(' ', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

void Read_BioRad_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  const int64_t size = w.Size();
  if (size < BioRad_Minimum_Size) {
    Tables.Refusal = "This file is too small to be a BioRad PIC image.";
    return;
  }

  if (Value(w, BioRad_File_Id) == BioRad_Signature) {
    Header.Little_Endian = 1;
    Header.Dimension_X = int32_t(Value(w, BioRad_Width));
    Header.Dimension_Y = int32_t(Value(w, BioRad_Height));
    Header.Dimension_Z = int32_t(Value(w, BioRad_Images));
    Header.Bits_Allocated = Header.Sample_Bits = Value(w, BioRad_Byte_Format) == 1 ? 8 : 16;
    Header.Data_Offset = int32_t(BioRad_Data_Offset);

    // The notes follow the pixels; each note's own flag says whether another follows.
    const int64_t pixel_bytes =
        int64_t(Header.Dimension_X) * Header.Dimension_Y * Header.Dimension_Z * (Header.Bits_Allocated == 8 ? 1 : 2);
    int64_t flag = Value(w, BioRad_Notes_Flag);
    for (int64_t note = BioRad_Data_Offset + pixel_bytes; flag > 0 && note + Note_Size <= size; note += Note_Size) {
      flag = I32_At(w, note + Note_Flag_At, Little);
      const std::string text = Note_Text(w, note);
      if (text.size() <= Note_Key_Width) continue;
      const std::string key = Upper(text.substr(0, Note_Key_Width));
      const std::string value = Note_Value(text);
      if (value.empty()) continue;
      if (key == "AXIS_2") Header.Voxel_Size_X = Text_To_Real(value);
      if (key == "AXIS_3") Header.Voxel_Size_Y = Text_To_Real(value);
      if (key == "AXIS_4") Header.Voxel_Size_Z = Text_To_Real(value);
    }
    // A stack without a single pixel is no image.
    if (pixel_bytes > 0) {
      Header_OK = true;
    } else {
      Tables.Refusal = "This BioRad file holds no image.";
    }
  } else {
    Tables.Refusal = "This BioRad PIC file lacks its file id (12345 at byte 54).";
  }

  Put_Stack_Summary(Info_Text, "BioRad image", Header);
}

void Read_BioRad_Header(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent) {
  Read_BioRad_Header(Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

void Read_BioRad_Entry(TFormat_Reader_Call& Call) {
  Read_BioRad_Header(Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name, Call.Silent,
                     Call.Tables);
}

}  // namespace qrn
