/*
 * Bounds-checked helpers shared by the format readers: endian reads at file offsets that fail and
 * give zero instead of reading past the end, decoding and byte swapping of fields described by
 * field tables, setup at the start of a read, building of information text, strict number parsing,
 * file name and companion file handling, refusal messages for images the software cannot load, and
 * overflow-checked size arithmetic. The offset reads all go through one range check on the read
 * window before seeking. Failing reads and parses set their output to zero before returning false,
 * so a caller that ignores the flag still gets a defined value. Refusals put their sentence in
 * Tables.Refusal and clear Image_OK or Header_OK.
 */
#include "readers/reader_support.h"

#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "base/Text_Case_Unit.h"

namespace qrn {

// ---- Bounded endian reads -----------------------------------------------------------------------

namespace {

// Moves to offset when `width` bytes from it lie inside the file.
bool Seek_Fitting(TRead_Window& w, int64_t offset, int64_t width) {
  // The test is written as offset > Size - width rather than offset + width > Size so the sum
  // cannot overflow; with a 10-byte file and width 4, offsets 0 to 6 pass and 7 fails.
  if (offset < 0 || width < 0 || offset > w.Size() - width) return false;
  w.Seek(offset);
  return true;
}

}  // namespace

bool Read_U8_At(TRead_Window& w, int64_t offset, uint8_t& v) {
  // Zeroed first so a failed read leaves 0, which the Or_Zero wrappers rely on.
  v = 0;
  return Seek_Fitting(w, offset, 1) && w.Read_Byte(v);
}

bool Read_U16_At(TRead_Window& w, int64_t offset, bool little, uint16_t& v) {
  v = 0;
  return Seek_Fitting(w, offset, 2) && w.Read_U16(little, v);
}

bool Read_U32_At(TRead_Window& w, int64_t offset, bool little, uint32_t& v) {
  v = 0;
  return Seek_Fitting(w, offset, 4) && w.Read_U32(little, v);
}

bool Read_I16_At(TRead_Window& w, int64_t offset, bool little, int16_t& v) {
  uint16_t u = 0;
  // On failure u is still 0 (Read_U16_At zeroes it), so the cast gives 0 as well.
  const bool ok = Read_U16_At(w, offset, little, u);
  v = static_cast<int16_t>(u);
  return ok;
}

bool Read_I32_At(TRead_Window& w, int64_t offset, bool little, int32_t& v) {
  uint32_t u = 0;
  const bool ok = Read_U32_At(w, offset, little, u);
  v = static_cast<int32_t>(u);
  return ok;
}

bool Read_F32_At(TRead_Window& w, int64_t offset, bool little, float& v) {
  uint32_t u = 0;
  const bool ok = Read_U32_At(w, offset, little, u);
  // The four bytes are taken as the bit pattern of a single-precision float; a failed read gives
  // all-zero bits, which is 0.0f.
  v = std::bit_cast<float>(u);
  return ok;
}

bool Read_F64_At(TRead_Window& w, int64_t offset, bool little, double& v) {
  v = 0.0;
  return Seek_Fitting(w, offset, 8) && w.Read_F64(little, v);
}

namespace {

// The value a bounded read gives; 0 when it fails.
template <typename T>
T Or_Zero(bool (*read)(TRead_Window&, int64_t, bool, T&), TRead_Window& w, int64_t offset, bool little) {
  T v{};
  // The success flag is dropped: callers of these wrappers cannot tell a stored zero from a read
  // that failed.
  read(w, offset, little, v);
  return v;
}

}  // namespace

uint16_t U16_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_U16_At, w, offset, little); }
uint32_t U32_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_U32_At, w, offset, little); }
int16_t I16_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_I16_At, w, offset, little); }
int32_t I32_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_I32_At, w, offset, little); }
float F32_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_F32_At, w, offset, little); }
double F64_At(TRead_Window& w, int64_t offset, bool little) { return Or_Zero(Read_F64_At, w, offset, little); }

bool Read_Bytes_At(TRead_Window& w, int64_t offset, void* dest, int64_t n) {
  // True only when all n bytes were read; a negative n is already refused by Seek_Fitting.
  return Seek_Fitting(w, offset, n) && w.Read(dest, n) == n;
}

