#pragma once
// Text header scanning shared by the readers whose header is text (Interfile, AFNI, VoxBo, Sun VFF,
// Philips PAR): the whole-file buffer, lines, key normalisation through a character set, and the
// tolerant number conversion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "readers/dicom_record.h"

namespace qrn {

// Characters that enter a key: "(", ")", "+", "-", "/", digits, "[", "]" and letters (Interfile, VoxBo,
// VFF, PAR); AFNI's set adds "=" and "_".
enum class TKey_Set { Standard, AFNI };

// A key and where its value starts in the line (0-based; the line's length when there is no value).
struct TText_Key {
  std::string Key;
  size_t Value_Start = 0;
};

class TText_Header {
 public:
  // Reads the file (at most Max_Bytes of it; < 0 for the whole file) into the buffer and closes it.
  // False when the file cannot be opened, or when the whole file is asked for and it is larger than
  // Text_Header_Limit (Too_Large() then says so: such a file is not a header). Fewer bytes than expected
  // report "Disk error: Unable to read full input file." (unless Silent) and the scan goes on with what
  // arrived.
  bool Load(const std::string& File_Name, int64_t Max_Bytes, bool Silent);
  bool Too_Large() const { return too_large_; }
  // Bytes taken from files by Load on this thread so far (for tests of the cost of a read).
  static int64_t Bytes_Loaded();
  // A buffer given directly (tests, readers that already hold the bytes).
  void Set_Buffer(std::string Bytes);

  const std::string& Buffer() const { return buffer_; }
  // Position counted from 1; only positions below the buffer size are scanned, so the buffer's last
  // byte never becomes part of a line.
  int64_t Position() const { return position_; }
  void Set_Position(int64_t Position) { position_ = Position; }
  bool At_End() const { return position_ >= Limit(); }
  // Scans only the bytes before the 1-based position Limit (a header that ends inside the file).
  void Set_Limit(int64_t Limit) { limit_ = Limit; }
  int64_t Limit() const;

  // The run of bytes from the position up to the next carriage return or line feed (exclusive); the
  // position moves one past that byte. A CR LF pair therefore yields an empty line after the text.
  std::string Next_Line();
  // The same as a view into the buffer (valid until the buffer is loaded or set again): a long line is
  // not copied.
  std::string_view Next_Line_View();

  // Moves the position one past the next carriage return or line feed.
  void Skip_Line();

  // Byte at the 1-based position p (0 outside the buffer).
  char At(int64_t p) const;

 private:
  std::string buffer_;
  int64_t position_ = 1;
  int64_t limit_ = -1;
  bool too_large_ = false;
};

// The largest text header read: a larger file is not a header.
constexpr int64_t Text_Header_Limit = int64_t(16) << 20;

// Loads a text header of the named format whole; false when it cannot be opened, and for a file past
// Text_Header_Limit also Image_OK cleared and the refusal (naming the file) kept in Tables.
bool Load_Text_Header(TText_Header& Text, std::string_view Format, const std::string& File_Name, bool Silent,
                      bool& Header_OK, bool& Image_OK, TReader_Tables& Tables);

// Characters a key keeps at most: every key a reader looks for is shorter, so a longer line (a comment of
// many megabytes) is never copied into its key.
constexpr size_t Key_Limit = 256;

// The line's characters from its start up to the first of Stop_Chars (exclusive) that belong to the key
// set, upper-cased, at most Key_Limit of them; the value starts one character after the stop character.
// With a Stop_Word the key also ends as soon as it reads that word.
TText_Key Normalise_Key(std::string_view Line, std::string_view Stop_Chars, TKey_Set Set,
                        std::string_view Stop_Word = {});

// True for the characters that a number may be collected from: "+", "-", ".", digits, "E", "e".
bool Is_Number_Char(char C);

// The tolerant number conversion: optional blanks, sign, digits with "." or "," as decimal separator,
// optional exponent; the longest prefix that forms a number ("3e" reads 3, "1.5e+" 1.5); 0 when none.
double Text_To_Real(std::string_view Text);
// The same, false (value 0) when no prefix forms a finite number.
bool Text_Real(std::string_view Text, double& v);

// The start state of a text header read: the record reset (the palettes of Tables dropped), Header_OK
// false, Image_OK true, the information text empty.
void Start_Text_Read(DICOMdata& Header, bool& Header_OK, bool& Image_OK, std::string& Info_Text,
                     TReader_Tables& Tables);

// Makes room in the information text for the header's lines (at most the header's bytes), so that the
// text of a long header is not copied as it grows.
void Reserve_Header_Lines(std::string& Info_Text, const TText_Header& Text);

// Appends a header line that is not empty to the information text, followed by a line end.
void Append_Header_Line(std::string& Info_Text, std::string_view Line);

// Nearest integer of a converted number, halves to even (never undefined behaviour).
int32_t Text_To_Int(std::string_view Text);

}  // namespace qrn
