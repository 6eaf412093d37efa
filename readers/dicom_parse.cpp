// The DICOM and ACR-NEMA parser: walks the data elements from the start position to the pixel data,
// recognising implicit and explicit value representations in either byte order by inspection.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/dicom_internal.h"
#include "readers/dicom_names.h"
#include "readers/dicom_tags.h"

namespace qrn {

void Append_Element_Line(TRead_Context& c, uint16_t group, uint16_t element, const std::string& name,
                         const std::string& value) {
  if (c.Length_Note_Written) return;
  if (c.Info_Text.size() > static_cast<size_t>(Info_Text_Limit)) {
    c.Info_Text += "Only showing the first " + std::to_string(Info_Text_Limit) + " characters of this LARGE header";
    c.Length_Note_Written = true;
    return;
  }
  static const char hex[] = "0123456789ABCDEF";
  char head[10] = {hex[group >> 12],   hex[(group >> 8) & 15],   hex[(group >> 4) & 15],   hex[group & 15],   ',',
                   hex[element >> 12], hex[(element >> 8) & 15], hex[(element >> 4) & 15], hex[element & 15], ','};
  c.Info_Text.append(head, 10);
  c.Info_Text += name;
  c.Info_Text += '=';
  c.Info_Text.append(value, 0, Value_Text_Limit);
  c.Info_Text += Info_Line_End;
}

namespace {

// A handler reads at most this much of a value and passes over the rest, so that a declared length can
// never make it copy or format more; Finish_Element passes over the rest of a longer value without reading
// it. Palette data are read up to the 65536 entries of 16 bits a palette can hold.
constexpr int64_t Handler_Read_Limit = 65535;
constexpr int64_t Palette_Read_Limit = 2 * 65536;

bool Is_Letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool Is_Digit(uint8_t b) { return b >= '0' && b <= '9'; }

bool Pair_In(char x, char y, const char* const* list) {
  for (; *list; ++list)
    if ((*list)[0] == x && (*list)[1] == y) return true;
  return false;
}

// Value representations with a 4-byte length after two reserved bytes: OB, OW, SQ and UN, and those the
// standard added later with the same layout (pydicom and current scanners write UT and UC).
const char* const Long_VRs[] = {"OB", "UN", "OW", "SQ", "UT", "UC", "UR", "OD", "OF", "OL", "OV", "SV", "UV", nullptr};
// Value representations with a 2-byte length, as found in the low bytes of the length field.
const char* const Short_VRs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                 "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US", nullptr};
// The same, as found in the high bytes of the length field (no AE, no AS).
const char* const Short_VRs_High[] = {"AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
                                      "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US", nullptr};

// Consecutive zero-length elements of one tag that end the parse: far more than any real file repeats.
constexpr int64_t Idle_Run_Limit = 256;

class TDICOM_Parser;

// What the parser does with one tag: its handler, and the record field or index the handler fills.
struct TElement_Rule {
  uint32_t Tag = 0;
  void (TDICOM_Parser::*Handle)(const TElement_Rule&) = nullptr;
  std::string DICOMdata::*Text = nullptr;
  int32_t DICOMdata::*Int = nullptr;
  int32_t DICOMdata::*Offset = nullptr;  // receives the value's file offset
  float DICOMdata::*Real = nullptr;
  bool TDICOM_Parser::*Seen = nullptr;   // set once the value was read
  int Index = 0;                         // palette colour, or 0 centre / 1 width
  bool Flag = false;                     // a time (text), or hexadecimal (list)
};

class TDICOM_Parser {
 public:
  explicit TDICOM_Parser(TRead_Context& c) : c_(c), w_(c.Window), h_(c.Header) {}

  void Run(int64_t start);

 private:
  enum class TOutcome { Next, Fail, End };

  bool Little() const { return h_.Little_Endian != 0; }
  void Fail() { failed_ = true; }

  bool Read_Element_Header();
  // True when the element just read extends a run of one tag with zero length past Idle_Run_Limit.
  bool Idle_Element();
  void Handle();
  void Finish_Element();
  void End_Of_Parse();

  // Value readers.
  bool Read_Value(std::string& bytes);
  bool Read16(uint16_t& v);
  bool Read_Numbers(double (&n)[6]);
  void Read_Integer(int32_t& field);
  void Read_Text(std::string& field, bool time);
  bool Read_List(bool hex, int64_t& largest);
  void Skip_Value();
  void Set_Text(const std::string& text) {
    value_text_ = text;
    text_set_ = true;
  }
  void Read_Palette(int k);
  void Handle_Item();
  void Handle_Sequence_Delimiter();
  void Handle_Transfer_Syntax();