bool Bytes_At(TRead_Window& w, int64_t offset, std::string_view text) {
  char buf[64];
  const int64_t n = static_cast<int64_t>(text.size());
  // Only texts of up to 64 bytes can be compared; a longer one never matches.
  if (n > static_cast<int64_t>(sizeof buf)) return false;
  if (!Read_Bytes_At(w, offset, buf, n)) return false;
  return std::memcmp(buf, text.data(), text.size()) == 0;
}

std::string Text_At(TRead_Window& w, int64_t offset, int max_len) {
  std::string s;
  if (offset < 0) return s;
  // Only negative offsets are refused; past the end the first Read_Byte fails and the result is
  // empty.
  w.Seek(offset);
  uint8_t b = 0;
  while (static_cast<int>(s.size()) < max_len && w.Read_Byte(b) && b != 0) s.push_back(static_cast<char>(b));
  return s;
}

std::string Raw_Text_At(TRead_Window& w, int64_t offset, int64_t n) {
  if (offset < 0 || n <= 0 || offset >= w.Size()) return std::string();
  // The length is clipped to what remains after offset: a 100-byte file, offset 90 and n 20 gives
  // at most 10 bytes.
  std::string s(static_cast<size_t>(std::min(n, w.Size() - offset)), '\0');
  w.Seek(offset);
  // Trimmed again to the count Read actually returned, so a short read leaves no trailing zero
  // bytes.
  s.resize(static_cast<size_t>(w.Read(s.data(), static_cast<int64_t>(s.size()))));
  return s;
}

double Read_Text_Number(TRead_Window& w) {
  std::string collected;
  uint8_t b = 0;
  // The 64 limit counts collected characters, not bytes read; other bytes are dropped without
  // ending the number, so "12 34/" collects "1234". Reading stops at a zero byte, a slash or the
  // end of the file.
  while (collected.size() < 64 && w.Read_Byte(b)) {
    if (b == 0 || b == '/') break;
    if (b == '+' || b == '-' || b == '.' || b == 'E' || b == 'e' || (b >= '0' && b <= '9'))
      collected.push_back(static_cast<char>(b));
  }
  double v = 0;
  // Text that does not parse gives 0, indistinguishable from a stored zero.
  if (!Try_Str_To_Real(collected, v)) v = 0;
  return v;
}

bool Digits_Number_At(TRead_Window& w, int64_t offset, double& v) {
  std::string s;
  if (offset < 0) return false;
  w.Seek(offset);
  uint8_t b = 0;
  // Exactly up to 12 bytes are read whatever they hold; only digits and points are kept, so signs
  // and exponents are lost.
  for (int i = 0; i < 12 && w.Read_Byte(b); ++i)
    if (b == '.' || (b >= '0' && b <= '9')) s.push_back(static_cast<char>(b));
  if (s.empty()) return false;
  // Even when the kept text does not parse, the result is true with v set to 0; false only means
  // no digit or point was seen.
  if (!Try_Str_To_Real(s, v)) v = 0;
  return true;
}

uint16_t Get_U16(const uint8_t* p, bool little) {
  // With bytes 12 34 (hex), little endian gives 0x3412 and big endian 0x1234.
  return little ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : static_cast<uint16_t>(p[1] | (p[0] << 8));
}

uint32_t Get_U32(const uint8_t* p, bool little) {
  uint32_t v = 0;
  // Byte i (little endian) or byte 3 - i (big endian) lands at bit 8 * i.
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[little ? i : 3 - i]) << (8 * i);
  return v;
}

uint64_t Get_U64(const uint8_t* p, bool little) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[little ? i : 7 - i]) << (8 * i);
  return v;
}

// ---- Field tables -------------------------------------------------------------------------------

int Field_Width(TField_Type Type) {
  // Text and the one-byte integer types fall to the default width of 1 byte an element.
  switch (Type) {
    case TField_Type::I16:
    case TField_Type::U16: return 2;
    case TField_Type::I32:
    case TField_Type::U32:
    case TField_Type::F32: return 4;
    case TField_Type::F64: return 8;
    default: return 1;
  }
}

