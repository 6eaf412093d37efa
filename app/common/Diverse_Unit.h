#pragma once
// Shared utility routines: colour lookup tables, pixel-type and slice-kind tables, settings file access,
// message-box wrappers, file association and the message pump step.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Color_Unit.h"
#include "base/Message_Pump_Unit.h"  // Process_Messages
#include "base/Numeric_Unit.h"       // Str_To_Int_Default

namespace qrn {

// The help page: opened by the main window's help action, shown by the program information window.
inline constexpr const char* Help_Page_Url = "https://en.wikipedia.org/wiki/DICOM";

// 98304 colours for the voxel values -32768..65535 (index = value + 32768).
constexpr int LUT_Offset = 32768;
constexpr int LUT_Size = 98304;
using TColor_LUT = std::array<TColor32, LUT_Size>;

using TPixel_Type = uint8_t;  // 0 8 bits, 1 12 bits, 2 16 bits, 3 24 bits, 4 32 bits, 5 other (colour)
constexpr int Pixel_Type_Count = 6;
extern const int32_t Pixel_Type_Bits[Pixel_Type_Count];
extern const int32_t Pixel_Type_Levels[Pixel_Type_Count];
extern const int32_t Pixel_Type_Windows[Pixel_Type_Count];
extern const uint8_t Pixel_Type_LUT_Kinds[Pixel_Type_Count];
extern const bool Pixel_Type_Inverted[Pixel_Type_Count];
extern const bool Pixel_Type_Signed[Pixel_Type_Count];

using TSlice_Kind = uint8_t;  // 0 axial, 1 coronal, 2 sagittal, 3 histogram, 4 undefined
constexpr int Slice_Kind_Count = 5;
extern const char* const Slice_Kind_Names[Slice_Kind_Count];
extern const TColor32 Slice_Kind_Colors[Slice_Kind_Count];

constexpr int LUT_Kind_Count = 4;
extern const char* const LUT_Kind_Names[LUT_Kind_Count];

// Fills the entries of the pixel type's value range. Pixel types 3, 4 and any unknown type are refused
// (nothing written); kinds above 3 write nothing; a window of 0 or less counts as 1.
void Build_Color_LUT(TColor_LUT& lut, uint8_t lut_kind, uint8_t pixel_type, int32_t level, int32_t window,
                     bool inverted, bool is_signed);

// The HSL-to-RGB conversion of the bitmap library (each argument 0..1; hue taken modulo 1).
TColor32 HSL_To_RGB(float h, float s, float l);

std::pair<uint8_t, uint8_t> Get_Plane_Axes(uint8_t slice_kind);
int32_t Get_Significant_Bits(int32_t n);

// The settings file ($XDG_CONFIG_HOME/qrn/qrn.ini), through its shared copy (Hold_Shared_Ini): while a
// holder keeps it, reads and writes stay in memory; otherwise a write saves the file at once. A write
// error raises EIniFileException.
std::string Read_Ini_String(const std::string& section, const std::string& key);
void Write_Ini_String(const std::string& section, const std::string& key, const std::string& value);

bool Ask_Yes_No(const std::string& caption, const std::string& text);
void Show_Message(const std::string& caption, const std::string& text);

// Makes `program` the handler of files with `extension`; a failure is reported through the message sink.
void Register_File_Type(const std::string& extension, const std::string& program);

}  // namespace qrn
