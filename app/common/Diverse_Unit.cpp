/*
 * Holds shared helpers: per-pixel-type display defaults, slice-kind names and colours, grey and
 * colour lookup tables, plane axes, bit counts, settings access, message dialogs and file-type
 * registration. Build_Color_LUT fills the table at value + LUT_Offset, using HSL_To_RGB for its
 * colour ramps. Each settings read or write holds the shared settings file and releases it
 * afterward.
 */
#include "app/common/Diverse_Unit.h"

#include <algorithm>
#include <cmath>

#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "base/Numeric_Unit.h"
#include "platform/File_Association.h"
#include "platform/Xdg_Paths.h"

namespace qrn {

// These tables are indexed by Get_Pixel_Type. The default level is half the type's range and the
// window is the full range; for example, 12 bits give level 2048 and window 4096.
const int32_t Pixel_Type_Bits[Pixel_Type_Count] = {8, 12, 16, 24, 32, 8};
const int32_t Pixel_Type_Levels[Pixel_Type_Count] = {128, 2048, 32768, 128, 128, 128};
const int32_t Pixel_Type_Windows[Pixel_Type_Count] = {256, 4096, 65536, 256, 256, 256};
const uint8_t Pixel_Type_LUT_Kinds[Pixel_Type_Count] = {0, 0, 0, 0, 0, 0};
const bool Pixel_Type_Inverted[Pixel_Type_Count] = {false, false, false, false, false, false};
const bool Pixel_Type_Signed[Pixel_Type_Count] = {false, false, false, false, false, false};

const char* const Slice_Kind_Names[Slice_Kind_Count] = {"Axial", "Coronal", "Sagittal", "Histogram", "Undefined"};
const TColor32 Slice_Kind_Colors[Slice_Kind_Count] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF7F007F, 0xFF000000};

const char* const LUT_Kind_Names[LUT_Kind_Count] = {
    "B/W             (gray)",
    "Color c.l.       (constant luminance)",
    "Color i.l.        (increasing luminance)",
    "",
};

// Converts HSL with hue in turns, wrapped by floor, and s and l in 0..1. Zero saturation gives
// grey. For example, h 0, s 1, l 0.5 gives m2 1 and m1 0, so the first channel is 255 and the
// other two are 0.
TColor32 HSL_To_RGB(float h, float s, float l) {
  auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(Round_To_Int32(255.0 * v), 0, 255)); };
  if (s == 0.0f) {
    const uint8_t g = channel(l);
    return Make_Color32(g, g, g);
  }
  const float m2 = (l <= 0.5f) ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  auto hue_to_value = [m1, m2](float hue) -> float {
    hue = hue - std::floor(hue);
    if (6.0f * hue < 1.0f) return m1 + (m2 - m1) * hue * 6.0f;
    if (2.0f * hue < 1.0f) return m2;
    if (3.0f * hue < 2.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - hue) * 6.0f;
    return m1;
  };
  constexpr float third = 1.0f / 3.0f;
  return Make_Color32(channel(hue_to_value(h + third)), channel(hue_to_value(h)), channel(hue_to_value(h - third)));
}

