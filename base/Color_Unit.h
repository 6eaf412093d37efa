#pragma once
// Colour references (0x00BBGGRR, as the settings and design data store them) and 32-bit bitmap
// colours (0xAARRGGBB).

#include <cstdint>

namespace qrn {

using TColor = uint32_t;    // 0x00BBGGRR
using TColor32 = uint32_t;  // 0xAARRGGBB

constexpr TColor Make_Color(uint8_t r, uint8_t g, uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t Color_Red(TColor c) { return uint8_t(c & 0xFF); }
constexpr uint8_t Color_Green(TColor c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t Color_Blue(TColor c) { return uint8_t((c >> 16) & 0xFF); }

constexpr TColor32 Make_Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr uint8_t Alpha_Of(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t Red_Of(TColor32 c) { return uint8_t((c >> 16) & 0xFF); }
constexpr uint8_t Green_Of(TColor32 c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t Blue_Of(TColor32 c) { return uint8_t(c & 0xFF); }

// Colour reference to an opaque bitmap colour, and back (alpha dropped).
constexpr TColor32 Color_To_Color32(TColor c) {
  return Make_Color32(Color_Red(c), Color_Green(c), Color_Blue(c), 0xFF);
}
constexpr TColor Color32_To_Color(TColor32 c) { return Make_Color(Red_Of(c), Green_Of(c), Blue_Of(c)); }

}  // namespace qrn
