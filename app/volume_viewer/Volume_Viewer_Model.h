#pragma once
// Toolkit-free half of the volume viewer: its settings, the state the settings file keeps.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/Scene_Model.h"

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

// ---------------------------------------------------------------------------------------------------
// Readiness

extern const char* const Volume_No_File_Text;
extern const char* const Volume_No_3D_Textures_Text;
extern const char* const Volume_No_Shader_Text;

// The readiness test of every render. When not ready, `Set_Text` tells whether the HUD text is to show
// `Text` (false when only an open update group blocks: the text stays as it is).
struct TRender_Readiness {
  bool Ready = false;
  bool Set_Text = false;
  std::string Text;
};
TRender_Readiness Render_Readiness(bool updating, bool data_loaded, bool textures_3d, bool shaders);

// ---------------------------------------------------------------------------------------------------
// Transfer function

// How the 3D textures hold the study's values: the study's range Minimum..Maximum mapped onto the texels
// 0..255 by the grey table (the voxels as they are, low values on low texels), and the pixel type and
// signedness through which the image viewer colours the same values.
struct TTexel_Values {
  int32_t Minimum = 0, Maximum = 255;
  uint8_t Pixel_Type = 0;
  bool Signed = false;
};

// The 256 entries (0xAARRGGBB) of the transfer function over the 8-bit texture values; the shader reads
// entry i for texel i. Entry i stands for the middle one of the study values texel i holds and takes the
// colour the image viewer gives that value (colour table of the given kind, level/window and
// inversion in study values, so a window reaching past the study's range keeps its slope and offset) and
// the opacity of that value on the ramp of the transparency range. Entries whose value lies under the
// ramp's lower edge carry the edge's colour when blended, and are black and transparent for a maximum
// intensity projection (`mip`), where they add nothing.
std::array<uint32_t, 256> Build_Transfer_Function(int32_t lut_kind, int32_t level, int32_t window, bool inverted,
                                                  int32_t transparency_left, int32_t transparency_right,
                                                  const TTexel_Values& texels, bool mip);

// ---------------------------------------------------------------------------------------------------
// View-aligned slicing

// Corner numbering (signs of x, y, z): 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), 4 (-,-,+), 5 (+,-,+),
// 6 (+,+,+), 7 (-,+,+); their neighbours in table order.
extern const int Box_Corner_Neighbours[8][3];
// The unit cube's 16 line-set nodes (the box outline); nodes 0, 1, 2, 3, 5, 6, 7, 8 are corners 0..7.
extern const TVec3 Box_Line_Nodes[16];

struct TVolume_Slices {
  int32_t Count = 0;                         // slices drawn
  int32_t Quality = 0;                       // the quality used (raised when the box gives fewer than 64 slices)
  double Spacing = 0;                        // distance between slices, display voxels
  std::vector<std::vector<TVec3>> Polygons;  // back to front, each a fan in scene coordinates
};

// Cuts the box (its 8 corners in scene coordinates, centre `centre`) by planes facing the camera at
// `camera`, at the density `quality` (percent; 100 = one slice per display voxel along the view).
// A box of no extent gives no slices and keeps the quality.
TVolume_Slices Slice_Box(const std::array<TVec3, 8>& corners, const TVec3& camera, const TVec3& centre,
                         int32_t quality);

// The polygon where the plane {P : n.(P - camera) = v} cuts the box; `order` holds the corners sorted by
// ascending depth d. Points in fan order.
std::vector<TVec3> Slice_Polygon(const std::array<TVec3, 8>& corners, const std::array<double, 8>& d,
                                 const std::array<int, 8>& order, const TVec3& camera, const TVec3& n, double v);

// ---------------------------------------------------------------------------------------------------
// Set-up geometry

// The smallest power of two not below n (1 for n <= 1).
int32_t Texture_Edge(int32_t n);
// The upper end of a grid along an axis of display size d: d rounded up to a multiple of 10.
int32_t Grid_Maximum(int32_t d);
// The set-up camera position (1.5 Dx, 4 Dy, 2.5 Dz), integer products divided by 100.
TVec3 Setup_Camera_Position(int32_t dx, int32_t dy, int32_t dz);
// The clipping box's centre and edges from its six bounds (X mirrored: X0 is the high edge) in a volume of
// display width dx.
void Clipping_Box_Geometry(const std::array<int32_t, 6>& bounds, int32_t dx, TVec3& position, TVec3& scale);
// Eye positions of the stereo cameras: the left eye on the camera's left (seen looking at the target).
void Stereo_Eye_Positions(const TVec3& camera, const TVec3& target, const TVec3& up, double eye_distance, TVec3& left,
                          TVec3& right);
// Colour mask (red, green, blue) of a stereo pass; all channels for kinds outside 0..3.
std::array<bool, 3> Stereo_Color_Mask(int32_t kind, int32_t pass);

}  // namespace qrn
