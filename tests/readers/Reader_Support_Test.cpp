// The readers' support unit: bounded endian reads, field tables, information lines, numbers.

#include "readers/reader_support.h"

#include <cmath>
#include <limits>

#include "Dicom_Test_Support.h"

using namespace qrn;
using qrn::test::TScratch;

namespace {

// 12 bytes whose values below are worked out by hand.
const std::string Bytes12("\x01\x02\x03\x04\x05\x06\x07\x08\x3F\xF0\x00\x00", 12);

}  // namespace

TEST(Reader_Support, EndianReadsInsideTheFile) {
  TScratch s;
  TRead_Window w;
  ASSERT_TRUE(w.Open(s.Write("b.bin", Bytes12)));
  // The bool asks for little-endian. Bytes 01 02 at offset 0 give 0x0201 that way and 0x0102
  // big-endian.
  EXPECT_EQ(U16_At(w, 0, true), 0x0201);
  EXPECT_EQ(U16_At(w, 0, false), 0x0102);
  EXPECT_EQ(U32_At(w, 4, true), 0x08070605u);
  EXPECT_EQ(U32_At(w, 4, false), 0x05060708u);
  EXPECT_EQ(I16_At(w, 8, false), int16_t(0x3FF0));
  // Big-endian 3F F0 00 00 has sign 0, exponent 127 (so 2^0) and fraction 0x700000 / 2^23 = 0.875,
  // which gives 1.875.
  EXPECT_EQ(F32_At(w, 8, false), 1.875f);  // 0x3FF00000
  EXPECT_EQ(F64_At(w, 4, false), std::bit_cast<double>(uint64_t(0x05060708'3FF00000)));
  // After a read the window stands past the value.
  uint16_t next = 0;
  // U16_At reads bytes 2 and 3 and leaves the window at 4, so Read_U16 then takes 05 06, which is
  // 0x0605 little-endian.
  U16_At(w, 2, true);
  ASSERT_TRUE(w.Read_U16(true, next));
  EXPECT_EQ(next, 0x0605);
}

TEST(Reader_Support, ReadsPastTheEndOrBeforeTheStartFail) {
  TScratch s;
  TRead_Window w;
  ASSERT_TRUE(w.Open(s.Write("b.bin", Bytes12)));
  struct Case {
    int64_t offset;
    int width;
  };
  // Each positive case ends one byte past the 12-byte file: 11 + 2, 9 + 4, 5 + 8 and 12 + 1 all
  // make 13. The negative offsets start before the file, and the last three lie so far out that
  // offset plus width can reach the int64 limit. Every failure must also leave 0 in the output,
  // which starts at 1.
  const Case cases[] = {{11, 2},
                        {9, 4},
                        {5, 8},
                        {12, 1},
                        {-1, 2},
                        {-4, 4},
                        {int64_t(1) << 40, 2},
                        {std::numeric_limits<int64_t>::max() - 1, 4},
                        {std::numeric_limits<int64_t>::min(), 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    uint8_t b = 1;
    uint16_t u16 = 1;
    uint32_t u32 = 1;
    double f64 = 1;
    bool ok = true;
    double got = 1;
    switch (c.width) {
      case 1: ok = Read_U8_At(w, c.offset, b), got = b; break;
      case 2: ok = Read_U16_At(w, c.offset, true, u16), got = u16; break;
      case 4: ok = Read_U32_At(w, c.offset, true, u32), got = u32; break;
      default: ok = Read_F64_At(w, c.offset, true, f64), got = f64; break;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, 0.0);
  }
  // The last values that fit.
  uint16_t u16 = 0;
  // These reads end exactly at byte 12 (10 + 2, 4 + 8, 8 + 4), while offset 9 with 4 bytes reaches
  // 13.
  EXPECT_TRUE(Read_U16_At(w, 10, true, u16));
  double f64 = 0;
  EXPECT_TRUE(Read_F64_At(w, 4, true, f64));
  char four[4];
  EXPECT_TRUE(Read_Bytes_At(w, 8, four, 4));
  EXPECT_FALSE(Read_Bytes_At(w, 9, four, 4));
  EXPECT_FALSE(Bytes_At(w, 10, "\x3F\xF0\x00"));
  EXPECT_TRUE(Bytes_At(w, 0, "\x01\x02"));
}

TEST(Reader_Support, TextAndTextNumbers) {
  TScratch s;
  TRead_Window w;
  // The file is 27 bytes: a zero ends PATIENT at 7, the digits start at 11, another zero sits at
  // 20, and " a.b7c" fills bytes 21 to 26.
  ASSERT_TRUE(w.Open(s.Write("t.bin", std::string("PATIENT\0xx 12.5/-3e2\0 a.b7c", 27))));
  EXPECT_EQ(Text_At(w, 0, 64), "PATIENT");
  EXPECT_EQ(Text_At(w, 0, 3), "PAT");
  EXPECT_EQ(Text_At(w, 24, 64), "b7c");  // ends at the end of the file
  EXPECT_EQ(Text_At(w, -5, 64), "");
  w.Seek(10);
  // Read_Text_Number skips the space at 10, reads 12.5 and stops at the slash. The next call
  // passes the slash and reads -3e2.
  EXPECT_EQ(Read_Text_Number(w), 12.5);
  EXPECT_EQ(Read_Text_Number(w), -300.0);
  double v = 0;
  EXPECT_TRUE(Digits_Number_At(w, 21, v));
  EXPECT_EQ(v, 0.7);                       // ".", "7" of " a.b7c"
  EXPECT_TRUE(Digits_Number_At(w, 0, v));  // "PATIENT\0xx 1": the one digit
  EXPECT_EQ(v, 1.0);
  EXPECT_FALSE(Digits_Number_At(w, 100, v));
}

TEST(Reader_Support, FieldTableSwapsAndReadsOneLayout) {
  constexpr TField Size{"size", 0, TField_Type::I32};
  constexpr TField Dims{"dims", 4, TField_Type::I16, 3};
  constexpr TField Name{"name", 10, TField_Type::Text, 6};
  constexpr TField Scale{"scale", 16, TField_Type::F32};
  constexpr TField Beyond{"beyond", 20, TField_Type::I32};  // passes the end of the block
  constexpr TField Layout[] = {Size, Dims, Name, Scale, Beyond};
  // A big-endian block written by hand.
  uint8_t block[22] = {0x00, 0x00, 0x01, 0x5C, 0x00, 0x40, 0xFF, 0xFE, 0x00, 0x14, 'b',
                       'r',  'a',  'i',  'n',  0,    0x3F, 0xC0, 0x00, 0x00, 0xAA, 0xBB};
  // The block is big-endian, so these reads pass false. 00 00 01 5C is 348, the second I16 of dims
  // (FF FE) is -2, and 3F C0 00 00 is 1.5.
  EXPECT_EQ(Field_Int(block, Size, false), 348);
  EXPECT_EQ(Field_Int(block, Dims, false, 1), -2);
  EXPECT_EQ(Field_Real(block, Scale, false), 1.5);
  // Swap_Fields reverses the numeric elements in place, leaving the block little-endian, so the
  // reads after it pass true and get the same values.
  Swap_Fields(block, Layout);
  EXPECT_EQ(Field_Int(block, Size, true), 348);
  EXPECT_EQ(Field_Int(block, Dims, true, 0), 64);
  EXPECT_EQ(Field_Int(block, Dims, true, 1), -2);
  EXPECT_EQ(Field_Int(block, Dims, true, 2), 20);
  EXPECT_EQ(Field_Real(block, Scale, true), 1.5);
  EXPECT_EQ(Field_Text(block, Name), "brain");  // text fields are not swapped
  EXPECT_EQ(block[20], 0xAA);                   // the field past the end was left alone
  EXPECT_EQ(block[21], 0xBB);
  double v = 7;
  // Each call here fails for its own reason. Index 3 is past dims' three elements, Beyond needs
  // bytes 20 to 23 of a 22-byte block, and a text field has no numeric value. A failure sets v to
  // 0.
  EXPECT_FALSE(Field_Value(block, Dims, true, 3, v));
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(Field_Value(block, Beyond, true, 0, v));
  EXPECT_FALSE(Field_Value(block, Name, true, 0, v));
  EXPECT_EQ(Find_Field(Layout, "scale"), &Layout[3]);
  EXPECT_EQ(Find_Field(Layout, "none"), nullptr);

  // The same layout read straight from a file at a base offset.
  TScratch s;
  TRead_Window w;
  ASSERT_TRUE(
      w.Open(s.Write("f.bin", std::string(100, '\0') + std::string(reinterpret_cast<char*>(block), sizeof block))));
  // Read_Field adds the base offset: dims[2] sits at 100 + 4 + 2 * 2 = 108 and reads 20. The file
  // is 122 bytes, so Beyond (100 + 20 + 4 = 124) and Scale at base 110 (110 + 16 + 4 = 130) both
  // pass its end.
  EXPECT_TRUE(Read_Field(w, 100, Dims, true, 2, v));
  EXPECT_EQ(v, 20.0);
  EXPECT_FALSE(Read_Field(w, 100, Beyond, true, 0, v));
  EXPECT_FALSE(Read_Field(w, 110, Scale, true, 0, v));
}

TEST(Reader_Support, InformationLines) {
  std::string text;
  // Add puts a carriage return between lines, never after the last one, and joins a label to its
  // value with nothing between. Add_Ended ends each line with a carriage return, even when only
  // the label is given.
  TInfo_Lines(text).Add("Analyze format").Add("XYZ dim:", Slash_Ints(64, 64, 20)).Add("Bits: ", "16");
  EXPECT_EQ(text, "Analyze format\rXYZ dim:64/64/20\rBits: 16");
  std::string ended;
  TInfo_Lines(ended).Add_Ended("Suite: ", "S1").Add_Ended("Patient ID: ");
  EXPECT_EQ(ended, "Suite: S1\rPatient ID: \r");
}

TEST(Reader_Support, NumbersWithoutTheLocale) {
  EXPECT_EQ(Format_Int(-2147483648LL), "-2147483648");
  struct Fixed_Case {
    double v;
    int decimals;
    const char* text;
  };
  // 0.125 and 0.375 are exact in binary and round to the even last digit, giving 0.12 and 0.38,
  // just as 2.5 with no decimals gives 2. 1e20 is written out in full, without an exponent.
  const Fixed_Case fixed[] = {{3.0, 2, "3.00"},   {4.5, 2, "4.50"},     {0.125, 2, "0.12"},
                              {0.375, 2, "0.38"}, {-1.0, 2, "-1.00"},   {1e20, 2, "100000000000000000000.00"},
                              {2.5, 0, "2"},      {0.1, 7, "0.1000000"}};
  for (const auto& c : fixed) EXPECT_EQ(Format_Fixed(c.v, c.decimals), c.text) << c.v;
  EXPECT_EQ(Slash_Fixed(3, 3, 4.5, 2), "3.00/3.00/4.50");
  EXPECT_EQ(Format_General(1.0 / 3, 15), "0.333333333333333");
  EXPECT_EQ(Format_General(1e-7, 15), "1e-07");
  EXPECT_EQ(Format_General(250, 15), "250");

  struct Parse_Case {
    const char* text;
    bool ok;
    double v;
    size_t used;
  };
  // used counts the characters taken, leading spaces included (2 + 6 for -158.1). An exponent with
  // no digits is left unread, and so are a comma and a hex prefix. inf, nan, a lone sign and the
  // overflowing 1e999 are refused, with v and used set to 0.
  const Parse_Case parse[] = {{"1.5", true, 1.5, 3},    {"  -158.1\\", true, -158.1, 8},
                              {"3e", true, 3, 1},       {"1.5e+", true, 1.5, 3},
                              {"+2.5E1x", true, 25, 6}, {".5", true, 0.5, 2},
                              {"0,5", true, 0, 1},      {"", false, 0, 0},
                              {"inf", false, 0, 0},     {"nan", false, 0, 0},
                              {"-", false, 0, 0},       {"1e999", false, 0, 0},
                              {"0x10", true, 0, 1}};
  for (const auto& c : parse) {
    double v = -1;
    size_t used = 99;
    EXPECT_EQ(Parse_Real_Prefix(c.text, v, &used), c.ok) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  int64_t i = 0;
  size_t used = 0;
  EXPECT_TRUE(Parse_Int_Prefix(" 512x", i, &used));
  EXPECT_EQ(i, 512);
  EXPECT_EQ(used, 4u);
  EXPECT_FALSE(Parse_Int_Prefix("99999999999999999999", i));
  EXPECT_EQ(Upper("a.hdr\xe4"), "A.HDR\xe4");
}

TEST(Reader_Support, CheckedSizesRefuseOverflowAndNegativeFactors) {
  struct Case {
    std::initializer_list<int64_t> factors;
    bool ok;
    int64_t product;
  };
  // Overflow or any negative factor fails and sets the product to 0. No factors give 1, and a
  // leading 0 gives 0 even beside INT64_MAX. The third case, about 7.9e18, still fits below
  // INT64_MAX (about 9.2e18), but one more factor of 2 does not.
  const Case cases[] = {
      {{}, true, 1},
      {{256, 256, 2}, true, 131072},
      {{2147483641, 1227133513, 3}, true, 2147483641LL * 1227133513LL * 3},
      {{2147483641, 1227133513, 3, 2}, false, 0},
      {{2147483647, 2147483647, 2147483647}, false, 0},
      {{INT64_MAX, 2}, false, 0},
      {{-8, 256}, false, 0},
      {{0, INT64_MAX}, true, 0},
  };
  for (const Case& c : cases) {
    int64_t p = -1;
    EXPECT_EQ(Checked_Product(c.factors, p), c.ok);
    EXPECT_EQ(p, c.product);
  }
  int64_t s = -1;
  EXPECT_TRUE(Checked_Add(INT64_MAX - 1, 1, s));
  EXPECT_EQ(s, INT64_MAX);
  EXPECT_FALSE(Checked_Add(INT64_MAX, 1, s));
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(Checked_Mul(3, -1, s));
}
