/*
 * Loads a file, or bytes handed over directly, into one buffer and scans it as lines, using a
 * 1-based position and an optional limit; it also turns lines into upper-cased keys and reads
 * tolerant numbers for the text-header readers. Load and Set_Buffer reset the position and the
 * limit, so a caller loads first, may then set a limit, and calls Next_Line_View or Skip_Line
 * until At_End. Views that Next_Line_View returns point into buffer_ and stop being valid at the
 * next Load or Set_Buffer. A thread-local counter adds up the bytes that Load takes from files.
 */
#include "readers/text_header.h"

#include <cstdio>
#include <cstring>

#include "base/Numeric_Unit.h"
#include "readers/dicom.h"
#include "readers/reader_support.h"

namespace qrn {

namespace {

// Kept per thread, so reads running on other threads never add to this thread's count; only Load
// adds to it.
thread_local int64_t g_bytes_loaded = 0;

}  // namespace

int64_t TText_Header::Bytes_Loaded() { return g_bytes_loaded; }

bool TText_Header::Load(const std::string& File_Name, int64_t Max_Bytes, bool Silent) {
  buffer_.clear();
  position_ = 1;
  limit_ = -1;
  too_large_ = false;
  TRead_Window w;
  if (!w.Open(File_Name)) return false;
  int64_t want = w.Size();
  // Only a whole-file request (Max_Bytes < 0) is refused for its size; a capped request is cut to
  // Max_Bytes instead.
  if (Max_Bytes < 0 && want > Text_Header_Limit) {
    too_large_ = true;
    return false;
  }
  if (Max_Bytes >= 0 && want > Max_Bytes) want = Max_Bytes;
  buffer_.resize(static_cast<size_t>(want));
  w.Seek(0);
  // An empty file skips Read; a negative result from Read counts as zero bytes in the total.
  const int64_t got = want > 0 ? w.Read(buffer_.data(), want) : 0;
  g_bytes_loaded += got > 0 ? got : 0;
  w.Close();
  // A short read keeps the bytes that did arrive and still returns true.
  if (got < want) {
    buffer_.resize(static_cast<size_t>(got < 0 ? 0 : got));
    Show_Reader_Message("Disk error: Unable to read full input file.", Silent);
  }
  return true;
}

bool Load_Text_Header(TText_Header& Text, std::string_view Format, const std::string& File_Name, bool Silent,
                      bool& Header_OK, bool& Image_OK, TReader_Tables& Tables) {
  // A failed open returns false and leaves Header_OK, Image_OK and Tables alone; only the
  // too-large case records a refusal.
  if (Text.Load(File_Name, -1, Silent)) return true;
  if (Text.Too_Large()) {
    Image_OK = false;
    // Text_Header_Limit >> 20 gives the limit in mebibytes: 16 for 16 << 20.
    Refuse_File(Tables, Header_OK,
                std::string(Format) + " header \"" + File_Name + "\" is larger than " +
                    Format_Int(Text_Header_Limit >> 20) + " MB: it is not a header.");
  }
  return false;
}

void TText_Header::Set_Buffer(std::string Bytes) {
  buffer_ = std::move(Bytes);
  position_ = 1;
  limit_ = -1;
}

int64_t TText_Header::Limit() const {
  const int64_t size = static_cast<int64_t>(buffer_.size());
  // A negative or too large limit falls back to the buffer size: with 100 bytes, limit 10 gives 10
  // and limit 500 gives 100.
  return limit_ >= 0 && limit_ < size ? limit_ : size;
}

char TText_Header::At(int64_t p) const {
  return p >= 1 && p <= static_cast<int64_t>(buffer_.size()) ? buffer_[static_cast<size_t>(p - 1)] : '\0';
}

std::string_view TText_Header::Next_Line_View() {
  const int64_t limit = Limit();
  const int64_t start = position_;
  // The loop stops at the limit itself, so that byte is never part of a line: for buffer "AB" at
  // position 1 the line is "A" and the position becomes 3.
  while (position_ < limit && buffer_[static_cast<size_t>(position_ - 1)] != '\r' &&
         buffer_[static_cast<size_t>(position_ - 1)] != '\n')
    ++position_;
  std::string_view line;
  if (start < position_)
    line = std::string_view(buffer_).substr(static_cast<size_t>(start - 1), static_cast<size_t>(position_ - start));
  // Steps over the terminator, or past the limit, so the LF of a CR LF pair comes back as the next
  // line, which is empty.
  ++position_;
  return line;
}

std::string TText_Header::Next_Line() { return std::string(Next_Line_View()); }

void TText_Header::Skip_Line() {
  const int64_t size = static_cast<int64_t>(buffer_.size());
  // Unlike Next_Line_View this uses the buffer size, not Limit, so it can move past a set limit.
  while (position_ <= size && buffer_[static_cast<size_t>(position_ - 1)] != '\r' &&
         buffer_[static_cast<size_t>(position_ - 1)] != '\n')
    ++position_;
  ++position_;
}

namespace {

bool In_Key_Set(char c, TKey_Set set) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's terminating NUL, hence the separate check for '\0'.
  if (std::strchr("()+-/[]", c) && c != '\0') return true;
  return set == TKey_Set::AFNI && (c == '=' || c == '_');
}

}  // namespace