  // The handler of each kind of element (Rule_For chooses one by tag).
  static const TElement_Rule* Rule_For(uint32_t key);
  void Transfer_Syntax(const TElement_Rule& r);
  void Text(const TElement_Rule& r);
  void Single_Number(const TElement_Rule& r);
  void Integer(const TElement_Rule& r);
  void Unsigned16(const TElement_Rule& r);
  void List(const TElement_Rule& r);
  void Palette(const TElement_Rule& r);
  void Segmented_Palette(const TElement_Rule& r);
  void Skip_Counted(const TElement_Rule& r);
  void Slice_Thickness(const TElement_Rule& r);
  void Spacing_Between_Slices(const TElement_Rule& r);
  void Acquisition_Matrix(const TElement_Rule& r);
  void Siemens_Matrix(const TElement_Rule& r);
  void Image_Position(const TElement_Rule& r);
  void Image_Orientation(const TElement_Rule& r);
  void Order_Of_Slices(const TElement_Rule& r);
  void Samples_Per_Pixel(const TElement_Rule& r);
  void Photometric(const TElement_Rule& r);
  void Number_Of_Frames(const TElement_Rule& r);
  void Pixel_Spacing(const TElement_Rule& r);
  void Bits_Allocated(const TElement_Rule& r);
  void Bits_Stored(const TElement_Rule& r);
  void Smallest_Pixel(const TElement_Rule& r);
  void Largest_Pixel(const TElement_Rule& r);
  void Window(const TElement_Rule& r);
  void Rescale_Slope(const TElement_Rule& r);
  void Private_Sequence_Delimiter(const TElement_Rule& r);
  void Papyrus_Bizarre_Element(const TElement_Rule& r);
  void Pixel_Data_Group_Length(const TElement_Rule& r);
  void Pixel_Data(const TElement_Rule& r);
  void Swapped_Sequence_Delimiter(const TElement_Rule& r);
  void Item(const TElement_Rule& r);
  void Sequence_Delimiter(const TElement_Rule& r);

  TRead_Context& c_;
  TRead_Window& w_;
  DICOMdata& h_;

  // Parse state.
  bool explicit_ = false;
  bool first_element_ = true;
  bool short_lengths_ = false;
  bool syntax_order_seen_ = false;
  bool syntax_element_seen_ = false;
  bool swap_at_end_ = false;
  bool done_ = false;
  bool first_item_ = true;
  bool in_pixel_data_ = false;  // inside an undefined-length Pixel Data element
  bool failed_ = false;
  bool rows_seen_ = false, columns_seen_ = false, pixel_data_seen_ = false;
  int64_t idle_run_ = 0;  // consecutive zero-length elements of one tag
  uint32_t idle_key_ = 0;
  int32_t fragments_recorded_ = 0;
  int64_t tile_edge_ = 0;
  DICOMdata snapshot_;

  // The current element.
  int64_t element_start_ = 0;
  int64_t value_start_ = 0;
  uint16_t group_ = 0, element_ = 0;
  int64_t length_ = 0;
  int64_t unread_ = 0;
  bool undefined_length_ = false;
  int64_t last_number_ = 0;
  bool text_kind_ = false;
  std::string value_text_;
  bool text_set_ = false;
};

bool TDICOM_Parser::Read_Element_Header() {
  element_start_ = w_.Position();
  bool flipped = false;
  uint32_t L = 0;
  for (;;) {
    if (!w_.Read_U16(Little(), group_)) return false;
    if (group_ == Group_Swapped_Identifying && !flipped) {
      h_.Little_Endian = Little() ? 0 : 1;
      flipped = true;
      w_.Seek(element_start_);
      if (!w_.Read_U16(Little(), group_)) return false;
    }
    if (!w_.Read_U16(Little(), element_) || !w_.Read_U32(Little(), L)) return false;
    // Item and delimiter lengths are never taken for value representations.
    if (group_ != Group_Items) {
      const char a = static_cast<char>(L & 0xFF), b = static_cast<char>((L >> 8) & 0xFF),
                 cc = static_cast<char>((L >> 16) & 0xFF), d = static_cast<char>(L >> 24);
      if (explicit_ && L == 13) L = 10;
      if (explicit_ || first_element_) {
        bool found = true;
        if (Pair_In(a, b, Long_VRs) || Pair_In(d, cc, Long_VRs)) {
          if (!w_.Read_U32(Little(), L)) return false;
        } else if (Pair_In(a, b, Short_VRs)) {
          L = Little() ? uint8_t(cc) + 256u * uint8_t(d) : uint8_t(d) + 256u * uint8_t(cc);
        } else if (Pair_In(d, cc, Short_VRs_High)) {
          L = Little() ? 256u * uint8_t(a) + uint8_t(b) : uint8_t(a) + 256u * uint8_t(b);
        } else {
          found = false;
        }
        if (found && first_element_) explicit_ = true;
      }
    }
    if (first_element_ && L == 0x04000000u) {
      if (!Little()) {
        Show_Reader_Message("Switching to little endian", c_.Silent);
        h_.Little_Endian = 1;
      } else {
        h_.Little_Endian = 0;
      }
      first_element_ = false;
      flipped = true;
      w_.Seek(element_start_);
      continue;
    }
    break;
  }
  undefined_length_ = L == 0xFFFFFFFFu;
  if (undefined_length_) L = 0;
  if (short_lengths_) L &= 0xFFFF;
  first_element_ = false;
  value_start_ = w_.Position();
  length_ = L;
  unread_ = L;
  last_number_ = 0;
  text_kind_ = DICOM_Element_Is_Text(group_, element_);
  value_text_.clear();
  text_set_ = false;
  return true;
}

bool TDICOM_Parser::Read_Value(std::string& bytes) {
  bytes.clear();
  if (!w_.Fits(unread_)) {
    Fail();
    return false;
  }
  const int64_t n = unread_ < Handler_Read_Limit ? unread_ : Handler_Read_Limit;
  bytes.resize(static_cast<size_t>(n));
  if (w_.Read(bytes.data(), n) != n) {
    Fail();
    return false;
  }
  w_.Skip(unread_ - n);
  unread_ = 0;
  return true;
}

bool TDICOM_Parser::Read16(uint16_t& v) {
  v = 0;
  if (unread_ < 2) return false;  // nothing to take: the field keeps its value
  if (!w_.Read_U16(Little(), v)) {
    Fail();
    return false;
  }
  unread_ -= 2;
  last_number_ = v;
  return true;
}

void TDICOM_Parser::Skip_Value() {
  w_.Skip(unread_);
  unread_ = 0;
}

bool TDICOM_Parser::Read_Numbers(double (&n)[6]) {
  for (double& x : n) x = -1.0;
  if (length_ == 0) return true;
  std::string s;
  if (!Read_Value(s)) return false;
  bool any_digit = false;
  for (char& ch : s) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (Is_Digit(b)) any_digit = true;
    if (!(b == '+' || b == '-' || b == '.' || b == 'E' || b == 'e' || Is_Digit(b))) ch = ' ';
  }
  Set_Text(s);
  if (!any_digit) return true;
  size_t i = 0;
  for (int k = 0; k < 6; ++k) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string number;
    bool digit_seen = false;
    for (; i < s.size(); ++i) {
      const char ch = s[i];
      if (ch == ' ') {
        if (digit_seen) break;
        continue;
      }
      if (Is_Digit(static_cast<uint8_t>(ch))) digit_seen = true;
      number.push_back(ch == 'E' ? 'e' : ch);
    }
    double v = 0;
    if (!Try_Str_To_Real(number, v)) v = 0;
    n[k] = v;
  }
  return true;
}

