/*
 * Turns DICOM values stored as binary numbers into text. DICOM_Number_Text checks the value
 * representation, then steps through the bytes by the width Value_Width gives. One_Value assembles
 * each value with Read_Unsigned and formats it by value representation, passing reals to
 * Python_Real_Text. Values are joined by backslashes, and bytes left over after the last whole
 * value are dropped.
 */
#include "readers/dicom_numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qrn {

namespace {

// Bytes value..value + width - 1 as an unsigned integer in the given byte order.
uint64_t Read_Unsigned(std::string_view bytes, size_t at, size_t width, bool little) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    // Byte i of the result comes from the front in little-endian order and from the back in
    // big-endian order: bytes 12 34 read big-endian at width 2 give 0x1234.
    const uint64_t b = static_cast<uint8_t>(bytes[at + (little ? i : width - 1 - i)]);
    v |= b << (8 * i);
  }
  return v;
}

size_t Value_Width(std::string_view vr) {
  if (vr == "SS" || vr == "US") return 2;
  if (vr == "FD") return 8;
  // FL, SL, UL and AT take four bytes; an AT is two 2-byte halves.
  return 4;
}

std::string One_Value(std::string_view vr, std::string_view bytes, size_t at, bool little) {
  const size_t width = Value_Width(vr);
  const uint64_t u = Read_Unsigned(bytes, at, width, little);
  if (vr == "US" || vr == "UL") return std::to_string(u);
  if (vr == "SS") return std::to_string(static_cast<int16_t>(u));
  if (vr == "SL") return std::to_string(static_cast<int32_t>(u));
  // The float is widened to double, so its text holds the double's shortest digits, e.g.
  // "-77.20406341552734".
  if (vr == "FL") return Python_Real_Text(std::bit_cast<float>(static_cast<uint32_t>(u)));
  if (vr == "FD") return Python_Real_Text(std::bit_cast<double>(u));
  // AT: the group, then the element, each in the byte order of the data.
  char text[16];
  std::snprintf(text, sizeof text, "(%04X, %04X)", static_cast<unsigned>(Read_Unsigned(bytes, at, 2, little)),
                static_cast<unsigned>(Read_Unsigned(bytes, at + 2, 2, little)));
  return text;
}

}  // namespace

bool DICOM_Binary_Number_VR(std::string_view vr) {
  return vr == "FL" || vr == "FD" || vr == "SS" || vr == "US" || vr == "SL" || vr == "UL" || vr == "AT";
}

std::string DICOM_Number_Text(std::string_view vr, std::string_view bytes, bool little_endian) {
  if (!DICOM_Binary_Number_VR(vr)) return {};
  const size_t width = Value_Width(vr);
  std::string text;
  // Five bytes of US give two values, "a\b", and the fifth byte is dropped.
  for (size_t at = 0; at + width <= bytes.size(); at += width) {
    if (at > 0) text += '\\';
    text += One_Value(vr, bytes, at, little_endian);
  }
  return text;
}

std::string Python_Real_Text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The shortest digits that read back to v, and the decimal exponent of the first.
  char buf[64];
  // Scientific format with no precision gives the shortest digits that read back to v: 0.00001
  // becomes "1e-05".
  const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view s(buf, static_cast<size_t>(result.ptr - buf));
  const size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  // from_chars rejects a leading '+', so it is stepped over; a '-' is kept.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  // Python places the point after `point` digits, and writes an exponent when that is far away.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  std::string text = std::signbit(v) ? "-" : "";
  // With 1e16, point is 17, so the exponent form "1e+16" is used. With 0.00001, point is -4,
  // giving "1e-05". With 0.001, point is -2, giving "0.001".
  if (point <= -4 || point > 16) {
    text += digits[0];
    if (count > 1) text.append(".").append(digits, 1);
    const std::string power = std::to_string(std::abs(exponent));
    text.append(exponent < 0 ? "e-" : "e+").append(power.size() < 2 ? "0" : "").append(power);
  } else if (point <= 0) {
    text.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
  } else if (point >= count) {
    text.append(digits).append(static_cast<size_t>(point - count), '0').append(".0");
  } else {
    // With 123.45, digits are "12345" and point is 3, giving "123.45".
    text.append(digits, 0, static_cast<size_t>(point)).append(".").append(digits, static_cast<size_t>(point));
  }
  return text;
}

}  // namespace qrn
