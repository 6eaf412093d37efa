#pragma once
// Toolkit-free half of the volume viewer: its settings, the state the settings file keeps.

#include <array>
#include <cstdint>

namespace qrn {

// Everything of the volume viewer that qrn.ini stores: textures, tools, clipping box and angles, colour
// table, opacity ramp, lighting, stereo, the slice planes. The main window holds it until the volume
// viewer exists, and the volume viewer takes it over whole.
struct TVolume_Viewer_Settings {
  int32_t Texture_Resolution = 0;
  bool Frame_Visible = false;
  bool FPS_Visible = false;
  bool MIP_Enabled = false;
  int32_t Rotating_Volume_Quality = 64;
  int32_t Volume_Quality = 373;
  std::array<int32_t, 6> Clipping_Planes{};  // X0, X1, Y0, Y1, Z0, Z1 (0-based)
  int32_t Pitch_Angle = 0, Turn_Angle = 0, Roll_Angle = 0;
  int32_t Level = 128, Window = 256;
  int32_t LUT_Kind = 0;
  bool Color_Inversion = false;
  int32_t Transparency_Left = 0, Transparency_Right = 128;
  bool Lighting_Enabled = false;
  int32_t Lighting_Ambient = 10, Lighting_Diffuse = 90;
  bool Stereo_Enabled = false;
  int32_t Stereo_Eye_Distance = 100;
  int32_t Stereo_Kind = 0;
  int32_t Splitter_0 = 0;
  bool Grid_Visible = false;
  std::array<bool, 3> Slice_Visible{true, true, true};
  std::array<int32_t, 3> Slice_Position{};
  bool Slice_Transparency_Enabled = true;
  int32_t Slice_Transparency = 100;
  bool operator==(const TVolume_Viewer_Settings&) const = default;
};

}  // namespace qrn