void TDICOM_Parser::Read_Integer(int32_t& field) {
  std::string s;
  if (!Read_Value(s)) return;
  std::string digits;
  for (char ch : s)
    if (ch == '+' || ch == '-' || Is_Digit(static_cast<uint8_t>(ch))) digits.push_back(ch);
  int32_t v = 0;
  if (Try_Str_To_Int(digits, v)) field = v;
  last_number_ = field;
  text_kind_ = true;
  Set_Text(std::to_string(field));
}

void TDICOM_Parser::Read_Text(std::string& field, bool time) {
  const int64_t value_start = w_.Position();
  const int64_t keep_unread = unread_;
  std::string s;
  if (!Read_Value(s)) return;
  for (size_t i = 0; i < s.size(); ++i) {
    char& ch = s[i];
    if (ch == 0 || ch == '\n' || ch == '\r') ch = ' ';
    if (!time) continue;
    const uint8_t b = static_cast<uint8_t>(ch);
    if (!(b == ' ' || b == '+' || b == '-' || b == '/' || b == '\\' || Is_Digit(b) || Is_Letter(b)))
      ch = i + 1 == s.size() ? ' ' : ':';
  }
  field = s;
  // The value is shown by the generic step as text.
  w_.Seek(value_start);
  unread_ = keep_unread;
  text_kind_ = true;
}

bool TDICOM_Parser::Read_List(bool hex, int64_t& largest) {
  largest = 0;
  if (!w_.Fits(unread_)) {
    Fail();
    return false;
  }
  std::string text;
  const int64_t count = (unread_ < Handler_Read_Limit ? unread_ : Handler_Read_Limit) / 2;
  for (int64_t i = 0; i < count; ++i) {
    uint16_t v = 0;
    if (!w_.Read_U16(Little(), v)) {
      Fail();
      return false;
    }
    if (v > largest) largest = v;
    if (i > 0) text += ", ";
    if (hex) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "x%04X", v);
      text += buf;
    } else {
      text += std::to_string(v);
    }
  }
  w_.Skip(unread_ - 2 * count);  // an odd byte, and what lies past the read limit
  unread_ = 0;
  Set_Text(text);
  return true;
}

void TDICOM_Parser::Read_Palette(int k) {
  if (!w_.Fits(unread_)) {
    Fail();
    return;
  }
  if (c_.Read_Palettes && unread_ >= 2 && unread_ <= Palette_Read_Limit) {
    const int64_t count = unread_ / 2;
    std::vector<uint8_t> block(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      uint16_t v = 0;
      if (!w_.Read_U16(Little(), v)) {
        Fail();
        return;
      }
      block[static_cast<size_t>(count - 1 - i)] = static_cast<uint8_t>(v >> 8);
    }
    if (unread_ % 2) w_.Skip(1);
    TReader_Tables& t = c_.Tables;
    int32_t* counts[3] = {&t.Palette_Red_Count, &t.Palette_Green_Count, &t.Palette_Blue_Count};
    std::vector<uint8_t>* tables[3] = {&t.Palette_Red_Table, &t.Palette_Green_Table, &t.Palette_Blue_Table};
    *counts[k] = Clamp_To_Int32(count);
    tables[k]->swap(block);
  } else {
    w_.Skip(unread_);
  }
  unread_ = 0;
  Set_Text("Custom");
}

