// The text of binary DICOM numbers: every value, in the element's byte order, reals as Python's repr()
// writes them (the texts below are Python's).

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "readers/dicom_numbers.h"
#include "support/Comma_Locale.h"

namespace qrn {
namespace {

// Turns a string of hex digit pairs into raw bytes, two digits per byte. The loop stops when fewer
// than two digits remain, so an odd trailing digit is dropped and "" gives no bytes. For example,
// "0e00" becomes the bytes 0x0E, 0x00.
std::string Hex_Bytes(const char* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

// Each case gives the value representation, the bytes as hex, the byte order they are written in,
// and the text the reader must produce. Most numbers appear in both byte orders with the same
// expected text.
TEST(DicomNumbers, ValuesOfEachRepresentation) {
  struct TCase {
    const char* vr;
    const char* hex;
    bool little;
    const char* text;
  } const cases[] = {
      {"FL", "66669ac2", true, "-77.19999694824219"},  // -77.2 as a 32-bit real, widened as pydicom does
      {"FL", "c29a6666", false, "-77.19999694824219"},
      {"FD", "d6378e8896b3c941", true, "862399761.111079"},
      {"FD", "41c9b396888e37d6", false, "862399761.111079"},
      {"SS", "0e0002000300", true, "14\\2\\3"},
      {"SS", "000e00020003", false, "14\\2\\3"},
      {"SS", "ffff0080", true, "-1\\-32768"},
      {"US", "ffff0080", true, "65535\\32768"},
      {"SL", "feffffff", true, "-2"},
      {"UL", "feffffff", true, "4294967294"},
      {"UL", "00000001", false, "1"},
      {"AT", "28000900", true, "(0028, 0009)"},
      {"AT", "0018106300201013", false, "(0018, 1063)\\(0020, 1013)"},
      {"US", "010002", true, "1"},  // a byte after the last whole value is left out
      {"FD", "00000000000000", true, ""},
      {"US", "", true, ""},
      {"OB", "0100", true, ""},
  };
  // Values are joined by a backslash. A representation that is not a binary number, such as OB,
  // gives an empty text, and so do bytes too few for one whole value.
  for (const TCase& c : cases)
    EXPECT_EQ(DICOM_Number_Text(c.vr, Hex_Bytes(c.hex), c.little), c.text) << c.vr << " " << c.hex;
}

// The cases fix where plain form gives way to exponent form. Plain form runs from 0.0001 up to
// sixteen integer digits, and whole plain numbers get ".0". Exponent form is used below 0.0001 and
// from 1e16 up, with at least two exponent digits ("1e-05").
TEST(DicomNumbers, RealsAsPythonWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double value;
    const char* text;
  } const cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123.0, "123.0"},
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {2.5e-7, "2.5e-07"},
      {1234567890123456.0, "1234567890123456.0"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {1e16, "1e+16"},
      {1e22, "1e+22"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {-862399761.111079, "-862399761.111079"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Python_Real_Text(c.value), c.text) << c.text;
}

// Numbers never take the locale's decimal comma.
TEST(DicomNumbers, TextIgnoresTheLocale) {
  // Installs a locale whose decimal separator is a comma for the rest of the test. If it cannot be
  // installed, the test stops and gives the reason instead of passing without it.
  qrn::test::TComma_Locale comma;
  ASSERT_TRUE(comma.Ok()) << comma.Error();
  EXPECT_EQ(Python_Real_Text(-77.25), "-77.25");
  // Read little-endian, these eight bytes are the double 77.0. Its text must keep the point even
  // while the comma locale is active.
  EXPECT_EQ(DICOM_Number_Text("FD", Hex_Bytes("0000000000405340"), true), "77.0");
}

}  // namespace
}  // namespace qrn