void Build_Color_LUT(TColor_LUT& lut, uint8_t lut_kind, uint8_t pixel_type, int32_t level, int32_t window,
                     bool inverted, bool is_signed) {
  // Types 3 and 4 have no table, and kinds above 3 are ignored; both leave lut unchanged.
  if (pixel_type >= Pixel_Type_Count || pixel_type == 3 || pixel_type == 4) return;
  if (lut_kind > 3) return;
  const int64_t w = std::max<int64_t>(window, 1);
  const int32_t bits = Pixel_Type_Bits[pixel_type];
  // The table spans the type's full range, for example −32768..32767 for signed 16 bits. The ramp
  // runs from a = level − w/2 to c = level + w/2, each clamped to that range.
  const int64_t lo = is_signed ? -(int64_t{1} << (bits - 1)) : 0;
  const int64_t hi = is_signed ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  const int64_t h = w / 2;
  const int64_t a = std::max<int64_t>(int64_t{level} - h, lo);
  const int64_t c = std::min<int64_t>(int64_t{level} + h, hi);

  auto invert = [inverted](TColor32 color) { return inverted ? (color ^ 0x00FFFFFFu) : color; };
  // Below the window one colour, above it another, inside it the ramp's colour of the value.
  auto fill = [&](TColor32 below, TColor32 above, auto ramp) {
    below = invert(below);
    above = invert(above);
    for (int64_t v = lo; v <= hi; ++v)
      lut[size_t(v + LUT_Offset)] = v < a ? below : v > c ? above : invert(ramp(v));
  };

  if (lut_kind == 0 || lut_kind == 3) {
    fill(0xFF000000u, 0xFFFFFFFFu, [&](int64_t v) {
      // The grey level is (v − a) × 256 / w, capped at 255. For example, signed data with level 40
      // and window 400 gives a = −160, so v = 40 maps to 128.
      const uint32_t g = uint32_t(std::min<int64_t>(((v - a) * 256) / w, 255));
      return TColor32(0xFF000000u | (g << 16) | (g << 8) | g);
    });
    return;
  }

  // The hue falls from 2/3 by 0.85 across the window. Kind 1 keeps lightness at 0.6, while kind 2
  // raises it from 0 to 1, so its below colour is black and its above colour is white.
  constexpr float kSaturation = 0.9f;
  const float hue_low = 2.0f / 3.0f;
  const float hue_high = 2.0f / 3.0f - 0.85f;
  const bool rainbow = lut_kind == 1;
  fill(HSL_To_RGB(hue_low, kSaturation, rainbow ? 0.6f : 0.0f), HSL_To_RGB(hue_high, kSaturation, rainbow ? 0.6f : 1.0f),
       [&](int64_t v) {
         const float x = float(double(v - a) / double(w));
         const float hue = 2.0f / 3.0f - 0.85f * x;
         return HSL_To_RGB(hue, kSaturation, rainbow ? 0.6f : x);
       });
}

// Returns the volume axes (0 X, 1 Y, 2 Z) shown horizontally and vertically: X/Z for coronal
// planes, Y/Z for sagittal planes, and X/Y otherwise.
std::pair<uint8_t, uint8_t> Get_Plane_Axes(uint8_t slice_kind) {
  switch (slice_kind) {
    case 1: return {0, 2};
    case 2: return {1, 2};
    default: return {0, 1};
  }
}

// Returns the bits needed to hold n: 255 gives 8 and 256 gives 9. Zero or a negative n gives 0.
int32_t Get_Significant_Bits(int32_t n) {
  if (n <= 0) return 0;
  int32_t bits = 0;
  while (n) {
    ++bits;
    n >>= 1;
  }
  return bits;
}

std::string Read_Ini_String(const std::string& section, const std::string& key) {
  const std::string file = Settings_File_Name();
  std::string value = Hold_Shared_Ini(file).Read_String(section, key);
  Release_Shared_Ini(file);  // changes nothing: never writes
  return value;
}

void Write_Ini_String(const std::string& section, const std::string& key, const std::string& value) {
  const std::string file = Settings_File_Name();
  Hold_Shared_Ini(file).Write_String(section, key, value);
  // Written at once unless the settings are held (by the main window, until its shut-down).
  Release_Shared_Ini(file);
}

bool Ask_Yes_No(const std::string& caption, const std::string& text) {
  // Pending events are processed before the modal dialog opens. Only the Yes button yields true.
  Process_Messages();
  TMessage_Request r;
  r.caption = caption;
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtConfirmation;
  r.buttons = mbYes | mbNo;
  r.centre_on_main_window = true;
  return Message_Sink().Message(r) == mrYes;
}

// Shows a single Yes button; the answer is discarded.
void Show_Message(const std::string& caption, const std::string& text) {
  Process_Messages();
  TMessage_Request r;
  r.caption = caption;
  r.text = text;
  r.kind = TMsg_Dlg_Type::mtConfirmation;
  r.buttons = mbYes;
  Message_Sink().Message(r);
}

void Register_File_Type(const std::string& extension, const std::string& program) {
  std::string error;
  // Registration failures are shown as an error dialog; success shows nothing.
  if (!Register_File_Type_Xdg(extension, program, error)) {
    TMessage_Request r;
    r.caption = "ERROR";
    r.text = error;
    r.kind = TMsg_Dlg_Type::mtError;
    r.buttons = mbOK;
    Message_Sink().Message(r);
  }
}

}  // namespace qrn