void TDICOM_Parser::Handle_Transfer_Syntax() {
  syntax_element_seen_ = true;
  std::string s;
  if (!Read_Value(s)) return;
  for (char& ch : s) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (!(b == ' ' || b == '+' || b == '-' || Is_Digit(b) || Is_Letter(b))) ch = '.';
  }
  Set_Text(s);
  if (s == "1.2.840.113619.5.2") {
    short_lengths_ = true;
    syntax_order_seen_ = true;
    c_.Syntax_Big_Endian = true;
  } else if (s.size() >= 19) {
    const char kind = s[18];
    if (kind == '1' || kind == '2') {
      syntax_order_seen_ = true;
      explicit_ = true;
      c_.Syntax_Big_Endian = kind == '2';
    } else if (kind == '4') {
      if (s.size() < 21) {
        Show_Reader_Message("Unknown Transfer Syntax: JPEG?", c_.Silent);
        c_.Image_OK = false;
      } else if (!c_.Allow_JPEG) {
        c_.Image_OK = false;
      } else {
        // Characters 21 and 22 as a decimal number; anything but a number counts as lossy.
        int process = -1;
        if (Is_Digit(static_cast<uint8_t>(s[20]))) {
          process = s[20] - '0';
          if (s.size() > 21 && Is_Digit(static_cast<uint8_t>(s[21]))) process = process * 10 + (s[21] - '0');
        }
        if (process == 57 || process == 70)
          h_.JPEG_Lossless = 1;
        else
          h_.JPEG_Lossy = 1;
      }
    } else if (kind == '5') {
      h_.RLE_Compressed = 1;
      if (!c_.Allow_JPEG) c_.Image_OK = false;  // RLE is accepted only with the JPEG option
    } else {
      Show_Reader_Message(std::string("Unable to extract unknown data type: ") + kind, c_.Silent);
      c_.Image_OK = false;
    }
  }
  unread_ = 0;
  length_ = 0;
}

void TDICOM_Parser::Handle_Item() {
  const int64_t P = w_.Position();
  const int64_t L = length_;
  const int64_t size = w_.Size();
  if (in_pixel_data_) {
    const bool fits = P + L <= size;
    const bool compressed = h_.RLE_Compressed || h_.JPEG_Lossy || h_.JPEG_Lossless;
    if (c_.Allow_JPEG && compressed && !first_item_ && L > 1024 && fits) {
      TReader_Tables& t = c_.Tables;
      if (fragments_recorded_ == 0) {
        // One entry per frame; a file cannot hold more qualifying fragments than 1025-byte pieces.
        int64_t count = h_.Dimension_Z;
        const int64_t most = size / 1025 + 1;
        if (count > most) count = most;
        if (count < 1) count = 1;
        t.Allocate_Frames(static_cast<int32_t>(count));
      }
      if (fragments_recorded_ < t.Frame_Table_Count && P <= INT32_MAX && L <= INT32_MAX) {
        t.Frame_Offset_Table[fragments_recorded_] = static_cast<int32_t>(P);
        t.Frame_Length_Table[fragments_recorded_] = static_cast<int32_t>(L);
        ++fragments_recorded_;
      }
    }
    const int32_t P32 = Clamp_To_Int32(P), L32 = Clamp_To_Int32(L);
    if (h_.Fragment_Offset == 0 && L > 1024 && fits) {
      h_.Fragment_Offset = P32;
      h_.Fragment_Length = L32;
    }
    if (L > 1024 && h_.Fragment_Length == 0) {
      h_.Fragment_Length = L32;
      h_.Fragment_Offset = P32;
    }
    if (first_item_ || (h_.Fragment_Length < L && !h_.RLE_Compressed)) h_.Fragment_Offset = P32;
    if (h_.Fragment_Length < L && L > 1024) h_.Fragment_Length = L32;
    first_item_ = false;
    if (P + L >= size) {
      // The last fragment reaches the end of the file: the pixel data end there.
      done_ = true;
      snapshot_ = h_;
      w_.Seek(size);
      unread_ = 0;
      Set_Text(std::to_string(L));
      return;
    }
  }
  snapshot_ = h_;
  w_.Skip(L);
  unread_ = 0;
  Set_Text(std::to_string(L));
}

void TDICOM_Parser::Handle_Sequence_Delimiter() {
  if (h_.Dimension_X < snapshot_.Dimension_X) {
    h_ = snapshot_;
  } else if (in_pixel_data_ && (h_.RLE_Compressed || h_.JPEG_Lossless || h_.JPEG_Lossy)) {
    // The end of the encapsulated pixel data: every fragment has been seen.
    done_ = true;
  }
  if (!in_pixel_data_ && length_ == 0 && h_.Fragment_Length == 0 && h_.RLE_Compressed) explicit_ = true;
  in_pixel_data_ = false;
  w_.Skip(length_);
  unread_ = 0;
  Set_Text(std::to_string(length_));
}

// ---- Element handlers: one per kind of element, chosen by tag from the rule table ----------------

void TDICOM_Parser::Handle() {
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  if (const TElement_Rule* rule = Rule_For(key)) {
    (this->*rule->Handle)(*rule);
  } else if (group_ == Group_Skipped) {
    Skip_Value();
    Set_Text(std::to_string(length_));
  }
}

