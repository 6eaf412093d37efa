/*
 * Implements the property setters and the clamps of stored settings. Each setter writes into the
 * settings object the properties refer to and returns early, through QRN_STORE, when the value is
 * unchanged. Otherwise it raises LUT_Changed, starts the interaction quality through Quality, and
 * calls the view, in that order. Sync_Quality copies the quality fields into Quality, and the
 * quality and lighting setters call it after storing. Without a View, the setters only store
 * values and update Quality. The two clamp functions work on whole settings: one against the fixed
 * ranges, the other against a study's sizes.
 */
#include "app/volume_viewer/Volume_Viewer_Model_Properties.h"

#include <algorithm>

namespace qrn {

TVolume_Viewer_Settings Clamp_Volume_Viewer_Settings(TVolume_Viewer_Settings s) {
  using R = TVolume_Setting_Ranges;
  // Texture resolution, LUT kind and stereo kind are index values and are clamped to 0..2, 0..2
  // and 0..3. For example, a stored LUT kind of 5 becomes 2.
  s.Texture_Resolution = std::clamp(s.Texture_Resolution, 0, 2);
  s.Volume_Quality = std::clamp(s.Volume_Quality, R::Quality_Min, R::Quality_Max);
  s.Rotating_Volume_Quality = std::clamp(s.Rotating_Volume_Quality, R::Quality_Min, R::Quality_Max);
  // The three clipping angles share -90..90, so a pitch of 120 becomes 90 and a roll of -95
  // becomes -90.
  for (int32_t* a : {&s.Pitch_Angle, &s.Turn_Angle, &s.Roll_Angle}) *a = std::clamp(*a, R::Angle_Min, R::Angle_Max);
  s.LUT_Kind = std::clamp(s.LUT_Kind, 0, 2);
  s.Lighting_Ambient = std::clamp(s.Lighting_Ambient, R::Percent_Min, R::Percent_Max);
  s.Lighting_Diffuse = std::clamp(s.Lighting_Diffuse, R::Percent_Min, R::Percent_Max);
  s.Slice_Transparency = std::clamp(s.Slice_Transparency, R::Percent_Min, R::Percent_Max);
  s.Stereo_Eye_Distance = std::clamp(s.Stereo_Eye_Distance, R::Eye_Distance_Min, R::Eye_Distance_Max);
  s.Stereo_Kind = std::clamp(s.Stereo_Kind, 0, 3);
  // Only the lower bound is set here, because the upper bound depends on a study's size;
  // Clamp_To_Study applies it.
  for (int32_t& b : s.Clipping_Planes) b = std::max(b, 0);
  for (int32_t& p : s.Slice_Position) p = std::max(p, 0);
  return s;
}

void Clamp_To_Study(TVolume_Viewer_Settings& s, const std::array<int32_t, 3>& slice_counts,
                    const std::array<int32_t, 3>& display_edges) {
  // A count of 0 makes the upper end max(-1, 0) = 0, so the position becomes 0. With 50 slices,
  // position 70 becomes 49.
  for (size_t k = 0; k < 3; ++k)
    s.Slice_Position[k] = std::clamp(s.Slice_Position[k], 0, std::max(slice_counts[k] - 1, 0));
  // b / 2 maps bounds 0 and 1 to the x edge, 2 and 3 to y, and 4 and 5 to z. For example, bound 3
  // with a y edge of 256 is clamped to 0..255.
  for (size_t b = 0; b < 6; ++b)
    s.Clipping_Planes[b] = std::clamp(s.Clipping_Planes[b], 0, std::max(display_edges[b / 2] - 1, 0));
}

// ---------------------------------------------------------------------------------------------------

void TVolume_Viewer_Properties::Sync_Quality() {
  // Only the configured values are copied; Current_Quality and Lighting_Active keep whatever
  // Quality last set.
  Quality.Volume_Quality = s_.Volume_Quality;
  Quality.Rotating_Volume_Quality = s_.Rotating_Volume_Quality;
  Quality.Lighting_Enabled = s_.Lighting_Enabled;
}

// Only starts the interaction quality; Quality's own timer or end call switches back.
void TVolume_Viewer_Properties::Interaction() { Quality.Start_Interaction(); }

void TVolume_Viewer_Properties::Refresh() {
  // Without a View the stored value stands and nothing is redrawn.
  if (View) View->Update_Volume_View();
}

// A setter's start: nothing when the value is the stored one, else store it.
#define QRN_STORE(field, value)   \
  if ((field) == (value)) return; \
  (field) = (value)

// The return inside QRN_STORE leaves the setter itself, so a repeated value neither flags the LUT
// nor redraws. Level, window and the two opacity sliders start the interaction quality, as they
// are dragged.
void TVolume_Viewer_Properties::Set_Level(int32_t value) {
  QRN_STORE(s_.Level, value);
  LUT_Changed = true;
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Window(int32_t value) {
  QRN_STORE(s_.Window, value);
  LUT_Changed = true;
  Interaction();
  Refresh();
}

// LUT kind and colour inversion rebuild the LUT but do not switch to the interaction quality.
void TVolume_Viewer_Properties::Set_LUT_Kind(int32_t value) {
  QRN_STORE(s_.LUT_Kind, value);
  LUT_Changed = true;
  Refresh();
}

void TVolume_Viewer_Properties::Set_Color_Inversion(bool value) {
  QRN_STORE(s_.Color_Inversion, value);
  LUT_Changed = true;
  Refresh();
}

void TVolume_Viewer_Properties::Set_Transparency_Left(int32_t value) {
  QRN_STORE(s_.Transparency_Left, value);
  LUT_Changed = true;
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Transparency_Right(int32_t value) {
  QRN_STORE(s_.Transparency_Right, value);
  LUT_Changed = true;
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Volume_Quality(int32_t value) {
  // Sync_Quality comes right after the store, so Quality holds the new value before Interaction
  // starts the interaction quality.
  QRN_STORE(s_.Volume_Quality, value);
  Sync_Quality();
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Rotating_Volume_Quality(int32_t value) {
  QRN_STORE(s_.Rotating_Volume_Quality, value);
  Sync_Quality();
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Clipping_Plane(int bound, int32_t value) {
  // A bound outside 0..5 is ignored before it indexes the array. The value itself is not clamped
  // here.
  if (bound < 0 || bound > 5) return;
  QRN_STORE(s_.Clipping_Planes[size_t(bound)], value);
  Interaction();
  Refresh();
}

// angle refers to one of the three angles in the settings, so the store updates that setting. The
// view then gets all three current angles, not only the changed one.
void TVolume_Viewer_Properties::Set_Clipping_Angle(int32_t& angle, int32_t degrees) {
  QRN_STORE(angle, degrees);
  if (View) View->Set_Clipping_Rotation(s_.Pitch_Angle, s_.Turn_Angle, s_.Roll_Angle);
  Interaction();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Clipping_Pitch(int32_t degrees) { Set_Clipping_Angle(s_.Pitch_Angle, degrees); }
void TVolume_Viewer_Properties::Set_Clipping_Turn(int32_t degrees) { Set_Clipping_Angle(s_.Turn_Angle, degrees); }
void TVolume_Viewer_Properties::Set_Clipping_Roll(int32_t degrees) { Set_Clipping_Angle(s_.Roll_Angle, degrees); }

void TVolume_Viewer_Properties::Set_Volume_MIP(bool value) {
  QRN_STORE(s_.MIP_Enabled, value);
  LUT_Changed = true;  // values under the opacity range are drawn otherwise
  Refresh();
}

// Showing the frame boxes is a view call followed by a refresh, with no interaction quality.
void TVolume_Viewer_Properties::Set_Frame_Visible(bool value) {
  QRN_STORE(s_.Frame_Visible, value);
  if (View) View->Set_Frame_Boxes_Visible(value);
  Refresh();
}

void TVolume_Viewer_Properties::Set_FPS_Visible(bool value) {
  // The frame rate and grid setters only make their own view call, without Refresh.
  QRN_STORE(s_.FPS_Visible, value);
  if (View) View->Set_FPS_Display(value);
}

void TVolume_Viewer_Properties::Set_Grid_Visible(bool value) {
  QRN_STORE(s_.Grid_Visible, value);
  if (View) View->Update_Grids();
}

void TVolume_Viewer_Properties::Set_Slice_Visible(int32_t kind, bool value) {
  if (kind < 0 || kind > 2) return;
  QRN_STORE(s_.Slice_Visible[size_t(kind)], value);
  Refresh();
}

void TVolume_Viewer_Properties::Set_Slice_Position(int32_t kind, int32_t index) {
  if (kind < 0 || kind > 2) return;
  // Without a study the stored position stands (the next study clamps it).
  const int32_t count = Slice_Counts[size_t(kind)];
  // The clamp runs before QRN_STORE, so an index that clamps to the stored position does nothing.
  // With 40 slices, 55 becomes 39; with no study, -3 becomes 0.
  index = count > 0 ? std::clamp(index, 0, count - 1) : std::max(index, 0);
  QRN_STORE(s_.Slice_Position[size_t(kind)], index);
  // Moving a slice updates only that plane through Move_Slice; no Refresh follows.
  if (View) View->Move_Slice(kind);
}

void TVolume_Viewer_Properties::Set_Slice_Transparency_Enabled(bool value) {
  // Slice transparency only rebuilds the slice textures, and its percentage is not clamped here.
  QRN_STORE(s_.Slice_Transparency_Enabled, value);
  if (View) View->Update_Slice_Textures();
}

void TVolume_Viewer_Properties::Set_Slice_Transparency(int32_t percent) {
  QRN_STORE(s_.Slice_Transparency, percent);
  if (View) View->Update_Slice_Textures();
}

void TVolume_Viewer_Properties::Set_Lighting_Enabled(bool value) {
  QRN_STORE(s_.Lighting_Enabled, value);
  Sync_Quality();
  // Lighting_Active is set directly, so the change shows at once without waiting for an
  // interaction to end. No Interaction call is made.
  Quality.Lighting_Active = value;
  Refresh();
}

void TVolume_Viewer_Properties::Set_Lighting_Ambient(int32_t percent) {
  QRN_STORE(s_.Lighting_Ambient, percent);
  Refresh();
}

void TVolume_Viewer_Properties::Set_Lighting_Diffuse(int32_t percent) {
  QRN_STORE(s_.Lighting_Diffuse, percent);
  Refresh();
}

// A stereo change is drawn twice at once.
void TVolume_Viewer_Properties::Refresh_And_Repaint_Twice() {
  Refresh();
  if (View) {
    // Both repaints follow Refresh, so they draw the rebuilt scene.
    View->Repaint_Now();
    View->Repaint_Now();
  }
}

void TVolume_Viewer_Properties::Set_Stereo_Enabled(bool value) {
  QRN_STORE(s_.Stereo_Enabled, value);
  Refresh_And_Repaint_Twice();
}

void TVolume_Viewer_Properties::Set_Stereo_Kind(int32_t value) {
  QRN_STORE(s_.Stereo_Kind, value);
  Refresh_And_Repaint_Twice();
}

void TVolume_Viewer_Properties::Set_Stereo_Eye_Distance(int32_t value) {
  QRN_STORE(s_.Stereo_Eye_Distance, value);
  // The interaction quality starts before the stereo cameras are updated and the view refreshes.
  Interaction();
  if (View) View->Update_Stereo_Cameras();
  Refresh();
}

void TVolume_Viewer_Properties::Set_Texture_Resolution(int32_t value) {
  // The comparison uses only the low byte, so a stored 1 and a value of 257 count as equal and
  // nothing happens. The value is stored unclamped.
  if (uint8_t(s_.Texture_Resolution) == uint8_t(value)) return;
  s_.Texture_Resolution = value;
  // The study rebuilds its textures before the view is told to reload them.
  if (Change_Texture_Resolution) Change_Texture_Resolution(value);
  if (View) View->Reload_Textures();
  Refresh();
}

#undef QRN_STORE

bool TVolume_Viewer_Properties::Get_Slice_Visible(int32_t kind) const {
  // The kind is checked before it indexes the array, so kinds outside 0..2 read as hidden.
  return kind >= 0 && kind <= 2 && s_.Slice_Visible[size_t(kind)];
}

int32_t TVolume_Viewer_Properties::Get_Slice_Position(int32_t kind) const {
  return kind >= 0 && kind <= 2 ? s_.Slice_Position[size_t(kind)] : 0;
}

}  // namespace qrn
