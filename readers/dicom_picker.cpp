// Picker CT reader: the edge from the file size, the voxel sizes from the header's record database.

#include "readers/dicom_picker.h"

#include <cstring>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

constexpr int64_t Picker_Header_Size = 8192;

struct TPicker_Size {
  int64_t File_Size;
  int32_t Edge;
};
constexpr TPicker_Size Picker_Sizes[] = {{2105344, 1024}, {532480, 512}, {139264, 256}};

// The record database: table at 280, records of name (7 bytes), value offset (+8) and length (+10).
constexpr int64_t Record_Table_At = 280;
constexpr int64_t Record_Value_Offset_At = 8, Record_Value_Length_At = 10;
// A record is at least as long as the fields it holds.
constexpr int64_t Record_Minimum_Size = 12;
constexpr int Record_Name_Width = 7;
constexpr int Tag_Width = 5;
// Digits of a record size or count beyond this many make a number no table of 8192 bytes can have.
constexpr int Number_Digit_Limit = 9;

const char* const Field_Size_Name = "RCNFSIZ";
const char* const Thickness_Denominator_Name = "SCNTHKM";
const char* const Thickness_Numerator_Name = "SCNTHKN";

// The header bytes; reads outside them give nothing.
struct THeader_Bytes {
  uint8_t Bytes[Picker_Header_Size] = {};

  // The position after the first five-byte tag that ends at `from` + 4 or later; -1 when there is none.
  int64_t Find_Tag(int64_t from, const char* tag) const {
    for (int64_t start = from; start + Tag_Width <= Picker_Header_Size; ++start)
      if (std::memcmp(Bytes + start, tag, Tag_Width) == 0) return start + Tag_Width;
    return -1;
  }

  // The decimal number after `at`: non-digits skipped, then the digits; false when no digit follows.
  bool Number_After(int64_t at, int64_t& v) const {
    while (at < Picker_Header_Size && !(Bytes[at] >= '0' && Bytes[at] <= '9')) ++at;
    if (at >= Picker_Header_Size) return false;
    v = 0;
    for (int digits = 0; at < Picker_Header_Size && Bytes[at] >= '0' && Bytes[at] <= '9'; ++at, ++digits)
      if (digits < Number_Digit_Limit) v = v * 10 + (Bytes[at] - '0');
    return true;
  }

  uint16_t U16(int64_t at) const { return uint16_t(Bytes[at] << 8 | Bytes[at + 1]); }
};

// The digits of a value text as one number; other characters are dropped. Digits past the fifteenth
// are dropped too, so a long text never makes an infinite size.
constexpr int Value_Digit_Limit = 15;
double Digits_Value(const std::string& text) {
  double v = 0;
  int digits = 0;
  for (char ch : text)
    if (ch >= '0' && ch <= '9' && digits++ < Value_Digit_Limit) v = v * 10 + (ch - '0');
  return v;
}

}  // namespace

void Read_Picker_Header(bool Verbose, DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent, TReader_Tables& Tables) {
  double field_size = 0, numerator = 0, denominator = 0;
  TRead_Window w;
  if (!Open_Reader_File(w, File_Name, Header, Header_OK, Image_OK, Tables)) return;
  Info_Text.clear();
  const int64_t size = w.Size();
  if (size < Picker_Header_Size) {
    Tables.Refusal = "This file is to small to be a Picker image.";
    return;
  }
  if (!Bytes_At(w, 0, "*** ")) {
    Tables.Refusal = "Is this a Picker image? Expected '*** ' at the start of the file.";
    return;
  }
  int32_t edge = 0;
  for (const TPicker_Size& s : Picker_Sizes)
    if (s.File_Size == size) edge = s.Edge;
  if (edge == 0) {
    Tables.Refusal = "This file is the incorrect size to be a Picker image.";
    return;
  }
  Header.Dimension_X = Header.Dimension_Y = edge;
  Header.Dimension_Z = 1;
  Header.Data_Offset = int32_t(Picker_Header_Size);
  THeader_Bytes hb;
  Read_Bytes_At(w, 0, hb.Bytes, Picker_Header_Size);

  // The database: "dbrec", then "recsz" and "nrecs" after it, each followed by its number. The tag
  // search starts with the bytes at 1 to 5.
  int64_t record_size = 0, records = 0;
  const int64_t after_dbrec = hb.Find_Tag(1, "dbrec");
  const int64_t after_recsz = after_dbrec < 0 ? -1 : hb.Find_Tag(after_dbrec, "recsz");
  const int64_t after_nrecs = after_dbrec < 0 ? -1 : hb.Find_Tag(after_dbrec, "nrecs");
  const bool tags = after_recsz >= 0 && after_nrecs >= 0 && hb.Number_After(after_recsz, record_size) &&
                    hb.Number_After(after_nrecs, records);
  // Records shorter than their own fields would overlap and reach past the header: no database.
  if (tags && records != 0 && record_size >= Record_Minimum_Size &&
      Record_Table_At - 1 + record_size * records <= Picker_Header_Size) {
    Info_Text = "Picker Format";
    const int64_t values_at = Record_Table_At + record_size * records;
    for (int64_t i = 0; i < records; ++i) {
      const int64_t at = Record_Table_At + i * record_size;
      std::string name;
      for (int k = 0; k < Record_Name_Width; ++k)
        if (hb.Bytes[at + k] != 0) name.push_back(char(hb.Bytes[at + k]));
      const bool used =
          name == Field_Size_Name || name == Thickness_Denominator_Name || name == Thickness_Numerator_Name;
      if (!Verbose && !used) continue;
      const int64_t offset = hb.U16(at + Record_Value_Offset_At), length = hb.U16(at + Record_Value_Length_At);
      if (length == 0 || values_at + offset + length > Picker_Header_Size) break;
      const std::string value(reinterpret_cast<const char*>(hb.Bytes + values_at + offset), size_t(length));
      if (Verbose) Info_Text += Info_Line_End + name + ": " + value;
      if (name == Field_Size_Name) field_size = Digits_Value(value);
      if (name == Thickness_Denominator_Name) denominator = Digits_Value(value);
      if (name == Thickness_Numerator_Name) numerator = Digits_Value(value);
    }
    if (field_size != 0) {
      Header.Voxel_Size_X = field_size / Header.Dimension_X;
      Header.Voxel_Size_Y = field_size / Header.Dimension_Y;
      if (Verbose)
        Info_Text += Info_Line_End + ("Voxel Size: " + Format_Fixed(Header.Voxel_Size_X, 2) + "x" +
                                      Format_Fixed(Header.Voxel_Size_Y, 2));
    }
    if (numerator != 0 && denominator != 0) {
      Header.Voxel_Size_Z = numerator / denominator;
      if (Verbose) Info_Text += Info_Line_End + ("Slice Thickness: " + Format_Fixed(Header.Voxel_Size_Z, 2));
    }
  }
  Header_OK = true;
}

void Read_Picker_Header(bool Verbose, DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                        const std::string& File_Name, bool Silent) {
  Read_Picker_Header(Verbose, Header, Header_OK, Image_OK, Info_Text, File_Name, Silent, Unit_Reader_Tables);
}

void Read_Picker_Entry(TFormat_Reader_Call& Call) {
  Read_Picker_Header(Call.Verbose, Call.Header, Call.Header_OK, Call.Image_OK, Call.Info_Text, Call.File_Name,
                     Call.Silent, Call.Tables);
}

}  // namespace qrn
