// The volume viewer's actions and controls in the main window: each passes one value to the volume
// viewer's properties under the busy guard, while the volume viewer is active unless said otherwise.

#include <QComboBox>
#include <QTimer>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/Status_Bar_Unit.h"
#include "scene/Scene_Unit.h"

namespace qrn {

// Wires the volume controls' final changes to the volume viewer's properties, plus the properties'
// texture-rebuild hook. It must run after the controls exist, since it reads each control pointer
// here.
void TMain_Form::Connect_Volume_Controls() {
  // The rebuild reaches the study only while a study is loaded and DICOM_Data exists.
  // Close_If_Pending runs in either case, so a close asked for during an earlier wait is not lost.
  Volume_Viewer_Properties.Change_Texture_Resolution = [this](int32_t resolution) {
    if (Data_Loaded && DICOM_Data) DICOM_Data->Change_Texture_Resolution(uint8_t(resolution));
    // The status window let events run: a close asked for meanwhile happens now.
    Close_If_Pending();
  };
  // For a setter `set`, builds a handler that runs Volume_Setter(set) inside Guarded. Every
  // control wired this way thus goes through Volume_Setter's busy test and active-viewer test, and
  // a value changed while another viewer is active stays only in its control.
  auto final_change = [this](auto set) { return [this, set] { Guarded([this, set] { Volume_Setter(set); }); }; };
  using P = TVolume_Viewer_Properties;
  // Index k gives axial 0, coronal 1 and sagittal 2, the same order Set_Axis_Slice_Value and
  // Volume_Controls_Settings use.
  TOXT_Button_Slider_Edit* axes[3] = {Axis_Axial_BSE, Axis_Coronal_BSE, Axis_Sagittal_BSE};
  for (int32_t k = 0; k < 3; ++k) {
    TOXT_Button_Slider_Edit* c = axes[k];
    // c and k are captured by value, so each handler reads its own control. The control's value is
    // passed one lower: a control value of 1 becomes slice position 0.
    c->OnFinalChange = final_change([c, k](P& p) { p.Set_Slice_Position(k, c->Value() - 1); });
  }
  Axis_Transparency_BSE->OnFinalChange =
      final_change([this](P& p) { p.Set_Slice_Transparency(Axis_Transparency_BSE->Value()); });
  Clipping_Volume_Quality_BSE->OnFinalChange =
      final_change([this](P& p) { p.Set_Volume_Quality(Clipping_Volume_Quality_BSE->Value()); });
  Clipping_Rotating_Volume_Quality_BSE->OnFinalChange =
      final_change([this](P& p) { p.Set_Rotating_Volume_Quality(Clipping_Rotating_Volume_Quality_BSE->Value()); });
  // Index b runs X_0, X_1, Y_0, Y_1, Z_0, Z_1 as 0..5, the order Volume_Controls_Settings uses to
  // fill Clipping_Planes.
  TOXT_Button_Slider_Edit* planes[6] = {Clipping_Plane_X_0_BSE, Clipping_Plane_X_1_BSE, Clipping_Plane_Y_0_BSE,
                                        Clipping_Plane_Y_1_BSE, Clipping_Plane_Z_0_BSE, Clipping_Plane_Z_1_BSE};
  for (int b = 0; b < 6; ++b) {
    TOXT_Button_Slider_Edit* c = planes[b];
    // As with the axes, a plane control value of 1 is passed as plane position 0.
    c->OnFinalChange = final_change([c, b](P& p) { p.Set_Clipping_Plane(b, c->Value() - 1); });
  }
  Clipping_Pitch_BSE->OnFinalChange = final_change([this](P& p) { p.Set_Clipping_Pitch(Clipping_Pitch_BSE->Value()); });
  Clipping_Turn_BSE->OnFinalChange = final_change([this](P& p) { p.Set_Clipping_Turn(Clipping_Turn_BSE->Value()); });
  Clipping_Roll_BSE->OnFinalChange = final_change([this](P& p) { p.Set_Clipping_Roll(Clipping_Roll_BSE->Value()); });
  Lighting_Ambient_E->OnFinalChange =
      final_change([this](P& p) { p.Set_Lighting_Ambient(Lighting_Ambient_E->Value()); });
  Lighting_Diffuse_E->OnFinalChange =
      final_change([this](P& p) { p.Set_Lighting_Diffuse(Lighting_Diffuse_E->Value()); });
  // The eye-distance control goes through its action handler, which does its own Volume_Setter
  // call. The control and the action therefore share one path.
  Stereo_Eye_Distance_BSE->OnFinalChange = [this] { Guarded([this] { Stereo_Eye_Distance_AExecute(); }); };
  // The frame-rate button is not linked to its action: its click runs the handler itself.
  Tools_FPS_Visible_B->OnClick = [this] { Guarded([this] { Tools_FPS_Visible_AExecute(); }); };
}

// Lets a viewer frame move an axis control. A kind outside 0..2 is ignored, and the value is
// written to the control as given.
void TMain_Form::Set_Axis_Slice_Value(int32_t kind, int32_t value) {
  TOXT_Button_Slider_Edit* axes[3] = {Axis_Axial_BSE, Axis_Coronal_BSE, Axis_Sagittal_BSE};
  if (kind >= 0 && kind <= 2) axes[kind]->Set_Value(value);
}

// Shared entry for the volume setters. While Busy is set, a nested call returns with no effect;
// otherwise the guard holds Busy until return. Nothing reaches the properties unless the volume
// viewer is the active one.
void TMain_Form::Volume_Setter(const std::function<void(TVolume_Viewer_Properties&)>& set) {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  if (Active_Viewer != vkVolume) return;
  set(Volume_Viewer_Properties);
}

// ---- tools, axes, resolution, lighting ----

void TMain_Form::Tools_Frame_Visible_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Frame_Visible(Tools_Frame_Visible_B->Down()); });
}
void TMain_Form::Tools_FPS_Visible_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_FPS_Visible(Tools_FPS_Visible_B->Down()); });
}
void TMain_Form::Tools_Volume_MIP_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Volume_MIP(Tools_Volume_MIP_B->Down()); });
}
void TMain_Form::Axis_Axial_Enabled_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Slice_Visible(0, Axis_Axial_BSE->Button_Down()); });
}
void TMain_Form::Axis_Coronal_Enabled_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Slice_Visible(1, Axis_Coronal_BSE->Button_Down()); });
}
void TMain_Form::Axis_Sagittal_Enabled_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Slice_Visible(2, Axis_Sagittal_BSE->Button_Down()); });
}
void TMain_Form::Axis_Transparency_Enabled_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Slice_Transparency_Enabled(Axis_Transparency_BSE->Button_Down()); });
}
// Resolution 0 is low, 1 medium and 2 high, matching the button order in Show_Texture_Resolution.
void TMain_Form::Resolution_Low_AExecute() { Change_Texture_Resolution(0); }
void TMain_Form::Resolution_Medium_AExecute() { Change_Texture_Resolution(1); }
void TMain_Form::Resolution_High_AExecute() { Change_Texture_Resolution(2); }

