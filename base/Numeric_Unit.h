#pragma once
// Rounding, truncation and guarded real-to-integer conversions; tolerant text-to-number parsing.

#include <cstdint>
#include <string>
#include <string_view>

namespace qrn {

// Nearest integer, halves to even, as a real (std::nearbyint in the default rounding mode).
double Round_Half_Even(double value);

// Nearest 32-/64-bit integer with halves to even. NaN gives `nan_value`; values beyond the range
// saturate at its ends (infinities included). Never undefined behaviour.
int32_t Round_To_Int32(double value, int32_t nan_value = 0);
int64_t Round_To_Int64(double value, int64_t nan_value = 0);

// Truncation toward zero with the same guards.
int32_t Trunc_To_Int32(double value, int32_t nan_value = 0);
int64_t Trunc_To_Int64(double value, int64_t nan_value = 0);

// Saturating narrowing of a 64-bit integer.
int32_t Clamp_To_Int32(int64_t value);

// Tolerant decimal parser: optional blanks, optional sign, digits with one decimal separator that may be
// "." or ",", optional exponent introduced by "E" or "e", trailing blanks ignored. Any other text,
// the empty text included, gives 0. Overflowing exponents give 0 too (no infinity leaks out); values
// too small for a double give 0 and count as numbers. The C locale is never consulted.
double Str_To_Real(std::string_view text);

// Like Str_To_Real, but reports whether the text formed a number.
bool Try_Str_To_Real(std::string_view text, double& value);

// Number texts that never go through the locale (std::to_chars): a decimal integer; fixed notation with
// `decimals` digits after a "." ("3.00"; "nan", "inf" as printf writes them); general notation with at
// most `significant` significant digits (as printf's %.*g).
std::string Format_Int(int64_t v);
std::string Format_Fixed(double v, int decimals);
std::string Format_General(double v, int significant);

// Integer conversion of the original class library: optional leading blanks, optional sign, decimal
// digits, or hexadecimal after "$" or "0x"/"0X"; the value must fit 32 bits. Anything else gives Default.
int32_t Str_To_Int_Default(std::string_view text, int32_t default_value);
bool Try_Str_To_Int(std::string_view text, int32_t& value);

}  // namespace qrn