TText_Key Normalise_Key(std::string_view Line, std::string_view Stop_Chars, TKey_Set Set, std::string_view Stop_Word) {
  TText_Key k;
  size_t i = 0;
  for (; i < Line.size(); ++i) {
    const char c = Line[i];
    if (Stop_Chars.find(c) != std::string_view::npos) break;
    // Characters outside the set are dropped while the scan goes on, so "Vox Dims" gives
    // "VOXDIMS"; past Key_Limit characters are still scanned for a stop character but not kept.
    if (In_Key_Set(c, Set) && k.Key.size() < Key_Limit) k.Key.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    // Checked after every character, kept or not, so the key ends as soon as the last letter of
    // the stop word arrives.
    if (!Stop_Word.empty() && k.Key == Stop_Word) break;
  }
  // One past the stop character or the stop word's last letter ("ncaa x" gives 4); with neither, i
  // equals the size and so does Value_Start.
  k.Value_Start = i < Line.size() ? i + 1 : Line.size();
  return k;
}

bool Is_Number_Char(char C) {
  return (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == 'E' || C == 'e';
}

bool Text_Real(std::string_view Text, double& v) {
  // "," is a decimal separator as "." is; only the first one can belong to a number.
  const size_t comma = Text.find(',');
  // The comma counts as a decimal separator only when no '.' comes before it: "1,5" reads 1.5,
  // while "1.5,2" is parsed unchanged.
  if (comma == std::string_view::npos || Text.find('.') < comma) return Parse_Real_Prefix(Text, v);
  std::string text(Text);
  text[comma] = '.';
  return Parse_Real_Prefix(text, v);
}

double Text_To_Real(std::string_view Text) {
  double v = 0;
  return Text_Real(Text, v) ? v : 0;
}

void Start_Text_Read(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                     TReader_Tables& Tables) {
  Clear_DICOM_Data(Header, Tables);
  Header_OK = false;
  Image_OK = true;
  Info_Text.clear();
}

void Reserve_Header_Lines(std::string& Info_Text, const TText_Header& Text) {
  // Reserves up to Limit, so a limit that has already been set shrinks the reservation.
  Info_Text.reserve(Info_Text.size() + static_cast<size_t>(Text.Limit()));
}

void Append_Header_Line(std::string& Info_Text, std::string_view Line) {
  // Empty lines, such as the one after a CR LF pair, are not added.
  if (Line.empty()) return;
  Info_Text += Line;
  Info_Text += Info_Line_End;
}

int32_t Text_To_Int(std::string_view Text) { return Round_To_Int32(Text_To_Real(Text)); }

}  // namespace qrn