void TMain_Form::Change_Texture_Resolution(int32_t resolution) {
  // The build lets events run while the window is busy: the volume viewer's handlers drop what is
  // changed meanwhile, so afterwards the viewer takes over what its controls show. A resolution clicked
  // meanwhile is dropped too: the buttons go back to the resolution in use.
  const int32_t before = Volume_Viewer_State.Texture_Resolution;
  // Passes the new resolution through Volume_Setter. So the request is dropped while busy or while
  // another viewer is active, and the stored resolution then stays as it was.
  Volume_Setter([resolution](auto& p) { p.Set_Texture_Resolution(resolution); });
  // The controls are re-applied only when the stored resolution actually changed and the volume
  // viewer is still active. For example, medium (1) to high (2) re-applies; clicking medium again
  // while on medium does not.
  if (Volume_Viewer_State.Texture_Resolution != before && Active_Viewer == vkVolume) {
    // While the guard holds Busy, the control handlers fired by re-applying the settings return at
    // once instead of feeding values back.
    const TBusy_Guard guard(Busy);
    Apply_Volume_Viewer_Settings(Volume_Controls_Settings());
    Stereo_Tools_P->Set_Enabled(Volume_Viewer_State.Stereo_Enabled);
    Set_Ruler_Kind(Volume_Viewer_State.LUT_Kind);
  }
  // Runs on every path, so the pressed button always shows the resolution in use, even after a
  // dropped click.
  Show_Texture_Resolution();
}

