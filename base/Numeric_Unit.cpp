/*
 * Converts reals to integers with NaN and range guards, and parses and formats numbers without the
 * locale. Try_Str_To_Real checks the text itself and rebuilds it with a "." point for
 * std::from_chars. It also tracks the decimal magnitude, so an out-of-range result can be told
 * apart as too large or too small. The plain and Default forms wrap the Try_ forms, giving 0 or
 * the default on failure.
 */
#include "base/Numeric_Unit.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qrn {

double Round_Half_Even(double value) { return std::nearbyint(value); }

namespace {

template <typename Int>
Int Guarded_Convert(double value, Int nan_value) {
  // NaN is handled first because every comparison with it is false and would fall through to the
  // cast.
  if (std::isnan(value)) return nan_value;
  // The limits as reals: the lower one is exact (a power of two), the upper one rounds up to 2^(n-1).
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = -lo;  // 2^(n-1): the first value that does not fit
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hi) return std::numeric_limits<Int>::max();
  // Here lo < value < hi, so the cast is defined; value is already whole from the caller's
  // rounding or truncation.
  return static_cast<Int>(value);
}

}  // namespace

int32_t Round_To_Int32(double value, int32_t nan_value) {
  // Rounding happens before the guard: 2147483647.5 rounds to the even 2147483648, which reaches
  // hi and saturates to INT32_MAX.
  return Guarded_Convert<int32_t>(std::nearbyint(value), nan_value);
}

int64_t Round_To_Int64(double value, int64_t nan_value) {
  return Guarded_Convert<int64_t>(std::nearbyint(value), nan_value);
}

int32_t Trunc_To_Int32(double value, int32_t nan_value) {
  return Guarded_Convert<int32_t>(std::trunc(value), nan_value);
}

int64_t Trunc_To_Int64(double value, int64_t nan_value) {
  return Guarded_Convert<int64_t>(std::trunc(value), nan_value);
}

int32_t Clamp_To_Int32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

namespace {

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Try_Str_To_Real(std::string_view text, double& value) {
  value = 0.0;
  size_t i = 0, n = text.size();
  while (i < n && Is_Blank(text[i])) ++i;
  while (n > i && Is_Blank(text[n - 1])) --n;
  // Build a canonical text with "." and convert it with from_chars, which never consults the locale.
  std::string canon;
  canon.reserve(n - i + 1);
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (negative) canon.push_back('-');
  // Decimal magnitude of the mantissa: digits before the point (leading zeros aside), or minus the zeros
  // after the point before the first other digit.
  int64_t magnitude = 0;
  bool nonzero_seen = false;
  size_t digits = 0;
  while (i < n && Is_Digit(text[i])) {
    if (text[i] != '0') nonzero_seen = true;
    // Example: "0.00012" gives magnitude -3 (three zeros after the point before the 1), "123.4"
    // gives 3; "1,5" is rebuilt as "1.5".
    if (nonzero_seen) ++magnitude;
    canon.push_back(text[i++]);
    ++digits;
  }
  if (i < n && (text[i] == '.' || text[i] == ',')) {
    canon.push_back('.');
    ++i;
    while (i < n && Is_Digit(text[i])) {
      if (text[i] != '0') nonzero_seen = true;
      if (!nonzero_seen) --magnitude;
      canon.push_back(text[i++]);
      ++digits;
    }
  }
  // A lone sign or separator, like "-" or ",", has no digits and is no number.
  if (digits == 0) return false;
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    canon.push_back('e');
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      canon.push_back(text[i++]);
    }
    size_t exp_digits = 0;
    while (i < n && Is_Digit(text[i])) {
      // Accumulation stops once the exponent reaches 100000, which keeps it from overflowing yet
      // already lies far beyond any double's range.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      canon.push_back(text[i++]);
      ++exp_digits;
    }
    if (exp_digits == 0) return false;
    if (exp_negative) exponent = -exponent;
  }
  if (i != n) return false;
  double v = 0.0;
  const auto r = std::from_chars(canon.data(), canon.data() + canon.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is no number (no infinity leaks out).
    if (magnitude + exponent > 0) return false;
    v = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || r.ptr != canon.data() + canon.size() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

double Str_To_Real(std::string_view text) {
  double v = 0.0;
  return Try_Str_To_Real(text, v) ? v : 0.0;
}

bool Try_Str_To_Int(std::string_view text, int32_t& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && Is_Blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) return false;
  int64_t acc = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    int d;
    if (Is_Digit(c))
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    acc = acc * base + d;
    // The bound 2^32 keeps acc far from int64 overflow while still letting every 32-bit pattern
    // and 2147483648 through to the checks below.
    if (acc > (int64_t{1} << 32)) return false;
  }
  if (base == 16) {
    // Hexadecimal texts name a bit pattern: $FFFFFFFF is -1.
    if (acc > 0xFFFFFFFFLL) return false;
    int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(acc));
    // The negation is done in unsigned arithmetic so it wraps: "-$1" gives -1 and "-$80000000"
    // gives INT32_MIN without overflow.
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    return true;
  }
  if (negative) acc = -acc;
  if (acc < std::numeric_limits<int32_t>::min() || acc > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(acc);
  return true;
}

namespace {

template <typename... Format>
std::string To_Chars(double v, Format... format) {
  char buf[400];  // the longest fixed form of a double with a few decimals fits
  const auto r = std::to_chars(buf, buf + sizeof buf, v, format...);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf, r.ptr);
}

}  // namespace

std::string Format_Int(int64_t v) {
  // 24 bytes hold any int64 in decimal, the longest being INT64_MIN at 20 characters, so the
  // result is not checked.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Format_Fixed(double v, int decimals) {
  // Negative decimals act as 0 and significant below 1 as 1, so the precision passed to to_chars
  // is never negative.
  if (decimals < 0) decimals = 0;
  return To_Chars(v, std::chars_format::fixed, decimals);
}

std::string Format_General(double v, int significant) {
  if (significant < 1) significant = 1;
  return To_Chars(v, std::chars_format::general, significant);
}

int32_t Str_To_Int_Default(std::string_view text, int32_t default_value) {
  int32_t v = 0;
  return Try_Str_To_Int(text, v) ? v : default_value;
}

}  // namespace qrn