const TElement_Rule* TDICOM_Parser::Rule_For(uint32_t key) {
  using P = TDICOM_Parser;
  using D = DICOMdata;
  static const TElement_Rule rules[] = {
      {.Tag = Tag_Transfer_Syntax_UID, .Handle = &P::Transfer_Syntax},
      {.Tag = Tag_Study_Date, .Handle = &P::Text, .Text = &D::Study_Date, .Offset = &D::Study_Date_Offset},
      {.Tag = Tag_Acquisition_Time, .Handle = &P::Text, .Text = &D::Acquisition_Time, .Flag = true},
      {.Tag = Tag_Image_Time, .Handle = &P::Text, .Text = &D::Image_Time, .Flag = true},
      {.Tag = Tag_Study_Description, .Handle = &P::Text, .Text = &D::Study_Description},
      {.Tag = Tag_Patient_Name, .Handle = &P::Text, .Text = &D::Patient_Name, .Offset = &D::Patient_Name_Offset},
      {.Tag = Tag_Patient_ID, .Handle = &P::Text, .Text = &D::Patient_ID},
      {.Tag = Tag_Slice_Thickness, .Handle = &P::Slice_Thickness},
      {.Tag = Tag_KVP, .Handle = &P::Single_Number, .Real = &D::KVP},
      {.Tag = Tag_Repetition_Time, .Handle = &P::Single_Number, .Real = &D::Repetition_Time},
      {.Tag = Tag_Echo_Time, .Handle = &P::Single_Number, .Real = &D::Echo_Time},
      {.Tag = Tag_Spacing_Between_Slices, .Handle = &P::Spacing_Between_Slices},
      {.Tag = Tag_X_Ray_Tube_Current, .Handle = &P::Single_Number, .Real = &D::Tube_Current},
      {.Tag = Tag_Acquisition_Matrix, .Handle = &P::Acquisition_Matrix},
      {.Tag = Tag_Siemens_Matrix, .Handle = &P::Siemens_Matrix},
      {.Tag = Tag_Study_Instance_UID, .Handle = &P::Text, .Text = &D::Study_Instance_UID},
      {.Tag = Tag_Series_Instance_UID, .Handle = &P::Text, .Text = &D::Series_Instance_UID},
      {.Tag = Tag_Series_Number, .Handle = &P::Integer, .Int = &D::Series_Number},
      {.Tag = Tag_Acquisition_Number, .Handle = &P::Integer, .Int = &D::Acquisition_Number},
      {.Tag = Tag_Image_Number, .Handle = &P::Integer, .Int = &D::Image_Number},
      {.Tag = Tag_Image_Position, .Handle = &P::Image_Position},
      {.Tag = Tag_Image_Orientation, .Handle = &P::Image_Orientation},
      {.Tag = Tag_Siemens_Mosaic_Slice_Count, .Handle = &P::Integer, .Int = &D::Mosaic_Slices},
      {.Tag = Tag_Siemens_Order_Of_Slices, .Handle = &P::Order_Of_Slices},
      {.Tag = Tag_Samples_Per_Pixel, .Handle = &P::Samples_Per_Pixel},
      {.Tag = Tag_Photometric_Interpretation, .Handle = &P::Photometric},
      {.Tag = Tag_Planar_Configuration, .Handle = &P::Unsigned16, .Int = &D::Planar_Configuration},
      {.Tag = Tag_Number_Of_Frames, .Handle = &P::Number_Of_Frames},
      {.Tag = Tag_Frame_Increment_Pointer, .Handle = &P::List, .Flag = true},
      {.Tag = Tag_Rows, .Handle = &P::Unsigned16, .Int = &D::Dimension_Y, .Seen = &P::rows_seen_},
      {.Tag = Tag_Columns, .Handle = &P::Unsigned16, .Int = &D::Dimension_X, .Seen = &P::columns_seen_},
      {.Tag = Tag_Pixel_Spacing, .Handle = &P::Pixel_Spacing},
      {.Tag = Tag_Bits_Allocated, .Handle = &P::Bits_Allocated},
      {.Tag = Tag_Bits_Stored, .Handle = &P::Bits_Stored},
      {.Tag = Tag_High_Bit, .Handle = &P::Unsigned16},
      {.Tag = Tag_Pixel_Representation, .Handle = &P::Unsigned16, .Int = &D::Signed_Pixels},
      {.Tag = Tag_Smallest_Pixel_Value, .Handle = &P::Smallest_Pixel},
      {.Tag = Tag_Largest_Pixel_Value, .Handle = &P::Largest_Pixel},
      {.Tag = Tag_Window_Center, .Handle = &P::Window, .Index = 0},
      {.Tag = Tag_Window_Width, .Handle = &P::Window, .Index = 1},
      {.Tag = Tag_Rescale_Intercept, .Handle = &P::Single_Number, .Real = &D::Rescale_Intercept},
      {.Tag = Tag_Rescale_Slope, .Handle = &P::Rescale_Slope},
      {.Tag = Tag_Red_Palette_Descriptor, .Handle = &P::List},
      {.Tag = Tag_Green_Palette_Descriptor, .Handle = &P::List},
      {.Tag = Tag_Blue_Palette_Descriptor, .Handle = &P::List},
      {.Tag = Tag_Red_Palette_Data, .Handle = &P::Palette, .Index = 0},
      {.Tag = Tag_Green_Palette_Data, .Handle = &P::Palette, .Index = 1},
      {.Tag = Tag_Blue_Palette_Data, .Handle = &P::Palette, .Index = 2},
      {.Tag = Tag_Segmented_Red_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 0},
      {.Tag = Tag_Segmented_Green_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 1},
      {.Tag = Tag_Segmented_Blue_Palette_Data, .Handle = &P::Segmented_Palette, .Index = 2},
      {.Tag = Tag_Private_Sequence_Delimiter, .Handle = &P::Private_Sequence_Delimiter},
      {.Tag = Tag_Papyrus_Icon, .Handle = &P::Skip_Counted},
      {.Tag = Tag_Papyrus_Bizarre_Element, .Handle = &P::Papyrus_Bizarre_Element},
      {.Tag = Tag_Slice_Vector, .Handle = &P::List},
      {.Tag = Tag_Pixel_Data_Group_Length, .Handle = &P::Pixel_Data_Group_Length},
      {.Tag = Tag_Pixel_Data, .Handle = &P::Pixel_Data},
      {.Tag = Tag_Swapped_Sequence_Delimiter, .Handle = &P::Swapped_Sequence_Delimiter},
      {.Tag = Tag_Item, .Handle = &P::Item},
      {.Tag = Tag_Sequence_Delimiter, .Handle = &P::Sequence_Delimiter},
  };
  static const std::vector<TElement_Rule> sorted = [] {
    std::vector<TElement_Rule> v(std::begin(rules), std::end(rules));
    std::sort(v.begin(), v.end(), [](const TElement_Rule& a, const TElement_Rule& b) { return a.Tag < b.Tag; });
    return v;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const TElement_Rule& r, uint32_t k) { return r.Tag < k; });
  return it != sorted.end() && it->Tag == key ? &*it : nullptr;
}