// Starts from the stored state, so fields with no control, such as the texture resolution, keep
// their stored values.
TVolume_Viewer_Settings TMain_Form::Volume_Controls_Settings() const {
  TVolume_Viewer_Settings v = Volume_Viewer_State;
  v.Frame_Visible = Tools_Frame_Visible_B->Down();
  v.FPS_Visible = Tools_FPS_Visible_B->Down();
  v.MIP_Enabled = Tools_Volume_MIP_B->Down();
  v.Grid_Visible = Tools_Grid_Visible_B->Down();
  const TOXT_Button_Slider_Edit* axes[3] = {Axis_Axial_BSE, Axis_Coronal_BSE, Axis_Sagittal_BSE};
  for (size_t k = 0; k < 3; ++k) {
    v.Slice_Visible[k] = axes[k]->Button_Down();
    v.Slice_Position[k] = axes[k]->Value() - 1;
  }
  v.Slice_Transparency_Enabled = Axis_Transparency_BSE->Button_Down();
  v.Slice_Transparency = Axis_Transparency_BSE->Value();
  v.Volume_Quality = Clipping_Volume_Quality_BSE->Value();
  v.Rotating_Volume_Quality = Clipping_Rotating_Volume_Quality_BSE->Value();
  const TOXT_Button_Slider_Edit* planes[6] = {Clipping_Plane_X_0_BSE, Clipping_Plane_X_1_BSE, Clipping_Plane_Y_0_BSE,
                                              Clipping_Plane_Y_1_BSE, Clipping_Plane_Z_0_BSE, Clipping_Plane_Z_1_BSE};
  for (size_t b = 0; b < 6; ++b) v.Clipping_Planes[b] = planes[b]->Value() - 1;
  v.Pitch_Angle = Clipping_Pitch_BSE->Value();
  v.Turn_Angle = Clipping_Turn_BSE->Value();
  v.Roll_Angle = Clipping_Roll_BSE->Value();
  v.Level = Level_Window_S->Level();
  v.Window = Level_Window_S->Window();
  // A combo box with no current item reports -1; std::max turns that into LUT kind 0.
  v.LUT_Kind = std::max(0, Level_Window_LUT_Kind_CB->currentIndex());
  v.Color_Inversion = Level_Window_Inversion_B->Down();
  v.Transparency_Left = Transparency_S->Left_Value();
  v.Transparency_Right = Transparency_S->Right_Value();
  v.Lighting_Enabled = Lighting_Enable_B->Down();
  v.Lighting_Ambient = Lighting_Ambient_E->Value();
  v.Lighting_Diffuse = Lighting_Diffuse_E->Value();
  v.Stereo_Enabled = Stereo_Eye_Distance_BSE->Button_Down();
  v.Stereo_Eye_Distance = Stereo_Eye_Distance_BSE->Value();
  const TOXT_Speed_Button* anaglyph[4] = {Stereo_Red_Blue_B, Stereo_Blue_Red_B, Stereo_Red_Green_B, Stereo_Green_Red_B};
  // The last pressed anaglyph button wins. If none is pressed, Stereo_Kind keeps the stored value.
  // Index k follows the Set_Stereo_Kind numbers of the four stereo actions.
  for (int32_t k = 0; k < 4; ++k)
    if (anaglyph[k]->Down()) v.Stereo_Kind = k;
  return v;
}
void TMain_Form::Show_Texture_Resolution() {
  TOXT_Speed_Button* buttons[3] = {Resolution_Low_B, Resolution_Medium_B, Resolution_High_B};
  const int32_t resolution = Volume_Viewer_State.Texture_Resolution;
  // A stored resolution outside 0..2 leaves every resolution button as it is.
  if (resolution >= 0 && resolution <= 2) buttons[resolution]->Set_Down(true);
}
void TMain_Form::Lighting_Enable_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Lighting_Enabled(Lighting_Enable_B->Down()); });
}

// ---- stereo ----

void TMain_Form::Stereo_Enable_AExecute() {
  // Not routed through Volume_Setter, because the stereo tools panel must follow the button
  // whichever viewer is active. Only the property update depends on the active viewer.
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  const bool on = Stereo_Eye_Distance_BSE->Button_Down();
  if (Active_Viewer == vkVolume) Volume_Viewer_Properties.Set_Stereo_Enabled(on);
  Stereo_Tools_P->Set_Enabled(on);  // whichever viewer is active
}
void TMain_Form::Stereo_Eye_Distance_AExecute() {
  Volume_Setter([this](auto& p) { p.Set_Stereo_Eye_Distance(Stereo_Eye_Distance_BSE->Value()); });
}
void TMain_Form::Stereo_Red_Blue_AExecute() {
  Volume_Setter([](auto& p) { p.Set_Stereo_Kind(0); });
}
void TMain_Form::Stereo_Blue_Red_AExecute() {
  Volume_Setter([](auto& p) { p.Set_Stereo_Kind(1); });
}
void TMain_Form::Stereo_Red_Green_AExecute() {
  Volume_Setter([](auto& p) { p.Set_Stereo_Kind(2); });
}
void TMain_Form::Stereo_Green_Red_AExecute() {
  Volume_Setter([](auto& p) { p.Set_Stereo_Kind(3); });
}

