#pragma once
// Reader support: what every format reader shares. Bounded endian reads from a TRead_Window, header
// layouts as field tables (one table serves byte swapping and reading), the information-line builder,
// locale-free number parsing and formatting, and the file-name helpers.
//
// How a reader uses it:
//
//   TRead_Window w;
//   if (!w.Open(File_Name)) return;                          // 64-bit size, reads checked against it
//   uint32_t n = 0;
//   if (!Read_U32_At(w, 4100, /*little=*/false, n)) ...       // false: the value lies outside the file
//   const double fov = F64_At(w, 4992, false);                 // 0 when outside the file
//   if (Bytes_At(w, 0, "MATRIX")) ...; std::string s = Text_At(w, 182, 32);
//
//   // A fixed header layout, written once:
//   constexpr TField Hdr_Size{"sizeof_hdr", 0, TField_Type::I32};
//   constexpr TField Hdr_Dim{"dim", 40, TField_Type::I16, 8};
//   constexpr TField Hdr_Layout[] = {Hdr_Size, Hdr_Dim};
//   uint8_t block[348];                                        // read with w.Read(...)
//   if (big_endian) Swap_Fields(block, Hdr_Layout);            // now in little-endian order
//   const int64_t x = Field_Int(block, Hdr_Dim, true, 1);      // dim[1]; 0 outside the block
//   double v; Read_Field(w, base, Hdr_Dim, little, 1, v);      // or straight from the file
//
//   TInfo_Lines info(Info_Text);                               // lines separated by a carriage return
//   info.Add("ECAT 7 format").Add("Planes: ", Format_Int(planes));
//   info.Add("XYZ dim:", Slash_Ints(x, y, z)).Add("XYZ mm:", Slash_Fixed(sx, sy, sz, 2));
//   info.Add_Ended("Patient Name: ", name);                    // the "followed by a carriage return" form
//
//   double d; if (Parse_Real_Prefix("1.5e", d)) ...            // 1.5: the longest valid prefix
//
// Numbers never go through the locale: std::from_chars / std::to_chars only.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/Numeric_Unit.h"
#include "readers/dicom_read_window.h"
#include "readers/dicom_record.h"
#include "readers/regular_file.h"