void TDICOM_Parser::Transfer_Syntax(const TElement_Rule&) { Handle_Transfer_Syntax(); }

void TDICOM_Parser::Text(const TElement_Rule& r) {
  if (r.Offset) h_.*r.Offset = Clamp_To_Int32(w_.Position());
  Read_Text(h_.*r.Text, r.Flag);
}

void TDICOM_Parser::Single_Number(const TElement_Rule& r) {
  double n[6];
  if (Read_Numbers(n)) h_.*r.Real = static_cast<float>(n[0]);
}

void TDICOM_Parser::Integer(const TElement_Rule& r) { Read_Integer(h_.*r.Int); }

void TDICOM_Parser::Unsigned16(const TElement_Rule& r) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  if (r.Int) h_.*r.Int = v;
  if (r.Seen) this->*r.Seen = true;
}

void TDICOM_Parser::List(const TElement_Rule& r) {
  int64_t largest = 0;
  Read_List(r.Flag, largest);
}

void TDICOM_Parser::Palette(const TElement_Rule& r) { Read_Palette(r.Index); }

void TDICOM_Parser::Segmented_Palette(const TElement_Rule& r) {
  h_.Palette_Offset[r.Index] = Clamp_To_Int32(w_.Position());
  h_.Palette_Length[r.Index] = Clamp_To_Int32(length_);
  Skip_Counted(r);
}

void TDICOM_Parser::Skip_Counted(const TElement_Rule&) {
  Skip_Value();
  Set_Text(std::to_string(length_));
}

void TDICOM_Parser::Slice_Thickness(const TElement_Rule&) {
  double n[6];
  if (Read_Numbers(n)) h_.Voxel_Size_Z = n[0];
}

void TDICOM_Parser::Spacing_Between_Slices(const TElement_Rule&) {
  double n[6];
  if (Read_Numbers(n) && (n[0] > h_.Voxel_Size_Z || h_.Voxel_Size_Z == 1.0)) h_.Voxel_Size_Z = n[0];
}

void TDICOM_Parser::Acquisition_Matrix(const TElement_Rule&) {
  int64_t largest = 0;
  if (Read_List(false, largest)) tile_edge_ = largest;
}

void TDICOM_Parser::Siemens_Matrix(const TElement_Rule&) {
  double n[6];
  if (Read_Numbers(n)) tile_edge_ = Round_To_Int64(n[0] > n[1] ? n[0] : n[1]);
}

void TDICOM_Parser::Image_Position(const TElement_Rule&) {
  double n[6];
  if (length_ != 0 && Read_Numbers(n))
    for (int i = 0; i < 3; ++i) h_.Position[i] = n[i];
}

void TDICOM_Parser::Image_Orientation(const TElement_Rule&) {
  double n[6];
  if (length_ != 0 && Read_Numbers(n))
    for (int i = 0; i < 6; ++i) h_.Orientation[i] = n[i];
}

void TDICOM_Parser::Order_Of_Slices(const TElement_Rule&) {
  std::string s;
  if (!Read_Value(s)) return;
  h_.Slice_Order = 0;
  for (char ch : s) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (Is_Letter(b) || b == '?') {
      if (ch == 'I' || ch == 'i') h_.Slice_Order = 1;
      break;
    }
  }
  Set_Text("");
}

void TDICOM_Parser::Samples_Per_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  if (length_ > 255) explicit_ = true;
  if (Read16(v)) h_.Samples_Per_Pixel = v;
}

void TDICOM_Parser::Photometric(const TElement_Rule&) {
  std::string s;
  if (!Read_Value(s)) return;
  std::string kind;
  for (char ch : s)
    if (Is_Digit(static_cast<uint8_t>(ch)) || Is_Letter(static_cast<uint8_t>(ch))) kind.push_back(ch);
  if (kind == "MONOCHROME1")
    h_.Photometric = 1;
  else if (kind == "MONOCHROME2")
    h_.Photometric = 2;
  else if (!kind.empty() && kind[0] == 'Y')
    h_.Photometric = 4;
  else
    h_.Photometric = 3;
  Set_Text(kind);
}

void TDICOM_Parser::Number_Of_Frames(const TElement_Rule&) {
  Read_Integer(h_.Dimension_Z);
  if (h_.Dimension_Z < 1) h_.Dimension_Z = 1;
}