namespace {

// Whole field inside a block of `size` bytes.
bool Field_Fits(const TField& f, size_t size) {
  // Computed in 64 bits so a large count times the width cannot overflow int.
  const int64_t end = int64_t(f.Offset) + int64_t(f.Count) * Field_Width(f.Type);
  return f.Offset >= 0 && f.Count >= 0 && end <= static_cast<int64_t>(size);
}

double Decode(const uint8_t* p, TField_Type type, bool little) {
  // Text and any other type decode to 0.
  switch (type) {
    case TField_Type::I8: return static_cast<int8_t>(p[0]);
    case TField_Type::U8: return p[0];
    case TField_Type::I16: return static_cast<int16_t>(Get_U16(p, little));
    case TField_Type::U16: return Get_U16(p, little);
    case TField_Type::I32: return static_cast<int32_t>(Get_U32(p, little));
    case TField_Type::U32: return Get_U32(p, little);
    case TField_Type::F32: return std::bit_cast<float>(Get_U32(p, little));
    case TField_Type::F64: return std::bit_cast<double>(Get_U64(p, little));
    default: return 0;
  }
}

}  // namespace

void Swap_Fields(std::span<uint8_t> Block, std::span<const TField> Fields) {
  for (const TField& f : Fields) {
    const int width = Field_Width(f.Type);
    // One-byte fields need no swap, and a field that does not lie wholly inside the block is
    // skipped without notice.
    if (width < 2 || !Field_Fits(f, Block.size())) continue;
    for (int32_t k = 0; k < f.Count; ++k) {
      uint8_t* p = Block.data() + f.Offset + int64_t(k) * width;
      // Each element's bytes are reversed in place, so swapping the same block twice restores it.
      for (int i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
    }
  }
}

bool Field_Value(std::span<const uint8_t> Block, const TField& Field, bool little, int index, double& v) {
  v = 0;
  // Text fields and indexes outside 0..Count-1 fail with v at 0.
  if (Field.Type == TField_Type::Text || index < 0 || index >= Field.Count) return false;
  const int width = Field_Width(Field.Type);
  const int64_t at = int64_t(Field.Offset) + int64_t(index) * width;
  // Only the asked element has to lie inside the block, so early elements of a field that runs
  // past the block's end still read.
  if (Field.Offset < 0 || at + width > static_cast<int64_t>(Block.size())) return false;
  v = Decode(Block.data() + at, Field.Type, little);
  return true;
}

int64_t Field_Int(std::span<const uint8_t> Block, const TField& Field, bool little, int index) {
  double v = 0;
  Field_Value(Block, Field, little, index, v);
  // Truncated toward zero; a failed read gives 0.
  return Trunc_To_Int64(v);
}

double Field_Real(std::span<const uint8_t> Block, const TField& Field, bool little, int index) {
  double v = 0;
  Field_Value(Block, Field, little, index, v);
  return v;
}

std::string Field_Text(std::span<const uint8_t> Block, const TField& Field) {
  std::string s;
  // Unlike Field_Value, the whole text field must fit; the text then ends at its first zero byte.
  if (Field.Type != TField_Type::Text || !Field_Fits(Field, Block.size())) return s;
  for (int32_t i = 0; i < Field.Count; ++i) {
    const uint8_t b = Block[static_cast<size_t>(Field.Offset + i)];
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

bool Read_Field(TRead_Window& w, int64_t Base, const TField& Field, bool little, int index, double& v) {
  v = 0;
  if (Field.Type == TField_Type::Text || index < 0 || index >= Field.Count || Field.Offset < 0) return false;
  const int width = Field_Width(Field.Type);
  uint8_t bytes[8];
  // The element is read from the window at Base plus the field's offset; Read_Bytes_At refuses a
  // negative or out-of-file position.
  if (!Read_Bytes_At(w, Base + Field.Offset + int64_t(index) * width, bytes, width)) return false;
  v = Decode(bytes, Field.Type, little);
  return true;
}

const TField* Find_Field(std::span<const TField> Fields, std::string_view Name) {
  // The first field with the exact name wins; nullptr when none has it.
  for (const TField& f : Fields)
    if (Name == f.Name) return &f;
  return nullptr;
}

// ---- The start of a read ------------------------------------------------------------------------

bool Open_Reader_File(TRead_Window& w, const std::string& File_Name, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                      TReader_Tables& Tables) {
  Image_OK = true;
  Header_OK = false;
  // Header is cleared only after the file opened, so on failure it keeps its earlier contents
  // while Image_OK becomes false.
  if (!File_Exists(File_Name) || !w.Open(File_Name)) {
    Image_OK = false;
    return false;
  }
  Clear_DICOM_Data(Header, Tables);
  return true;
}

// ---- Information lines --------------------------------------------------------------------------

TInfo_Lines& TInfo_Lines::Add(std::string_view label, std::string_view value) {
  // The line end goes before every line but the first; after Add_Ended the text already ends in
  // one, so a following Add yields an empty line.
  if (!text_.empty()) text_ += Info_Line_End;
  text_ += label;
  text_ += value;
  return *this;
}

TInfo_Lines& TInfo_Lines::Add_Ended(std::string_view label, std::string_view value) {
  text_ += label;
  text_ += value;
  text_ += Info_Line_End;
  return *this;
}

void Put_Stack_Summary(std::string& Info_Text, std::string_view Title, const DICOMdata& h) {
  // The summary replaces any earlier text rather than appending to it.
  Info_Text.clear();
  TInfo_Lines(Info_Text)
      .Add(Title)
      .Add("XYZ dim:", Slash_Ints(h.Dimension_X, h.Dimension_Y, h.Dimension_Z))
      .Add("XYZ size [mm or micron]:", Slash_Fixed(h.Voxel_Size_X, h.Voxel_Size_Y, h.Voxel_Size_Z, 2))
      .Add("Bits per sample/Samples per pixel: ", Format_Int(h.Bits_Allocated) + "/" + Format_Int(h.Samples_Per_Pixel))
      .Add("Data offset:", Format_Int(h.Data_Offset));
}

std::string Slash_Ints(int64_t a, int64_t b, int64_t c) {
  return Format_Int(a) + "/" + Format_Int(b) + "/" + Format_Int(c);
}

std::string Slash_Fixed(double a, double b, double c, int decimals) {
  return Format_Fixed(a, decimals) + "/" + Format_Fixed(b, decimals) + "/" + Format_Fixed(c, decimals);
}

// ---- Numbers ------------------------------------------------------------------------------------

namespace {

// Skips blanks and an optional "+" (from_chars takes neither); the index of the number's first character.
size_t Number_Start(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // A plus is skipped only when a character follows it that is not a minus: "+-1" keeps its plus
  // and from_chars then refuses it.
  if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-') ++i;
  return i;
}

}  // namespace

bool Parse_Real_Prefix(std::string_view text, double& v, size_t* used) {
  v = 0;
  if (used) *used = 0;
  const size_t i = Number_Start(text);
  // Only decimal digits, a point, a sign and an exponent: no "inf", "nan" or hexadecimal forms.
  if (i >= text.size()) return false;
  const char first = text[i];
  if (!(first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;
  // A lone minus, or a minus followed by anything but a digit or point, is refused.
  if (first == '-' && (i + 1 >= text.size() || !(text[i + 1] == '.' || (text[i + 1] >= '0' && text[i + 1] <= '9'))))
    return false;
  double parsed = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), parsed, std::chars_format::general);
  // A value out of double range makes from_chars report an error, so it is refused rather than
  // clipped.
  if (r.ec != std::errc() || !std::isfinite(parsed)) return false;
  v = parsed;
  // The count runs from the start of text, skipped blanks and plus included.
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return true;
}

bool Parse_Int_Prefix(std::string_view text, int64_t& v, size_t* used) {
  v = 0;
  if (used) *used = 0;
  const size_t i = Number_Start(text);
  int64_t parsed = 0;
  // Base 10 only; no check on the first character, so a leading minus is taken and an out-of-range
  // value fails with v at 0.
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), parsed);
  if (r.ec != std::errc()) return false;
  v = parsed;
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return true;
}

std::string Upper(std::string s) { return Ascii_Upper(std::move(s)); }

// ---- File names ---------------------------------------------------------------------------------

namespace {

size_t Name_Start(const std::string& Name) {
  // Only '/' separates folders.
  const size_t slash = Name.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string Extract_File_Ext(const std::string& Name) {
  const size_t dot = Name.find_last_of('.');
  // A dot in a folder part is no extension: "a.b/c" has none, so Change_File_Ext gives "a.b/c.rec"
  // for ".rec", while "scan.par" gives "scan.rec".
  if (dot == std::string::npos || dot < Name_Start(Name)) return std::string();
  return Name.substr(dot);
}

std::string Change_File_Ext(const std::string& Name, const std::string& Ext) {
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos || dot < Name_Start(Name)) return Name + Ext;
  return Name.substr(0, dot) + Ext;
}

namespace {

// Per-thread count of Find_Companion_File calls, read by Companion_Lookups.
thread_local int64_t g_companion_lookups = 0;

}  // namespace

int64_t Companion_Lookups() { return g_companion_lookups; }

bool Find_Companion_File(const std::string& Name, std::string& Found) {
  // Counted on every call, including those whose exact name exists.
  ++g_companion_lookups;
  if (File_Exists(Name)) {
    Found = Name;
    return true;
  }
  const size_t start = Name_Start(Name);
  // No entry of a folder has a longer name than NAME_MAX bytes: such a name is not looked for.
  const size_t base_length = Name.size() - start;
  // A name ending in '/' has an empty base and is not looked for.
  if (base_length == 0 || base_length > NAME_MAX) return false;
  // The folder part keeps its trailing slash, so the folder and an entry name join by plain
  // concatenation.
  const std::string folder = start == 0 ? std::string(".") : Name.substr(0, start);
  const char* const base = Name.c_str() + start;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // Several names may differ only in letter case: take the smallest, so the choice does not depend on
  // the order in which the folder lists them.
  // A name whose symbolic links run in a loop counts as a file: opening it reports the loop.
  std::string best, best_other;
  while (const dirent* e = ::readdir(dir)) {
    // Entries match the base name without regard to letter case.
    if (::strcasecmp(e->d_name, base) != 0) continue;
    const std::string candidate = Name.substr(0, start) + e->d_name;
    struct stat st {};
    const bool file = File_Exists(candidate) || (::stat(candidate.c_str(), &st) != 0 && errno == ELOOP);
    // Matches that are files and matches that are not are ranked separately, each keeping its
    // smallest name.
    std::string& kept = file ? best : best_other;
    if (kept.empty() || candidate < kept) kept = candidate;
  }
  ::closedir(dir);
  // A match that is not a file is taken only when no file matched.
  if (best.empty()) best = best_other;
  if (best.empty()) return false;
  Found = best;
  return true;
}

// ---- Sample checks and precision-limited text -----------------------------------------------------

void Refuse_File(TReader_Tables& Tables, bool& Header_OK, std::string Sentence) {
  // Only Header_OK is cleared; callers that also refuse the image clear Image_OK themselves.
  Header_OK = false;
  Tables.Refusal = std::move(Sentence);
}

std::string Header_Quote(std::string_view Text) { return Printable_Text(Text, Header_Quote_Chars, false); }

bool Refuse_Wide_Samples(std::string_view Format, int32_t Bits, bool Is_Float, bool& Image_OK, TReader_Tables& Tables) {
  // Integer samples of at most 16 bits pass; floating point samples are refused at any width.
  if (!Is_Float && Bits <= 16) return false;
  Image_OK = false;
  Tables.Refusal = std::string(Format) + " image with " + Format_Int(Bits) + "-bit " +
                   (Is_Float ? "floating point" : "integer") +
                   " samples: this software reads 8- and 16-bit integer samples only.";
  return true;
}

bool Refuse_Sample_Layout(std::string_view Format, const DICOMdata& h, bool Header_OK, bool& Image_OK,
                          TReader_Tables& Tables) {
  // Nothing is checked or refused once the header or image has already failed.
  if (!Header_OK || !Image_OK) return false;
  const int32_t bits = h.Bits_Allocated, samples = h.Samples_Per_Pixel;
  std::string reason;
  // The checks run in order and the first that applies gives the sentence: 3 samples of 16 bits
  // pass the count and width checks and are refused as a colour image.
  if (samples != 1 && samples != 3 && samples != 4)
    reason = " image with " + Format_Int(samples) +
             " samples per pixel: this software reads grey images of 1 sample and colour images of 3 or 4 samples "
             "per pixel only.";
  else if (h.Float_Data || bits > 16)
    return Refuse_Wide_Samples(Format, bits, h.Float_Data != 0, Image_OK, Tables);
  else if (bits != 8 && bits != 12 && bits != 16)
    reason = " image with " + Format_Int(bits) + "-bit samples: this software reads 8-, 12- and 16-bit samples only.";
  else if (samples > 1 && bits != 8)
    reason = " colour image with " + Format_Int(bits) +
             "-bit samples: this software reads colour images with 8-bit samples only.";
  else if (bits == 8 && h.Signed_Pixels == 1)  // the study reads bytes as 0..255
    reason = " image with signed 8-bit samples: this software reads 8-bit samples as unsigned values only.";
  else
    return false;
  Image_OK = false;
  Tables.Refusal = std::string(Format) + reason;
  return true;
}

bool Refuse_Scale_Value(std::string_view Format, std::string_view Scale, double Value, bool& Image_OK,
                        TReader_Tables& Tables) {
  // NaN fails this comparison too, hence the separate "nan" text below.
  if (std::fabs(Value) <= double(std::numeric_limits<float>::max())) return false;
  Image_OK = false;
  Tables.Refusal = std::string(Format) + " " + std::string(Scale) + " is " +
                   (std::isnan(Value) ? std::string("nan") : Format_General(Value, 6)) +
                   ": not a scale this software can apply.";
  return true;
}

bool Refuse_Declared_Size(std::string_view Format, const DICOMdata& h, bool& Header_OK, bool& Image_OK,
                          TReader_Tables& Tables) {
  // Any zero or negative dimension, sample count or bit count makes the image empty.
  const bool empty =
      h.Dimension_X < 1 || h.Dimension_Y < 1 || h.Dimension_Z < 1 || h.Samples_Per_Pixel < 1 || h.Bits_Allocated < 1;
  int64_t bits = 0;
  // The product is the image size in bits; when it overflows 64 bits the image is called too
  // large.
  if (!empty &&
      Checked_Product({h.Dimension_X, h.Dimension_Y, h.Dimension_Z, h.Samples_Per_Pixel, h.Bits_Allocated}, bits))
    return false;
  Image_OK = false;
  // Refuse_File also clears Header_OK, so the file is refused as a whole.
  Refuse_File(Tables, Header_OK,
              std::string(Format) + " header declares " + (empty ? "an empty" : "a too large") + " image of " +
                  Format_Int(h.Dimension_X) + " x " + Format_Int(h.Dimension_Y) + " x " + Format_Int(h.Dimension_Z) +
                  " pixels of " + Format_Int(h.Bits_Allocated) + " bits x " + Format_Int(h.Samples_Per_Pixel) +
                  (empty ? " samples: the file holds no image." : " samples: its size cannot be computed."));
  return true;
}

std::string Format_Fixed_Precision(double v, int precision, int decimals) {
  double cut = v;
  // The value is cut to the text Format_General gives at `precision` and parsed back; when that
  // text does not parse, or v is not finite, v is used unchanged.
  if (std::isfinite(v) && !Parse_Real_Prefix(Format_General(v, precision), cut)) cut = v;
  return Format_Fixed(cut, decimals);
}

// ---- Checked sizes ----------------------------------------------------------------------------------

bool Checked_Mul(int64_t a, int64_t b, int64_t& out) {
  // Negative operands are refused like overflow, and out is 0 whenever the result is false.
  if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &out)) {
    out = 0;
    return false;
  }
  return true;
}

bool Checked_Add(int64_t a, int64_t b, int64_t& out) {
  if (a < 0 || b < 0 || __builtin_add_overflow(a, b, &out)) {
    out = 0;
    return false;
  }
  return true;
}

bool Checked_Product(std::initializer_list<int64_t> factors, int64_t& out) {
  int64_t p = 1;
  // An empty list gives 1; {3, 4, 2} gives 24, and any negative factor or overflow stops with 0
  // and false.
  for (int64_t f : factors)
    if (!Checked_Mul(p, f, p)) {
      out = 0;
      return false;
    }
  out = p;
  return true;
}

}  // namespace qrn