namespace qrn {

// ---- Bounded endian reads -----------------------------------------------------------------------
// Each reads the value at a 64-bit offset in the given byte order. The read fails (false, value 0,
// position unchanged) when the offset is negative or the value does not end inside the file; after a
// read that succeeds the window stands just past the value.

bool Read_U8_At(TRead_Window& w, int64_t offset, uint8_t& v);
bool Read_U16_At(TRead_Window& w, int64_t offset, bool little, uint16_t& v);
bool Read_U32_At(TRead_Window& w, int64_t offset, bool little, uint32_t& v);
bool Read_I16_At(TRead_Window& w, int64_t offset, bool little, int16_t& v);
bool Read_I32_At(TRead_Window& w, int64_t offset, bool little, int32_t& v);
bool Read_F32_At(TRead_Window& w, int64_t offset, bool little, float& v);
bool Read_F64_At(TRead_Window& w, int64_t offset, bool little, double& v);

// The same, giving 0 for a value outside the file.
uint16_t U16_At(TRead_Window& w, int64_t offset, bool little);
uint32_t U32_At(TRead_Window& w, int64_t offset, bool little);
int16_t I16_At(TRead_Window& w, int64_t offset, bool little);
int32_t I32_At(TRead_Window& w, int64_t offset, bool little);
float F32_At(TRead_Window& w, int64_t offset, bool little);
double F64_At(TRead_Window& w, int64_t offset, bool little);

// Reads exactly n bytes at offset into dest; false when they do not all lie inside the file.
bool Read_Bytes_At(TRead_Window& w, int64_t offset, void* dest, int64_t n);

// True when the bytes at offset equal text (false when they pass the end of the file).
bool Bytes_At(TRead_Window& w, int64_t offset, std::string_view text);

// The bytes at offset up to the first NUL, at most max_len of them (fewer at the end of the file).
std::string Text_At(TRead_Window& w, int64_t offset, int max_len);

// The n bytes at offset as they stand, zero bytes included; only those that lie inside the file.
std::string Raw_Text_At(TRead_Window& w, int64_t offset, int64_t n);

// A decimal number written as text from the current position: the number characters of the bytes up to
// a NUL or "/" (read and consumed) or until 64 characters are collected; 0 when they form no number.
double Read_Text_Number(TRead_Window& w);

// The "." and digits among the 12 bytes at offset, as a number; false when there are none.
bool Digits_Number_At(TRead_Window& w, int64_t offset, double& v);

// Byte order of values in memory.
uint16_t Get_U16(const uint8_t* p, bool little);
uint32_t Get_U32(const uint8_t* p, bool little);
uint64_t Get_U64(const uint8_t* p, bool little);

// ---- Checked sizes ----------------------------------------------------------------------------------
// Every size, count and offset a header declares is combined through these: a negative factor or a
// result past int64 gives false (and 0), so a crafted header is refused instead of wrapping.

bool Checked_Mul(int64_t a, int64_t b, int64_t& out);
bool Checked_Add(int64_t a, int64_t b, int64_t& out);
// The product of non-negative factors (1 for none).
bool Checked_Product(std::initializer_list<int64_t> factors, int64_t& out);

// ---- The start of a read ------------------------------------------------------------------------

// What every fixed-header reader does first: Image_OK set and Header_OK clear; a file that does not exist
// or cannot be opened clears Image_OK too and gives false, the record left as it was; otherwise the file
// is open in w, the record reset, and the result true.
bool Open_Reader_File(TRead_Window& w, const std::string& File_Name, DICOMdata& Header, bool& Header_OK, bool& Image_OK,
                      TReader_Tables& Tables);

// ---- Header layouts as field tables -------------------------------------------------------------

enum class TField_Type : uint8_t { Text, I8, U8, I16, U16, I32, U32, F32, F64 };

// One field of a fixed header layout: Count elements of Type from Offset (bytes from the layout's start).
struct TField {
  const char* Name;
  int32_t Offset;
  TField_Type Type;
  int32_t Count = 1;
};

// Bytes of one element (1 for Text, I8, U8).
int Field_Width(TField_Type Type);

// Reverses the bytes of every element of every field wider than one byte, in place. Fields that do not
// lie wholly inside the block are left alone.
void Swap_Fields(std::span<uint8_t> Block, std::span<const TField> Fields);

// Element `index` of a numeric field of a block held in the given byte order; false (value 0) when the
// element lies outside the block or the field is Text.
bool Field_Value(std::span<const uint8_t> Block, const TField& Field, bool little, int index, double& v);
// The same as an integer (reals truncated toward zero) or a real; 0 when Field_Value fails.
int64_t Field_Int(std::span<const uint8_t> Block, const TField& Field, bool little, int index = 0);
double Field_Real(std::span<const uint8_t> Block, const TField& Field, bool little, int index = 0);
// A Text field up to its first NUL.
std::string Field_Text(std::span<const uint8_t> Block, const TField& Field);

// Element `index` of a numeric field of a layout that starts at file offset Base; false (value 0) when it
// lies outside the file.
bool Read_Field(TRead_Window& w, int64_t Base, const TField& Field, bool little, int index, double& v);

// The field named Name, or nullptr.
const TField* Find_Field(std::span<const TField> Fields, std::string_view Name);

// ---- Information lines --------------------------------------------------------------------------

// Appends "label value" lines to a reader's information text (Info_Line_End between lines).
class TInfo_Lines {
 public:
  explicit TInfo_Lines(std::string& text) : text_(text) {}

  // A line separated from what the text already holds by a line end (none after the last line).
  TInfo_Lines& Add(std::string_view label, std::string_view value = {});
  // A line followed by a line end.
  TInfo_Lines& Add_Ended(std::string_view label, std::string_view value = {});

  std::string& Text() { return text_; }

