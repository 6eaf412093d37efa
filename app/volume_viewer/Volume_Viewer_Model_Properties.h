#pragma once
// Toolkit-free half of the volume viewer's properties: one setter per setting with what it does besides
// storing the value, the interface through which those effects reach the 3D view, and the ranges a
// stored setting is clamped to.

#include <array>
#include <cstdint>
#include <functional>

#include "app/volume_viewer/Volume_Viewer_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model_Interaction.h"

namespace qrn {

// What the 3D view does when a property changes. The volume viewer frame implements it; every call may
// come while an update group is open or without a study, where the frame ignores what it cannot do.
class IVolume_Viewer_View {
 public:
  virtual ~IVolume_Viewer_View() = default;
  // Rebuilds the scene from the settings and redraws (the central refresh).
  virtual void Update_Volume_View() = 0;
  // The clipping box takes the three angles (reset, then pitch, turn, roll).
  virtual void Set_Clipping_Rotation(int32_t pitch, int32_t turn, int32_t roll) = 0;
  // Shows or hides the volume's frame box and the clipping box.
  virtual void Set_Frame_Boxes_Visible(bool visible) = 0;
  // Starts or stops the frame-rate timer and redraw loop (only while the frame is shown) and clears the
  // main window's frame-rate panel.
  virtual void Set_FPS_Display(bool on) = 0;
  // Each grid pair visible when the grids and its slice are both on.
  virtual void Update_Grids() = 0;
  // Moves one slice plane with its grids and rebuilds its texture, small view and crosshairs.
  virtual void Move_Slice(int32_t kind) = 0;
  virtual void Update_Slice_Textures() = 0;
  // Redraws the scene at once, outside the event loop's update.
  virtual void Repaint_Now() = 0;
  virtual void Update_Stereo_Cameras() = 0;
  // Both 3D textures are to be loaded again before the next render.
  virtual void Reload_Textures() = 0;
};

// Ranges of the settings (those of the main window's controls); a stored value outside them is clamped.
struct TVolume_Setting_Ranges {
  static constexpr int32_t Quality_Min = 1, Quality_Max = 1000;
  static constexpr int32_t Angle_Min = -90, Angle_Max = 90;
  static constexpr int32_t Percent_Min = 0, Percent_Max = 100;
  static constexpr int32_t Eye_Distance_Min = 1, Eye_Distance_Max = 200;
};
// Clamps every setting to its range: qualities, angles, percentages, eye distance, the kinds, and no
// negative clipping bound or slice position.
TVolume_Viewer_Settings Clamp_Volume_Viewer_Settings(TVolume_Viewer_Settings s);
// Clamps the slice positions to 0..count - 1 and the clipping bounds to 0..display edge - 1 of a study
// (counts axial, coronal, sagittal; display edges x, y, z). Zero counts or edges clamp to 0.
void Clamp_To_Study(TVolume_Viewer_Settings& s, const std::array<int32_t, 3>& slice_counts,
                    const std::array<int32_t, 3>& display_edges);

// The properties of the volume viewer. Each setter does nothing when the value equals the stored one;
// otherwise it stores it and runs its effects in order: LUT (the transfer texture is rebuilt at the next
// render), interaction (the interaction quality starts), refresh and the view calls named at the setter.
class TVolume_Viewer_Properties {
 public:
  explicit TVolume_Viewer_Properties(TVolume_Viewer_Settings& settings) : s_(settings) { Sync_Quality(); }

  const TVolume_Viewer_Settings& Settings() const { return s_; }
  IVolume_Viewer_View* View = nullptr;  // not owned; none: values are only stored
  TInteraction_Quality Quality;         // Current_Quality and Lighting_Active of the renderer
  bool LUT_Changed = false;
  // The study's texture rebuild at another resolution (0..2); none without a study.
  std::function<void(int32_t)> Change_Texture_Resolution;
  // Slice counts of the study (axial, coronal, sagittal) that the positions are clamped to; 0: none.
  std::array<int32_t, 3> Slice_Counts{};

  void Set_Level(int32_t value);
  void Set_Window(int32_t value);
  void Set_LUT_Kind(int32_t value);
  void Set_Color_Inversion(bool value);
  void Set_Transparency_Left(int32_t value);
  void Set_Transparency_Right(int32_t value);
  void Set_Volume_Quality(int32_t value);
  void Set_Rotating_Volume_Quality(int32_t value);
  // Bound 0..5: X0, X1, Y0, Y1, Z0, Z1 (0-based display voxels).
  void Set_Clipping_Plane(int bound, int32_t value);
  void Set_Clipping_Plane_X_0(int32_t v) { Set_Clipping_Plane(0, v); }
  void Set_Clipping_Plane_X_1(int32_t v) { Set_Clipping_Plane(1, v); }
  void Set_Clipping_Plane_Y_0(int32_t v) { Set_Clipping_Plane(2, v); }
  void Set_Clipping_Plane_Y_1(int32_t v) { Set_Clipping_Plane(3, v); }
  void Set_Clipping_Plane_Z_0(int32_t v) { Set_Clipping_Plane(4, v); }
  void Set_Clipping_Plane_Z_1(int32_t v) { Set_Clipping_Plane(5, v); }
  void Set_Clipping_Pitch(int32_t degrees);
  void Set_Clipping_Turn(int32_t degrees);
  void Set_Clipping_Roll(int32_t degrees);
  void Set_Volume_MIP(bool value);
  void Set_Frame_Visible(bool value);
  void Set_FPS_Visible(bool value);
  void Set_Grid_Visible(bool value);
  void Set_Slice_Visible(int32_t kind, bool value);
  // Index 0-based, clamped to the study's slices of that kind (without a study only to 0 and above).
  void Set_Slice_Position(int32_t kind, int32_t index);
  void Set_Slice_Transparency_Enabled(bool value);
  void Set_Slice_Transparency(int32_t percent);
  // Also switches the active lighting at once; the end of a running interaction keeps it.
  void Set_Lighting_Enabled(bool value);
  void Set_Lighting_Ambient(int32_t percent);
  void Set_Lighting_Diffuse(int32_t percent);
  void Set_Stereo_Enabled(bool value);
  void Set_Stereo_Kind(int32_t value);
  void Set_Stereo_Eye_Distance(int32_t value);
  // Compared as a byte: the study rebuilds its textures at the new resolution, then both are reloaded.
  void Set_Texture_Resolution(int32_t value);

  // Takes the quality settings over after the settings were replaced whole.
  void Sync_Quality();

  // False for kinds other than 0..2.
  bool Get_Slice_Visible(int32_t kind) const;
  // 0 for kinds other than 0..2.
  int32_t Get_Slice_Position(int32_t kind) const;

 private:
  void Interaction();
  void Refresh();
  void Refresh_And_Repaint_Twice();
  void Set_Clipping_Angle(int32_t& angle, int32_t degrees);

  TVolume_Viewer_Settings& s_;
};

}  // namespace qrn