void TDICOM_Parser::Pixel_Spacing(const TElement_Rule&) {
  double n[6];
  if (!Read_Numbers(n)) return;
  if (n[0] == -1.0) {
    n[0] = n[1];
    if (n[1] == -1.0) n[0] = n[1] = 1.0;
  }
  if (n[1] == -1.0) n[1] = n[0];
  h_.Voxel_Size_Y = n[0];
  h_.Voxel_Size_X = n[1];
}

void TDICOM_Parser::Bits_Allocated(const TElement_Rule&) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  const uint16_t swapped = static_cast<uint16_t>((v >> 8) | (v << 8));
  if (v == 8 || v == 12 || v == 16) {
    h_.Bits_Allocated = v;
  } else if (v == 24) {
    h_.Samples_Per_Pixel = 3;
    h_.Bits_Allocated = 8;
  } else if (swapped == 8 || swapped == 12 || swapped == 16 || swapped == 24) {
    h_.Bits_Allocated = v;
    swap_at_end_ = true;
  } else if (c_.Image_OK) {
    Show_Reader_Message("This software only reads 8, 12 and 16 bit DICOM files. This file allocates " +
                            std::to_string(v) + " bits per voxel.",
                        c_.Silent);
    c_.Image_OK = false;
  }
}

void TDICOM_Parser::Bits_Stored(const TElement_Rule&) {
  uint16_t v = 0;
  if (!Read16(v)) return;
  const uint16_t swapped = static_cast<uint16_t>((v >> 8) | (v << 8));
  h_.Bits_Stored = v;
  if (v <= 8) {
    h_.Sample_Bits = 8;
  } else if (v <= 16) {
    h_.Sample_Bits = 16;
  } else if (v <= 24) {
    h_.Sample_Bits = 24;
    h_.Samples_Per_Pixel = 3;
  } else if (swapped == 8 || swapped == 12 || swapped == 16) {
    h_.Sample_Bits = v;
    swap_at_end_ = true;
  } else {
    if (c_.Image_OK)
      Show_Reader_Message("This software can only read 8, 12 and 16 bit DICOM files. This file stores " +
                              std::to_string(v) + " bits per voxel.",
                          c_.Silent);
    h_.Sample_Bits = v;
    c_.Image_OK = false;
  }
}

void TDICOM_Parser::Smallest_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  h_.Min_Max_Valid = 1;
  if (Read16(v)) h_.Smallest_Pixel = v;
}

void TDICOM_Parser::Largest_Pixel(const TElement_Rule&) {
  uint16_t v = 0;
  if (length_ == 4) {
    uint32_t v32 = 0;
    if (!w_.Read_U32(Little(), v32)) {
      Fail();
      return;
    }
    unread_ -= 4;
    h_.Largest_Pixel = static_cast<int32_t>(v32);
    last_number_ = h_.Largest_Pixel;
  } else if (Read16(v)) {
    h_.Largest_Pixel = v;
  }
}

void TDICOM_Parser::Window(const TElement_Rule& r) {
  double n[6];
  if (length_ == 0 || !Read_Numbers(n)) return;
  int32_t* target = r.Index == 0 ? h_.Window_Center : h_.Window_Width;
  for (int i = 0; i < 6; ++i) target[i] = n[i] == -1.0 ? -1 : Round_To_Int32(n[i]);
}

void TDICOM_Parser::Rescale_Slope(const TElement_Rule&) {
  double n[6];
  if (Read_Numbers(n)) h_.Rescale_Slope = static_cast<float>(n[0] < 0.0001 ? 1.0 : n[0]);
}

void TDICOM_Parser::Private_Sequence_Delimiter(const TElement_Rule& r) {
  if (h_.RLE_Compressed || ((h_.JPEG_Lossless || h_.JPEG_Lossy) && c_.Tables.Frame_Table_Count >= h_.Dimension_Z))
    done_ = true;
  Skip_Counted(r);
}

void TDICOM_Parser::Papyrus_Bizarre_Element(const TElement_Rule&) {
  if (w_.Position() + length_ == w_.Size()) length_ = unread_ = 8;
}

void TDICOM_Parser::Pixel_Data_Group_Length(const TElement_Rule&) {
  if (!c_.Image_OK) done_ = true;
}

void TDICOM_Parser::Pixel_Data(const TElement_Rule&) {
  Set_Text(std::to_string(length_));
  if (h_.Dimension_X < snapshot_.Dimension_X) {
    h_ = snapshot_;  // an icon image inside a sequence
    Skip_Value();
  } else {
    pixel_data_seen_ = true;
    if (!(h_.RLE_Compressed || h_.JPEG_Lossy || h_.JPEG_Lossless)) {
      done_ = true;
      h_.Pixel_Data_Length = Clamp_To_Int32(length_);
    }
    if (undefined_length_) in_pixel_data_ = true;
  }
  length_ = unread_ = 0;
}

void TDICOM_Parser::Swapped_Sequence_Delimiter(const TElement_Rule&) { done_ = true; }

void TDICOM_Parser::Item(const TElement_Rule&) { Handle_Item(); }

void TDICOM_Parser::Sequence_Delimiter(const TElement_Rule&) { Handle_Sequence_Delimiter(); }