 private:
  std::string& text_;
};

// The five-line summary of a microscopy stack (TIFF, BioRad): the title, then "XYZ dim:", "XYZ size [mm or
// micron]:", "Bits per sample/Samples per pixel: " and "Data offset:" lines; replaces the text.
void Put_Stack_Summary(std::string& Info_Text, std::string_view Title, const DICOMdata& h);

// "a/b/c" of integers, and of reals in fixed notation with the given decimals.
std::string Slash_Ints(int64_t a, int64_t b, int64_t c);
std::string Slash_Fixed(double a, double b, double c, int decimals);

// ---- Numbers without the locale -----------------------------------------------------------------

// Format_Int, Format_Fixed and Format_General come from base/Numeric_Unit.h (included here).

// The longest prefix of text (after blanks and an optional "+") that forms a finite decimal real
// ("3e" reads 3, "1.5e+" 1.5); false (value 0) when none. Used, if given, receives the characters taken
// including the blanks and the sign.
bool Parse_Real_Prefix(std::string_view text, double& v, size_t* used = nullptr);
// The same for a decimal integer that fits 64 bits.
bool Parse_Int_Prefix(std::string_view text, int64_t& v, size_t* used = nullptr);

// Letters in upper case (ASCII only).
std::string Upper(std::string s);

// ---- File names ---------------------------------------------------------------------------------

// The extension of a file name: the text from the last "." of its last path element, or empty.
std::string Extract_File_Ext(const std::string& Name);

// Name with its extension replaced by Ext (Ext includes the dot).
std::string Change_File_Ext(const std::string& Name, const std::string& Ext);

// Looks for Name; when it does not exist, for a file in the same folder whose name equals Name's
// last path element without regard to letter case. True and Found set when one exists. Failing a file,
// an entry of that name that is no file (a folder, a FIFO) is found too, so that opening it names what
// it is rather than a name that does not exist.
bool Find_Companion_File(const std::string& Name, std::string& Found);
// Calls of Find_Companion_File on this thread so far (for tests that a header looks up the file it names
// once, however often it names it).
int64_t Companion_Lookups();

// ---- Sample checks and precision-limited text -----------------------------------------------------

// ---- Refusals ----------------------------------------------------------------------------------------
// A reader that recognised its format and refuses the file keeps one sentence naming the format and the
// reason in Tables.Refusal and shows nothing itself: the caller shows the refusal once (the study in its
// error message), so one refusal never gives two messages.

// Header_OK cleared (Image_OK as the reader's rules say) and the sentence kept.
void Refuse_File(TReader_Tables& Tables, bool& Header_OK, std::string Sentence);

// Header text quoted in a refusal: at most a line's worth (Header_Quote_Chars characters, then "..."),
// without control characters. Read_Image_Header passes every refusal through Printable_Text as well.
constexpr size_t Header_Quote_Chars = 64;
std::string Header_Quote(std::string_view Text);

// The study shows 8- and 16-bit integer samples only: for wider or floating-point samples this clears
// Image_OK, keeps the refusal naming the format and the samples met, and returns true.
bool Refuse_Wide_Samples(std::string_view Format, int32_t Bits, bool Is_Float, bool& Image_OK, TReader_Tables& Tables);

// The sample layouts the study shows: one grey sample of 8, 12 or 16 bits, or three or four colour
// samples of 8 bits. For any other layout of an accepted record (Header_OK and Image_OK set) this clears
// Image_OK, keeps the refusal naming the format and the layout met, and returns true. Every reader's
// record passes through it at the end of Read_Image_Header and of the Analyze reader.
bool Refuse_Sample_Layout(std::string_view Format, const DICOMdata& h, bool Header_OK, bool& Image_OK,
                          TReader_Tables& Tables);

// A scale a header gives (a slope, a factor, an intercept, an end of a real range) that is not a finite
// number a single-precision scale can hold (NaN, infinite, past 3.4e38): clears Image_OK, keeps the
// refusal naming the format, the scale (Scale: "image-max of slice 2") and its value, and returns true.
bool Refuse_Scale_Value(std::string_view Format, std::string_view Scale, double Value, bool& Image_OK,
                        TReader_Tables& Tables);

// For a record whose image is empty (a size below 1) or too large to compute: clears both flags, keeps
// the refusal naming the format and the sizes, and returns true.
bool Refuse_Declared_Size(std::string_view Format, const DICOMdata& h, bool& Header_OK, bool& Image_OK,
                          TReader_Tables& Tables);

// Fixed notation with `decimals` digits after the point, of the value first cut to `precision`
// significant digits (2.20241978 with precision 7 and 7 decimals gives "2.2024200").
std::string Format_Fixed_Precision(double v, int precision, int decimals);

}  // namespace qrn
