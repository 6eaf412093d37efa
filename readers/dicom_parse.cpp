// The DICOM and ACR-NEMA parser: walks the data elements from the start position to the pixel data,
// recognising implicit and explicit value representations in either byte order by inspection.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/Numeric_Unit.h"
#include "readers/dicom_internal.h"
#include "readers/dicom_names.h"
#include "readers/dicom_numbers.h"
#include "readers/dicom_parser.h"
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

namespace dicom_parse {

namespace {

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

// Deflated Explicit VR Little Endian.
constexpr const char* Deflated_Syntax = "1.2.840.10008.1.2.1.99";

// The name of a JPEG family transfer syntax from its number after "1.2.840.10008.1.2.4.".
std::string Compression_Of(const std::string& number) {
  int n = 0;
  for (size_t i = 0; i < number.size() && i < 4 && Is_Digit(static_cast<uint8_t>(number[i])); ++i)
    n = n * 10 + (number[i] - '0');
  if (n == 57 || n == 70) return "lossless JPEG";
  if (n == 80 || n == 81) return "JPEG-LS";
  if (n >= 90 && n <= 95) return "JPEG 2000";
  if (n >= 100 && n <= 108) return "MPEG";
  if (n >= 201 && n <= 204) return "High-Throughput JPEG 2000";
  return "JPEG";
}

// What a DICOM object without pixel data is, by its SOP class: a class, or a family of classes when the
// UID ends with ".".
struct TObject_Kind {
  const char* Class_UID;
  const char* Name;
};
constexpr TObject_Kind Object_Kinds[] = {
    {"1.2.840.10008.5.1.4.1.1.481.2", "an RT Dose"},
    {"1.2.840.10008.5.1.4.1.1.481.3", "an RT Structure Set"},
    {"1.2.840.10008.5.1.4.1.1.481.4", "an RT Beams Treatment Record"},
    {"1.2.840.10008.5.1.4.1.1.481.5", "an RT Plan"},
    {"1.2.840.10008.5.1.4.1.1.481.6", "an RT Brachy Treatment Record"},
    {"1.2.840.10008.5.1.4.1.1.481.7", "an RT Treatment Summary Record"},
    {"1.2.840.10008.5.1.4.1.1.481.8", "an RT Ion Plan"},
    {"1.2.840.10008.5.1.4.1.1.481.9", "an RT Ion Beams Treatment Record"},
    {"1.2.840.10008.5.1.4.1.1.88.", "a Structured Report"},
    {"1.2.840.10008.5.1.4.1.1.11.", "a Presentation State"},
    {"1.2.840.10008.5.1.4.1.1.9.", "a Waveform"},
    {"1.2.840.10008.5.1.4.1.1.104.1", "an Encapsulated PDF document"},
    {"1.2.840.10008.5.1.4.1.1.104.2", "an Encapsulated CDA document"},
    {"1.2.840.10008.5.1.4.1.1.66", "a Raw Data object"},
    {"1.2.840.10008.5.1.4.1.1.66.1", "a Spatial Registration"},
    {"1.2.840.10008.5.1.4.1.1.66.2", "a Spatial Fiducials object"},
    {"1.2.840.10008.5.1.4.1.1.66.3", "a Deformable Spatial Registration"},
    {"1.2.840.10008.5.1.4.1.1.66.5", "a Surface Segmentation"},
    {"1.2.840.10008.5.1.4.38.1", "a Hanging Protocol"},
    {"1.2.840.10008.1.3.10", "a DICOM directory (DICOMDIR)"},
};

const char* Object_Kind_Name(const std::string& uid) {
  for (const TObject_Kind& k : Object_Kinds) {
    const std::string_view c = k.Class_UID;
    if (c.back() == '.' ? uid.compare(0, c.size(), c) == 0 && uid.size() > c.size() : uid == c) return k.Name;
  }
  return nullptr;
}

// The value of a number text that is no double: an infinity of its sign when it is a well-formed
// number too large for one, else 0.
double Overflow_Value(const std::string& number) {
  const size_t from = !number.empty() && number[0] == '+' ? 1 : 0;  // from_chars takes no plus sign
  double v = 0.0;
  const auto r = std::from_chars(number.data() + from, number.data() + number.size(), v);
  if (r.ec != std::errc::result_out_of_range || r.ptr != number.data() + number.size()) return 0.0;
  // Too small reads as 0 (the reader above has taken it); what is left is too large.
  return !number.empty() && number[0] == '-' ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
}

}  // namespace

void TDICOM_Parser::Refuse(std::string text) {
  c_.Image_OK = false;
  if (c_.Tables.Refusal.empty()) c_.Tables.Refusal = std::move(text);
}

std::string TDICOM_Parser::No_Image_Text() const {
  const char* kind = Object_Kind_Name(sop_class_.empty() ? media_sop_class_ : sop_class_);
  if (kind)
    return std::string("This DICOM file is ") + kind + ": it holds no image (no pixel data with rows and columns).";
  if (!modality_.empty())
    return "This DICOM file of modality " + modality_ + " holds no image (no pixel data with rows and columns).";
  return "This DICOM file holds no image: it has no pixel data with rows and columns.";
}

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
    file_vr_.clear();
    if (!w_.Read_U16(Little(), element_) || !w_.Read_U32(Little(), L)) return false;
    // Item and delimiter lengths are never taken for value representations.
    if (group_ != Group_Items) {
      const char a = static_cast<char>(L & 0xFF), b = static_cast<char>((L >> 8) & 0xFF),
                 cc = static_cast<char>((L >> 16) & 0xFF), d = static_cast<char>(L >> 24);
      if (explicit_ && L == 13) L = 10;
      if (explicit_ || first_element_) {
        bool found = true;
        if (Pair_In(a, b, Long_VRs) || Pair_In(d, cc, Long_VRs)) {
          file_vr_ = Pair_In(a, b, Long_VRs) ? std::string{a, b} : std::string{d, cc};
          if (!w_.Read_U32(Little(), L)) return false;
        } else if (Pair_In(a, b, Short_VRs)) {
          file_vr_ = {a, b};
          L = Little() ? uint8_t(cc) + 256u * uint8_t(d) : uint8_t(d) + 256u * uint8_t(cc);
        } else if (Pair_In(d, cc, Short_VRs_High)) {
          file_vr_ = {d, cc};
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

bool TDICOM_Parser::Read_Numbers(double (&n)[6], bool overflow_infinite) {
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
    if (!Try_Str_To_Real(number, v)) v = overflow_infinite ? Overflow_Value(number) : 0.0;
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

void TDICOM_Parser::Read_Table(std::string& data, int64_t& too_long) {
  if (!w_.Fits(unread_)) {
    Fail();
    return;
  }
  data.clear();
  too_long = 0;
  if (unread_ <= Palette_Read_Limit + 1) {
    data.resize(static_cast<size_t>(unread_));
    if (w_.Read(data.data(), unread_) != unread_) {
      Fail();
      return;
    }
  } else {
    too_long = unread_;
    w_.Skip(unread_);
  }
  unread_ = 0;
  Set_Text("Custom");
}

void TDICOM_Parser::Settle_Palette() {
  if (photometric_name_ != "PALETTE COLOR") return;
  const std::string image = "DICOM PALETTE COLOR image";
  if (palette_segmented_) {
    Refuse(image + " with segmented colour tables: this software applies colour tables of one entry an index "
                   "only.");
    return;
  }
  if (h_.Samples_Per_Pixel != 1 || h_.Bits_Allocated != 8 || h_.Signed_Pixels != 0) {
    Refuse(image + " of " + std::to_string(h_.Bits_Allocated) + "-bit " + (h_.Signed_Pixels ? "signed " : "") +
           "indices: this software applies colour tables to unsigned 8-bit indices only.");
    return;
  }
  if (h_.JPEG_Lossless || h_.JPEG_Lossy || h_.RLE_Compressed) {
    Refuse(image + " with compressed pixel data (" + h_.Compression_Name +
           "): this software applies colour tables to uncompressed indices only.");
    return;
  }
  static const char* const colour[3] = {"red", "green", "blue"};
  std::vector<uint8_t> tables[3];
  for (int k = 0; k < 3; ++k) {
    const int64_t* d = palette_descriptor_[k];
    const std::string& data = palette_data_[k];
    if (palette_too_long_[k] > 0) {
      Refuse(image + " whose " + colour[k] + " colour table is too long (" + std::to_string(palette_too_long_[k]) +
             " bytes; a table holds at most 65536 entries of 16 bits): the colours cannot be shown.");
      return;
    }
    if (d[0] < 0 || d[2] < 0 || data.empty()) {
      Refuse(image + " without its " + colour[k] + " colour table or descriptor: the colours cannot be shown.");
      return;
    }
    // A first value of 0 stands for 65536 entries; their width follows from the data's length (8-bit
    // entries may also be stored one a 16-bit word).
    const int64_t entries = d[0] == 0 ? 65536 : d[0], first = d[1], bits = d[2];
    const int64_t size = static_cast<int64_t>(data.size());
    const int64_t width = size == entries || (size == entries + 1 && entries % 2) ? 1 : size == 2 * entries ? 2 : 0;
    // 16-bit entries take a word each: a byte an entry contradicts the descriptor.
    if ((bits != 8 && bits != 16) || width == 0 || (bits == 16 && width == 1)) {
      Refuse(image + " whose " + colour[k] + " colour table descriptor (" + std::to_string(d[0]) + "\\" +
             std::to_string(first) + "\\" + std::to_string(bits) + ") does not fit its " + std::to_string(size) +
             " bytes of data: this software applies tables of 8- or 16-bit entries only.");
      return;
    }
    // The colour of each index: indices below the first mapped take the first entry, those past the
    // last the last one; 16-bit entries are shown by their high byte.
    tables[k].resize(256);
    for (int64_t i = 0; i < 256; ++i) {
      const int64_t e = std::clamp<int64_t>(i - first, 0, entries - 1);
      uint32_t v = 0;
      if (width == 1) {
        // Two entries a 16-bit word, the first in its low byte: a big-endian file stores it second.
        size_t at = static_cast<size_t>(e);
        if (!Little() && (at ^ 1) < data.size()) at ^= 1;
        v = static_cast<uint8_t>(data[at]);
      } else {
        const uint8_t lo = static_cast<uint8_t>(data[static_cast<size_t>(2 * e + (Little() ? 0 : 1))]);
        const uint8_t hi = static_cast<uint8_t>(data[static_cast<size_t>(2 * e + (Little() ? 1 : 0))]);
        v = bits == 8 ? lo : hi;
      }
      tables[k][static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
  }
  if (!c_.Read_Palettes) return;
  h_.Photometric = Photometric_Palette;
  h_.Planar_Configuration = 0;
  TReader_Tables& t = c_.Tables;
  t.Palette_Red_Count = t.Palette_Green_Count = t.Palette_Blue_Count = 256;
  t.Palette_Red_Table.swap(tables[0]);
  t.Palette_Green_Table.swap(tables[1]);
  t.Palette_Blue_Table.swap(tables[2]);
}

void TDICOM_Parser::Settle_Modality_LUT() {
  if (modality_lut_item_ < 0) return;
  const std::string image = "DICOM image with a Modality LUT Sequence";
  const int64_t* d = modality_lut_descriptor_;
  const std::string& data = modality_lut_data_;
  if (modality_lut_too_long_ > 0) {
    Refuse(image + " whose LUT Data are too long (" + std::to_string(modality_lut_too_long_) +
           " bytes; a table holds at most 65536 entries of 16 bits): its values cannot be shown.");
    return;
  }
  if (d[0] < 0 || d[2] < 0 || data.empty()) {
    Refuse(image + " without its LUT Descriptor or LUT Data: its values cannot be shown.");
    return;
  }
  // A first value of 0 stands for 65536 entries, each a 16-bit word of the data.
  const int64_t entries = d[0] == 0 ? 65536 : d[0], bits = d[2];
  const int64_t first = h_.Signed_Pixels ? int64_t(int16_t(uint16_t(d[1]))) : d[1];
  const int64_t size = static_cast<int64_t>(data.size());
  std::vector<int64_t> v;
  if (bits >= 8 && bits <= 16 && size == 2 * entries) {
    v.resize(static_cast<size_t>(entries));
    for (size_t i = 0; i < v.size(); ++i) {
      const uint8_t a = static_cast<uint8_t>(data[2 * i]), b = static_cast<uint8_t>(data[2 * i + 1]);
      v[i] = Little() ? a | (b << 8) : (a << 8) | b;
      if (v[i] >> bits) {  // an entry wider than the descriptor says
        v.clear();
        break;
      }
    }
  }
  const std::string descriptor =
      "(" + std::to_string(d[0]) + "\\" + std::to_string(d[1]) + "\\" + std::to_string(bits) + ")";
  if (v.empty()) {
    Refuse(image + " whose LUT Descriptor " + descriptor + " does not fit its " + std::to_string(size) +
           " bytes of data: this software applies tables of one 16-bit word an entry only.");
    return;
  }
  // The table is applied as the rescale it is: a straight line through every entry, over every value
  // the stored bits can hold.
  const int32_t stored = std::clamp(
      h_.Bits_Stored >= 1 && h_.Bits_Stored <= h_.Bits_Allocated ? h_.Bits_Stored : h_.Bits_Allocated, 1, 16);
  const int64_t lowest = h_.Signed_Pixels ? -(int64_t{1} << (stored - 1)) : 0;
  const int64_t highest = h_.Signed_Pixels ? (int64_t{1} << (stored - 1)) - 1 : (int64_t{1} << stored) - 1;
  const int64_t n = entries - 1;
  bool line = n >= 1 && v[size_t(n)] != v[0];
  for (int64_t i = 1; line && i < n; ++i) line = (v[size_t(i)] - v[0]) * n == (v[size_t(n)] - v[0]) * i;
  const std::string only =
      ": this software applies a modality table only as the rescale slope and intercept of a straight line over "
      "every stored value.";
  if (!line) {
    Refuse(image + " whose table " + descriptor + " is not a straight line" + only);
    return;
  }
  if (lowest < first || highest > first + n) {
    Refuse(image + " whose table " + descriptor + " maps the stored values " + std::to_string(first) + " to " +
           std::to_string(first + n) + ", not all of " + std::to_string(lowest) + " to " + std::to_string(highest) +
           only);
    return;
  }
  const double slope = double(v[size_t(n)] - v[0]) / double(n);
  h_.Rescale_Slope = static_cast<float>(slope);
  h_.Rescale_Intercept = static_cast<float>(double(v[0]) - slope * double(first));
}

void TDICOM_Parser::Handle_Transfer_Syntax() {
  syntax_element_seen_ = true;
  std::string s;
  if (!Read_Value(s)) return;
  size_t padding = 0;  // trailing NULs: not shown
  while (padding < s.size() && s[s.size() - 1 - padding] == '\0') ++padding;
  for (char& ch : s) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (!(b == ' ' || b == '+' || b == '-' || Is_Digit(b) || Is_Letter(b))) ch = '.';
  }
  Set_Text(s.substr(0, s.size() - padding));
  if (s.compare(0, s.size() - padding, Deflated_Syntax) == 0 && s.size() - padding == std::strlen(Deflated_Syntax)) {
    // The data set after the meta group is a deflate stream: nothing in it can be read as elements.
    Refuse(std::string("DICOM data set compressed with deflate (transfer syntax ") + Deflated_Syntax +
           "): this software does not read deflated files.");
    Fail();
  } else if (s == "1.2.840.113619.5.2") {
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
      if (s.size() >= 21) h_.Compression_Name = Compression_Of(s.substr(20));
      if (s.size() < 21) {
        Refuse("Unknown Transfer Syntax: JPEG?");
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
      h_.Compression_Name = "RLE";
      if (!c_.Allow_JPEG) c_.Image_OK = false;  // RLE is accepted only with the JPEG option
    } else {
      Refuse(std::string("Unable to extract unknown data type: ") + kind);
    }
  }
  unread_ = 0;
  length_ = 0;
}

void TDICOM_Parser::Handle_Item() {
  const int64_t P = w_.Position();
  const int64_t L = length_;
  const int64_t size = w_.Size();
  if (!in_pixel_data_ && Enter_Defined(true)) {
    snapshot_ = h_;
    return;
  }
  if (in_pixel_data_) {
    const bool fits = P + L <= size;
    const bool compressed = h_.RLE_Compressed || h_.JPEG_Lossy || h_.JPEG_Lossless;
    if (c_.Allow_JPEG && compressed && L > 0 && fits) Note_Fragment(P, L);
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

void TDICOM_Parser::Note_Fragment(int64_t P, int64_t L) {
  if (first_item_) {
    // The Basic Offset Table: one 32-bit offset a frame.
    offset_table_.resize(static_cast<size_t>(L / 4));
    for (uint32_t& v : offset_table_)
      if (!w_.Read_U32(Little(), v)) {
        offset_table_.clear();
        break;
      }
  } else if (P <= INT32_MAX && L <= INT32_MAX) {
    uint8_t head[2] = {};
    const bool starts_image = L >= 2 && w_.Read(head, 2) == 2 && head[0] == 0xFF && head[1] == 0xD8;
    fragments_.Add(static_cast<int32_t>(P), static_cast<int32_t>(L), starts_image);
  }
  w_.Seek(P);
}

void TDICOM_Parser::Find_Frames() {
  if (fragments_.size() == 0) return;
  // As many entries as the frames declared, or as 1025-byte fragments would fill the file where that is
  // fewer; those that no frame filled stay empty.
  const int64_t fill = w_.Size() / 1025 + 1;
  Assign_Frames(fragments_, offset_table_, h_.Dimension_Z, h_.JPEG_Lossless || h_.JPEG_Lossy, c_.Tables,
                static_cast<int32_t>(std::min<int64_t>(fill, INT32_MAX)));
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

std::string TDICOM_Parser::Shown_VR() const {
  if (!file_vr_.empty() && file_vr_ != "UN") return file_vr_;
  return DICOM_Element_VR(group_, element_, h_.Signed_Pixels != 0);
}

namespace {

// A UID's trailing NUL is padding, not part of its value.
std::string Without_UID_Padding(const std::string& vr, std::string bytes) {
  if (vr == "UI")
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

}  // namespace

// The text of a value the handler left to the generic step: a sequence's length; the elements the name table marks as text
// keep every byte but NUL, line feed and carriage return; a text VR shows its characters; a 1-, 2- or
// 4-byte value of any other VR (or of none) is a number: 2 bytes unsigned but for SS, 4 bytes signed but
// for UL; other values show their characters. A UID's trailing NUL padding is left out.
std::string TDICOM_Parser::Value_Text(const std::string& bytes) const {
  const std::string vr = Shown_VR();
  const int64_t n = static_cast<int64_t>(bytes.size());
  std::string t;
  if (vr == "SQ") {  // a sequence passed over whole: its length, as for other values passed over
    t = std::to_string(n);
  } else if (text_kind_) {
    t = Without_UID_Padding(vr, bytes);
    for (char& ch : t)
      if (ch == 0 || ch == '\n' || ch == '\r') ch = '.';
  } else if (!DICOM_Text_VR(vr) && (n == 1 || n == 2 || n == 4)) {
    uint32_t v = 0;
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(Little() ? i : n - 1 - i)]);
      v |= b << (8 * i);
    }
    if (n == 1)
      t = std::to_string(v);
    else if (n == 2)
      t = vr == "SS" ? std::to_string(static_cast<int16_t>(v)) : std::to_string(v);
    else
      t = vr == "UL" ? std::to_string(v) : std::to_string(static_cast<int32_t>(v));
  } else {
    t = Without_UID_Padding(vr, bytes);
    for (char& ch : t) {
      const uint8_t b = static_cast<uint8_t>(ch);
      if (!(b == ' ' || b == '+' || b == '-' || b == '/' || b == '\\' || Is_Digit(b) || Is_Letter(b))) ch = '.';
    }
  }
  return t;
}

bool TDICOM_Parser::Set_Number_Text() {
  const std::string vr = Shown_VR();
  if (!DICOM_Binary_Number_VR(vr) || undefined_length_ || length_ <= 0 || length_ > Handler_Read_Limit ||
      length_ > w_.Size() - value_start_)
    return false;
  const int64_t pos = w_.Position();
  std::string bytes(static_cast<size_t>(length_), '\0');
  w_.Seek(value_start_);
  const bool read = w_.Read(bytes.data(), length_) == length_;
  w_.Seek(pos);
  if (read) Set_Text(DICOM_Number_Text(vr, bytes, Little()));
  return read;
}

// The value text and the line; consumes what the handler left unread.
void TDICOM_Parser::Finish_Element() {
  // Binary numbers show every value they hold, whatever a handler read of them.
  if (c_.Verbose) Set_Number_Text();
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
        Refuse("Error: Dicom header exceeds file size.");
        Fail();
        return;
      }
    } else if (unread_ > Handler_Read_Limit) {
      // Passed over unread: its text is its length.
      if (c_.Verbose && !text_set_) value_text_ = std::to_string(unread_);
      Skip_Value();
    } else {
      std::string bytes;
      if (!Read_Value(bytes)) return;
      if (c_.Verbose && !text_set_) {
        value_text_ = Value_Text(bytes);
        text_set_ = true;
      }
    }
  } else if (c_.Verbose && length_ > 0 && !text_set_) {
    value_text_ = Shown_VR() == "SS" && length_ == 2 ? std::to_string(static_cast<int16_t>(last_number_))
                                                     : std::to_string(last_number_);
  }
  if (c_.Verbose)
    Append_Element_Line(c_, group_, element_, DICOM_Element_Name(group_, element_, value_start_), value_text_);
}

void TDICOM_Parser::End_Of_Parse() {
  const int64_t pos = w_.Position();
  // A skipped value that passed the end of the file, or pixel data beyond the record's reach.
  if (pos > w_.Size()) return;
  h_.Data_Offset = pos;
  if (syntax_order_seen_) h_.Little_Endian = c_.Syntax_Big_Endian ? 0 : 1;
  c_.Header_OK = true;
  if (swap_at_end_) {
    auto swap16 = [](int32_t& v) {
      const uint32_t lo = static_cast<uint32_t>(v) & 0xFFFF;
      v = static_cast<int32_t>(((lo & 0xFF) << 8) | (lo >> 8));
    };
    swap16(h_.Dimension_X);
    swap16(h_.Dimension_Y);
    // The defaults of Number of Frames and Samples per Pixel (1) were never read, so they stay.
    if (h_.Dimension_Z != 1) swap16(h_.Dimension_Z);
    if (h_.Samples_Per_Pixel != 1) swap16(h_.Samples_Per_Pixel);
    swap16(h_.Bits_Allocated);
    swap16(h_.Sample_Bits);
  }
  // Overlapping frames of a multi-frame file that gives no position a frame: the spacing is the
  // distance between their centres.
  if (h_.Dimension_Z > 1 && !per_frame_positions_ && spacing_between_ > 0.0 && spacing_between_ < thickness_)
    h_.Voxel_Size_Z = spacing_between_;
  // Without a pixel spacing, the Pixel Aspect Ratio (vertical \ horizontal size of a pixel) gives the rows
  // their height relative to the columns' width.
  const double ratio = aspect_ratio_[0] / aspect_ratio_[1];
  if (!pixel_spacing_given_ && aspect_ratio_[0] > 0.0 && aspect_ratio_[1] > 0.0 && std::isfinite(ratio) &&
      ratio > 0.0) {
    if (!(h_.Voxel_Size_X > 0.0)) h_.Voxel_Size_X = 1.0;
    h_.Voxel_Size_Y = h_.Voxel_Size_X * ratio;
  }
  Refuse_Layout();
  Settle_Palette();
  Settle_Modality_LUT();
  Note_Frame_Scales();
  // Only an image the file calls a mosaic is one: a smaller acquisition matrix alone says nothing.
  const bool mosaic = mosaic_said_ || h_.Mosaic_Slices > 1;
  if (mosaic && tile_edge_ >= 2 && h_.Dimension_X % tile_edge_ == 0 && h_.Dimension_Y % tile_edge_ == 0) {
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

void TDICOM_Parser::Refuse_Layout() {
  // Only samples that are decoded here are judged: lossy JPEG and RLE data are reported as not decoded.
  const bool decoded = !(h_.JPEG_Lossy || h_.RLE_Compressed);
  if (h_.Samples_Per_Pixel == 1 && h_.Bits_Allocated == 8 && h_.Signed_Pixels == 1)
    Refuse("DICOM image with signed 8-bit samples (Pixel Representation 1): this software reads 8-bit samples "
           "as unsigned values only.");
  else if (decoded && h_.Photometric == 4 && photometric_name_ != "YBR_FULL")
    Refuse("DICOM colour image of photometric interpretation " + Header_Quote(photometric_name_) +
           ": this software converts YBR_FULL colour to RGB, no other YBR form.");
}

bool TDICOM_Parser::Is_Sequence() const {
  // An element header without a VR (implicit-VR data, after an explicit meta group too) leaves it to the
  // name table.
  if (!file_vr_.empty()) return file_vr_ == "SQ";
  return DICOM_Element_VR(group_, element_, h_.Signed_Pixels != 0) == "SQ";
}

bool TDICOM_Parser::Enter_Defined(bool item) {
  if (undefined_length_ || length_ <= 0) return false;
  if (item ? open_.empty() || !open_.back().sequence : !Is_Sequence()) return false;
  if (length_ > w_.Size() - value_start_) {
    const uint32_t key = (uint32_t(group_) << 16) | element_;
    if (item)
      Refuse_Damaged(open_.back(), "has an item of " + std::to_string(length_) +
                                       " bytes that runs past the end of the file");
    else
      Refuse_Damaged({key, value_start_}, "of length " + std::to_string(length_) + " runs past the end of the file");
    Fail();
    return false;
  }
  entered_ = true;
  unread_ = 0;
  Set_Text(std::to_string(length_));
  return true;
}

void TDICOM_Parser::Close_Ended() {
  while (!open_.empty() && open_.back().end >= 0 && w_.Position() >= open_.back().end) {
    open_.pop_back();
    if (nested_ > 0) --nested_;
  }
}

void TDICOM_Parser::Track_Nesting(bool pixel_data_open) {
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  if (entered_) {
    entered_ = false;
    ++nested_;
    open_.push_back({key, value_start_, value_start_ + length_, key != Tag_Item});
    return;
  }
  if (group_ == Group_Items) {
    if (key == Tag_Item) {
      if (undefined_length_ && !pixel_data_open) {
        ++nested_;
        open_.push_back({key, value_start_});
      }
    } else if (key == Tag_Item_Delimiter || (key == Tag_Sequence_Delimiter && !pixel_data_open)) {
      // A sequence that ends while its item is open lacks the item's delimiter.
      if (key == Tag_Sequence_Delimiter && !open_.empty() && open_.back().key == Tag_Item) {
        Refuse_Unclosed("the delimiter of its item is missing");
        Fail();
        return;
      }
      if (nested_ > 0) --nested_;
      if (!open_.empty()) open_.pop_back();
    }
  } else if (undefined_length_ && !in_pixel_data_) {
    ++nested_;  // a sequence, or encapsulated data inside an item
    open_.push_back({key, value_start_, -1, Is_Sequence()});
  }
}

namespace {
std::string Tag_Text(uint16_t group, uint16_t element) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "(%04X,%04X)", group, element);
  return tag;
}
}  // namespace

std::string TDICOM_Parser::Sequence_Label(const TOpen& sequence) const {
  const uint16_t group = uint16_t(sequence.key >> 16), element = uint16_t(sequence.key & 0xFFFF);
  return "DICOM sequence " + DICOM_Element_Name(group, element, sequence.value_start) + " " + Tag_Text(group, element);
}

const TDICOM_Parser::TOpen* TDICOM_Parser::Innermost_Sequence() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (it->key != Tag_Item) return &*it;
  return nullptr;
}

void TDICOM_Parser::Refuse_Unclosed(const std::string& why) {
  if (const TOpen* sequence = Innermost_Sequence()) Refuse(Sequence_Label(*sequence) + " is not closed: " + why + ".");
}

void TDICOM_Parser::Refuse_Damaged(const TOpen& sequence, const std::string& what) {
  Refuse(Sequence_Label(sequence) + " " + what + ": the file is damaged.");
}

bool TDICOM_Parser::Overruns_Container() {
  if (open_.empty() || open_.back().end < 0) return false;
  const TOpen& inner = open_.back();
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  const std::string tag = Tag_Text(group_, element_);
  const int64_t value_end = value_start_ + (undefined_length_ ? 0 : length_);
  if (inner.sequence) {
    // A sequence of defined length holds items only, each ending inside it.
    if (group_ != Group_Items)
      Refuse_Damaged(inner, "of length " + std::to_string(inner.end - inner.value_start) +
                                " runs past its items into element " + tag);
    else if (value_end > inner.end)
      Refuse_Damaged(inner, "of length " + std::to_string(inner.end - inner.value_start) +
                                " ends inside one of its items");
    else
      return false;
  } else if (inner.key == Tag_Item && value_end > inner.end) {
    if (group_ != Group_Items && !undefined_length_ && Is_Sequence())
      Refuse_Damaged({key, value_start_}, "of length " + std::to_string(length_) + " runs past the end of its item");
    else if (const TOpen* sequence = Innermost_Sequence())
      Refuse_Damaged(*sequence, "has an item that ends inside element " + tag);
    else
      return false;
  } else {
    return false;
  }
  Fail();
  return true;
}

bool TDICOM_Parser::Idle_Element() {
  const uint32_t key = (uint32_t(group_) << 16) | element_;
  // Empty fragments of encapsulated pixel data are items of the data, not a run of nothing: each still
  // moves the walk on by its header.
  const bool empty_fragment = in_pixel_data_ && key == Tag_Item;
  if (length_ != 0 || undefined_length_ || key != idle_key_ || empty_fragment) {
    idle_key_ = key;
    idle_run_ = length_ == 0 && !undefined_length_ ? 1 : 0;
    return false;
  }
  return ++idle_run_ > Idle_Run_Limit;
}

void TDICOM_Parser::Run(int64_t start) {
  w_.Seek(start);
  for (;;) {
    if (!Read_Element_Header()) {
      // Failure: Header_OK stays false. A file that ends after its last whole element without pixel
      // data, and says what it is, is a DICOM object that holds no image.
      const bool described = start > 0 || syntax_element_seen_ || !sop_class_.empty() || !modality_.empty();
      if (element_start_ == w_.Size() && nested_ > 0) Refuse_Unclosed("the file ends inside it");
      if (element_start_ == w_.Size() && !pixel_data_seen_ && described) Refuse(No_Image_Text());
      return;
    }
    // A run of one tag with nothing in it (a file of zeros) is no header: the parse ends as damaged.
    if (Idle_Element()) return;
    if (Overruns_Container()) return;
    const bool pixel_data_open = in_pixel_data_;
    Handle();
    if (failed_) return;
    Finish_Element();
    if (failed_) return;
    Track_Nesting(pixel_data_open);
    if (failed_) return;
    Close_Ended();
    if (done_) {
      Find_Frames();
      if (!c_.Image_OK) {
        c_.Header_OK = true;
        return;
      }
      End_Of_Parse();
      if (c_.Header_OK && !(pixel_data_seen_ && rows_seen_ && columns_seen_)) {
        // The header ended without describing an image: nothing to show.
        Refuse(No_Image_Text());
      }
      return;
    }
  }
}

}  // namespace dicom_parse

void Parse_DICOM(TRead_Context& c, int64_t start) {
  dicom_parse::TDICOM_Parser parser(c);
  parser.Run(start);
}

}  // namespace qrn
