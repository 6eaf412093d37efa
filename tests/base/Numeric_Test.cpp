/*
 * Tests conversion of doubles to integers, with rounding or truncation, clamping into range and a
 * fallback for NaN. Also tests reading reals and integers from text: either "." or "," may
 * separate the decimals, and any text that is not a whole number gives the fallback.
 */
#include "base/Numeric_Unit.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/Comma_Locale.h"

using namespace qrn;

TEST(Numeric, RoundHalfEvenAndGuards) {
  struct Case {
    double in;
    int32_t out;
  };
  // Halves round to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2, -2.5 to -2.
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999, 2},
      {2.5001, 3},
      {1e300, std::numeric_limits<int32_t>::max()},
      {-1e300, std::numeric_limits<int32_t>::min()},
      {2147483647.4, 2147483647},
      {2147483647.6, 2147483647},
      {-2147483648.4, -2147483648},
      {INFINITY, std::numeric_limits<int32_t>::max()},
      {-INFINITY, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(Round_To_Int32(c.in), c.out) << c.in;
  EXPECT_EQ(Round_To_Int32(NAN), 0);
  // NaN has no nearest integer, so the second argument is returned; 0 when none is given.
  EXPECT_EQ(Round_To_Int32(NAN, -7), -7);
  // 9.3e18 is above the int64 maximum of about 9.22e18, so it clamps.
  EXPECT_EQ(Round_To_Int64(9.3e18), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Round_To_Int64(-4.5), -4);
}

TEST(Numeric, Truncation) {
  EXPECT_EQ(Trunc_To_Int32(2.9), 2);
  EXPECT_EQ(Trunc_To_Int32(-2.9), -2);
  EXPECT_EQ(Trunc_To_Int32(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Trunc_To_Int32(NAN), 0);
  EXPECT_EQ(Clamp_To_Int32(int64_t{1} << 40), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Clamp_To_Int32(-(int64_t{1} << 40)), std::numeric_limits<int32_t>::min());
}

TEST(Numeric, TolerantRealParser) {
  struct Case {
    const char* in;
    double out;
    bool ok;
  };
  // Either separator is accepted, as are a sign, an exponent and spaces around the number;
  // trailing junk, hex, two separators and an overflowing exponent fail. Str_To_Real gives 0 on
  // failure.
  const Case cases[] = {
      {"1.5", 1.5, true},      {"1,5", 1.5, true},   {"-2.25", -2.25, true}, {"+3", 3, true},    {"1e3", 1000, true},
      {"2.5E-2", 0.025, true}, {"  7.0  ", 7, true}, {".5", 0.5, true},      {"5.", 5, true},    {"", 0, false},
      {"abc", 0, false},       {"1.2.3", 0, false},  {"1,2,3", 0, false},    {"-", 0, false},    {".", 0, false},
      {"1e", 0, false},        {"1e999", 0, false},  {"12abc", 0, false},    {"0x10", 0, false}, {"1 2", 0, false},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(Try_Str_To_Real(c.in, v), c.ok) << c.in;
    EXPECT_DOUBLE_EQ(Str_To_Real(c.in), c.out) << c.in;
  }
  // The same texts give the same numbers under a locale whose decimal separator is a comma.
  test::TComma_Locale locale;
  ASSERT_TRUE(locale.Ok()) << locale.Error();
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(Try_Str_To_Real(c.in, v), c.ok) << c.in;
    EXPECT_EQ(v, c.out) << c.in;
  }
  // Too small for a double reads as zero; the exact decimal value of a long mantissa is kept.
  double v = -1;
  EXPECT_TRUE(Try_Str_To_Real("1e-400", v));
  EXPECT_EQ(v, 0.0);
  // Underflow reads as zero and succeeds, while overflow (next) fails.
  EXPECT_TRUE(Try_Str_To_Real("0.000000000000000000000000000001e-300", v));
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(Try_Str_To_Real("100000000000000000000e300", v));
  EXPECT_TRUE(Try_Str_To_Real("-158.1", v));
  EXPECT_EQ(v, -158.1);
  // The nearest double to the full decimal text is 0.1 + 0.2, which the parse must hit exactly.
  EXPECT_TRUE(Try_Str_To_Real("0.30000000000000004", v));
  EXPECT_EQ(v, 0.1 + 0.2);
}

TEST(Numeric, StrToIntDefault) {
  struct Case {
    const char* in;
    int32_t out;
  };
  // "$" or "0x" starts hex, read as 32 bits, so "$FFFFFFFF" is -1. A decimal out of int32 range,
  // trailing spaces or a hex value over 32 bits give the default, -9 here.
  const Case cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"  12", 12},
      {"$FF", 255},
      {"0x10", 16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -9},
      {"99999999999999999999", -9},
      {"", -9},
      {"12 ", -9},
      {"1.5", -9},
      {"abc", -9},
      {"-", -9},
      {"$", -9},
      {"0x", -9},
      {"$1FFFFFFFF", -9},
  };
  for (const Case& c : cases) EXPECT_EQ(Str_To_Int_Default(c.in, -9), c.out) << c.in;
}