// The value text and the line; consumes what the handler left unread.
void TDICOM_Parser::Finish_Element() {
  const int64_t size = w_.Size();
  const int64_t pos = w_.Position();
  // Only a length that passes the end of the file is cut to 16 bits; a long value inside the file (a
  // vendor's private header) is skipped like any other.
  if (pos + unread_ > size) {
    length_ &= 0xFFFF;
    unread_ &= 0xFFFF;
  }
  if (!done_ && length_ > 0 && unread_ > 0) {
    if (pos + unread_ > size) {
      if (h_.GE_Compressed || h_.JPEG_Lossless || h_.JPEG_Lossy) {
        done_ = true;
      } else {
        Show_Reader_Message("Error: Dicom header exceeds file size.", c_.Silent);
        Fail();
        return;
      }
    } else if (unread_ > Handler_Read_Limit) {
      // Passed over unread: its text is its length.
      if (c_.Verbose && !text_set_) value_text_ = std::to_string(unread_);
      Skip_Value();
    } else {
      const int64_t n = unread_;
      std::string bytes;
      if (!Read_Value(bytes)) return;
      if (c_.Verbose && !text_set_) {
        std::string& t = value_text_;
        if (text_kind_) {
          t = bytes;
          for (char& ch : t)
            if (ch == 0 || ch == '\n' || ch == '\r') ch = '.';
        } else if (n == 1) {
          t = std::to_string(static_cast<uint8_t>(bytes[0]));
        } else if (n == 2 || n == 4) {
          uint32_t v = 0;
          for (int i = 0; i < n; ++i) {
            const uint32_t b = static_cast<uint8_t>(bytes[Little() ? i : n - 1 - i]);
            v |= b << (8 * i);
          }
          t = n == 2 ? std::to_string(v) : std::to_string(static_cast<int32_t>(v));
        } else {
          t = bytes;
          for (char& ch : t) {
            const uint8_t b = static_cast<uint8_t>(ch);
            if (!(b == ' ' || b == '+' || b == '-' || b == '/' || b == '\\' || Is_Digit(b) || Is_Letter(b))) ch = '.';
          }
        }
        text_set_ = true;
      }
    }
  } else if (length_ > 0 && !text_set_) {
    value_text_ = std::to_string(last_number_);
  }
  if (c_.Verbose)
    Append_Element_Line(c_, group_, element_, DICOM_Element_Name(group_, element_, value_start_), value_text_);
}

void TDICOM_Parser::End_Of_Parse() {
  const int64_t pos = w_.Position();
  // A skipped value that passed the end of the file, or pixel data beyond the record's reach.
  if (pos > w_.Size() || pos > INT32_MAX) return;
  h_.Data_Offset = static_cast<int32_t>(pos);
  if (syntax_order_seen_) h_.Little_Endian = c_.Syntax_Big_Endian ? 0 : 1;
  c_.Header_OK = true;
  if (swap_at_end_) {
    auto swap16 = [](int32_t& v) {
      const uint32_t lo = static_cast<uint32_t>(v) & 0xFFFF;
      v = static_cast<int32_t>(((lo & 0xFF) << 8) | (lo >> 8));
    };
    swap16(h_.Dimension_X);
    swap16(h_.Dimension_Y);
    if (h_.Dimension_Z != 1) swap16(h_.Dimension_Z);
    swap16(h_.Samples_Per_Pixel);
    swap16(h_.Bits_Allocated);
    swap16(h_.Sample_Bits);
  }
  if (tile_edge_ >= 2 && h_.Dimension_X % tile_edge_ == 0 && h_.Dimension_Y % tile_edge_ == 0) {
    h_.Mosaic_Tiles_X = static_cast<int32_t>(h_.Dimension_X / tile_edge_);
    h_.Mosaic_Tiles_Y = static_cast<int32_t>(h_.Dimension_Y / tile_edge_);
    if (h_.Mosaic_Tiles_X < 1) h_.Mosaic_Tiles_X = 1;
    if (h_.Mosaic_Tiles_Y < 1) h_.Mosaic_Tiles_Y = 1;
    if (!syntax_element_seen_) {
      h_.Voxel_Size_X *= h_.Mosaic_Tiles_X;
      h_.Voxel_Size_Y *= h_.Mosaic_Tiles_Y;
    }
  }
}

bool TDICOM_Parser::Idle_Element() {
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  if (length_ != 0 || undefined_length_ || key != idle_key_) {
    idle_key_ = key;
    idle_run_ = length_ == 0 && !undefined_length_ ? 1 : 0;
    return false;
  }
  return ++idle_run_ > Idle_Run_Limit;
}

void TDICOM_Parser::Run(int64_t start) {
  w_.Seek(start);
  for (;;) {
    if (!Read_Element_Header()) return;  // failure: Header_OK stays false
    // A run of one tag with nothing in it (a file of zeros) is no header: the parse ends as damaged.
    if (Idle_Element()) return;
    Handle();
    if (failed_) return;
    Finish_Element();
    if (failed_) return;
    if (done_) {
      if (!c_.Image_OK) {
        c_.Header_OK = true;
        return;
      }
      End_Of_Parse();
      if (c_.Header_OK && !(pixel_data_seen_ && rows_seen_ && columns_seen_)) {
        // The header ended without describing an image: nothing to show.
        c_.Image_OK = false;
        c_.Tables.Refusal = "This DICOM file holds no image: it has no pixel data with rows and columns.";
      }
      return;
    }
  }
}

}  // namespace

void Parse_DICOM(TRead_Context& c, int64_t start) {
  TDICOM_Parser parser(c);
  parser.Run(start);
}

}  // namespace qrn