// ---- clipping resets: any viewer, no busy test; the control's final change passes the value on ----

void TMain_Form::Clipping_Quality_AExecute() { Clipping_Volume_Quality_BSE->Set_Value(373); }
void TMain_Form::Clipping_Rotating_Volume_Quality_AExecute() { Clipping_Rotating_Volume_Quality_BSE->Set_Value(64); }
void TMain_Form::Clipping_X_0_AExecute() { Clipping_Plane_X_0_BSE->Set_Value(Clipping_Plane_X_0_BSE->MaxValue()); }
void TMain_Form::Clipping_X_1_AExecute() { Clipping_Plane_X_1_BSE->Set_Value(Clipping_Plane_X_1_BSE->MinValue()); }
void TMain_Form::Clipping_Y_0_AExecute() { Clipping_Plane_Y_0_BSE->Set_Value(Clipping_Plane_Y_0_BSE->MinValue()); }
void TMain_Form::Clipping_Y_1_AExecute() { Clipping_Plane_Y_1_BSE->Set_Value(Clipping_Plane_Y_1_BSE->MaxValue()); }
void TMain_Form::Clipping_Z_0_AExecute() { Clipping_Plane_Z_0_BSE->Set_Value(Clipping_Plane_Z_0_BSE->MinValue()); }
void TMain_Form::Clipping_Z_1_AExecute() { Clipping_Plane_Z_1_BSE->Set_Value(Clipping_Plane_Z_1_BSE->MaxValue()); }

// Sets the angle control to 0 and, when a volume viewer frame exists, resets that frame's clipping
// rotation directly. Without a frame, only the control changes.
void TMain_Form::Reset_Clipping_Angle(TOXT_Button_Slider_Edit* control) {
  control->Set_Value(0);
  if (Volume_Viewer_Frame) Volume_Viewer_Frame->Reset_Clipping_Rotation();
}
void TMain_Form::Clipping_Pitch_AExecute() { Reset_Clipping_Angle(Clipping_Pitch_BSE); }
void TMain_Form::Clipping_Turn_AExecute() { Reset_Clipping_Angle(Clipping_Turn_BSE); }
void TMain_Form::Clipping_Roll_AExecute() { Reset_Clipping_Angle(Clipping_Roll_BSE); }

// ---- camera: any viewer ----

namespace {

// Shared by the three camera-turn actions: axis 0 is X, 1 is Y and 2 is Z. It returns at once
// while busy, or when there is no frame or camera.
void Turn_Camera_Up(TMain_Form& form, int axis) {
  if (form.Busy) return;
  const TBusy_Guard guard(form.Busy);
  TVolume_Viewer_Frame* f = form.Volume_Viewer_Frame;
  if (!f || !f->Volume_Camera) return;
  f->Volume_Camera->Up = Turn_Up_Vector(f->Volume_Camera->Up, axis);
  // The stereo cameras are updated after the up vector changes, so they follow the turned main
  // camera before the redraw.
  f->Update_Stereo_Cameras();
  f->Invalidate();
}

}  // namespace

void TMain_Form::Camera_Turn_X_Axis_AExecute() { Turn_Camera_Up(*this, 0); }
void TMain_Form::Camera_Turn_Y_Axis_AExecute() { Turn_Camera_Up(*this, 1); }
void TMain_Form::Camera_Turn_Z_Axis_AExecute() { Turn_Camera_Up(*this, 2); }

void TMain_Form::Camera_Rotate_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  QTimer* rotation = Volume_Viewer_Frame->Rotation_GL_Cadencer;
  // Toggles the rotation timer and keeps the rotate button pressed exactly while the timer runs.
  if (rotation->isActive()) {
    rotation->stop();
    Camera_Rotate_B->Set_Down(false);
  } else {
    rotation->start();
    Camera_Rotate_B->Set_Down(true);
  }
}

}  // namespace qrn
