// Viewer switching, writing the controls from the viewers, the status bar read-outs, and the
// level/window and transparency controls.

#include <QSignalBlocker>
#include <map>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/Status_Bar_Unit.h"

namespace qrn {

// ---------------------------------------------------------------------------------------------------
// Wiring

void TMain_Form::Connect_Controls() {
  // Turns a member-function pointer into a no-argument callable that runs that handler through
  // Guarded. It is used for every OnFinalChange edit below, so each of these handlers is bound the
  // same way.
  auto guarded = [this](void (TMain_Form::*handler)()) {
    return [this, handler] { Guarded([&] { (this->*handler)(); }); };
  };
  // The changing event passes the tab that is about to become current, plus the allow flag by
  // reference, so Viewer_TCChanging can veto the switch before OnChange fires.
  Viewer_TC->OnChanging = [this](TOXT_Custom_Tab_Control* tc, bool& allow) {
    Viewer_TCChanging(tc->Changing_Tab(), allow);
  };
  // OnChange runs only after the switch was allowed. Viewer_TCChange then picks the frame from the
  // new tab index.
  Viewer_TC->OnChange = [this](TOXT_Custom_Tab_Control*) { Guarded([this] { Viewer_TCChange(); }); };
  // Same veto pattern as the viewer tabs. Image_Selection_TCChanging allows a switch only while a
  // study is loaded.
  Image_Selection_TC->OnChanging = [this](TOXT_Custom_Tab_Control* tc, bool& allow) {
    Image_Selection_TCChanging(tc->Changing_Tab(), allow);
  };
  Image_Selection_TC->OnChange = [this](TOXT_Custom_Tab_Control*) { Guarded([this] { Image_Selection_TCChange(); }); };
  // Final-change events fire when an edit's value is committed. The handler pushes the committed
  // value to the active viewer.
  Image_Selection_BSE->OnFinalChange = guarded(&TMain_Form::Image_Selection_BSEFinalChange);
  Zoom_E->OnFinalChange = guarded(&TMain_Form::Zoom_EFinalChange);
  // Whoever moves a slider, its four edits show the new values at once.
  Level_Window_S->OnChange = [this] {
    // The handler runs first. Show_Slider_Values runs regardless, because Level_Window_SChange
    // returns early while Busy or when the edits already match, and the edits must still track the
    // slider.
    Guarded([this] { Level_Window_SChange(); });
    Show_Slider_Values(Level_Window_Group());
  };
  // The four level/window edits share Slider_Edit_Final_Change. Only the slider value they address
  // differs.
  Level_Window_Level_E->OnFinalChange = guarded(&TMain_Form::Level_Window_Level_EFinalChange);
  Level_Window_Window_E->OnFinalChange = guarded(&TMain_Form::Level_Window_Window_EFinalChange);
  Level_Window_Left_E->OnFinalChange = guarded(&TMain_Form::Level_Window_Left_EFinalChange);
  Level_Window_Right_E->OnFinalChange = guarded(&TMain_Form::Level_Window_Right_EFinalChange);
  // Only the user's choice runs the handler (writes from code go through Set_LUT_Kind_Index).
  connect(Level_Window_LUT_Kind_CB, qOverload<int>(&QComboBox::activated), this,
          [this](int) { Guarded([this] { Level_Window_LUT_Kind_CBChange(); }); });
  // Same order as the level/window slider: Transparency_SChange returns while Busy, yet the four
  // edits are still refreshed afterwards.
  Transparency_S->OnChange = [this] {
    Guarded([this] { Transparency_SChange(); });
    Show_Slider_Values(Transparency_Group());
  };
  // Typed transparency values reach the volume viewer through Hand_Transparency_To_Volume_Viewer.
  Transparency_Level_E->OnFinalChange = guarded(&TMain_Form::Transparency_Level_EFinalChange);
  Transparency_Window_E->OnFinalChange = guarded(&TMain_Form::Transparency_Window_EFinalChange);
  Transparency_Left_E->OnFinalChange = guarded(&TMain_Form::Transparency_Left_EFinalChange);
  Transparency_Right_E->OnFinalChange = guarded(&TMain_Form::Transparency_Right_EFinalChange);
  Connect_Volume_Controls();
}

void TMain_Form::Set_Ruler_Kind(int lut_kind) {
  // Only kinds 0 to 2 index LUT_Ruler_Kinds. Any other value, such as -1 or 5, shows the ruler of
  // kind 0.
  if (lut_kind < 0 || lut_kind > 2) lut_kind = 0;
  Level_Window_S->Set_Ruler_Kind(LUT_Ruler_Kinds[size_t(lut_kind)]);
}

void TMain_Form::Set_LUT_Kind_Index(int index) {
  // The blocker suppresses the combo's signals until the end of this scope, so writing the index
  // from code notifies no listener.
  const QSignalBlocker block(Level_Window_LUT_Kind_CB);
  Level_Window_LUT_Kind_CB->setCurrentIndex(index);
}

// The volume viewer exists, the graphics system has 3D textures and the textures of the study were built.
bool TMain_Form::Volume_Viewer_Available() const {
  return Volume_Viewer_Frame && Volume_Viewer_Frame->Textures_3D_Supported && Volume_Textures_Ready;
}

void TMain_Form::Volume_Update_Group(const std::function<void(TVolume_Viewer_Properties&)>& set) {
  // The frame may not exist. The properties are still changed then, only without the
  // Begin_Update/End_Update bracket around the setters.
  TVolume_Viewer_Frame* f = Volume_Viewer_Frame;
  if (f) f->Begin_Update();
  set(Volume_Viewer_Properties);
  if (f) f->End_Update();
  // The properties' view is the frame; the refresh takes over what the setters stored inside the group.
  if (IVolume_Viewer_View* view = Volume_Viewer_Properties.View) view->Update_Volume_View();
}

// Copies stored settings into the live properties one setter at a time. Splitter_0 is not a
// property and goes straight into Volume_Viewer_State.
void TMain_Form::Apply_Volume_Viewer_Settings(const TVolume_Viewer_Settings& v) {
  TVolume_Viewer_Properties& p = Volume_Viewer_Properties;
  Volume_Viewer_State.Splitter_0 = v.Splitter_0;
  p.Set_Grid_Visible(v.Grid_Visible);
  // k walks the three slice axes in the order axial, coronal, sagittal, the same order
  // Update_Controls uses for its axis controls.
  for (int32_t k = 0; k < 3; ++k) {
    p.Set_Slice_Visible(k, v.Slice_Visible[size_t(k)]);
    p.Set_Slice_Position(k, v.Slice_Position[size_t(k)]);
  }
  p.Set_Slice_Transparency_Enabled(v.Slice_Transparency_Enabled);
  p.Set_Slice_Transparency(v.Slice_Transparency);
  p.Set_Frame_Visible(v.Frame_Visible);
  p.Set_FPS_Visible(v.FPS_Visible);
  p.Set_Volume_MIP(v.MIP_Enabled);
  p.Set_Volume_Quality(v.Volume_Quality);
  p.Set_Rotating_Volume_Quality(v.Rotating_Volume_Quality);
  // The six clipping planes are ordered X near, X far, Y near, Y far, Z near, Z far, matching the
  // planes array in Update_Controls.
  for (int b = 0; b < 6; ++b) p.Set_Clipping_Plane(b, v.Clipping_Planes[size_t(b)]);
  p.Set_Clipping_Pitch(v.Pitch_Angle);
  p.Set_Clipping_Turn(v.Turn_Angle);
  p.Set_Clipping_Roll(v.Roll_Angle);
  p.Set_Level(v.Level);
  p.Set_Window(v.Window);
  p.Set_LUT_Kind(v.LUT_Kind);
  p.Set_Color_Inversion(v.Color_Inversion);
  p.Set_Transparency_Left(v.Transparency_Left);
  p.Set_Transparency_Right(v.Transparency_Right);
  p.Set_Lighting_Enabled(v.Lighting_Enabled);
  p.Set_Lighting_Ambient(v.Lighting_Ambient);
  p.Set_Lighting_Diffuse(v.Lighting_Diffuse);
  p.Set_Stereo_Enabled(v.Stereo_Enabled);
  p.Set_Stereo_Eye_Distance(v.Stereo_Eye_Distance);
  p.Set_Stereo_Kind(v.Stereo_Kind);
}

// Hands the frame the study, or nullptr when nothing is loaded. It then lets the frame set up its
// view from Volume_Viewer_State and reads the frame's settings back, so the state holds what the
// frame settled on.
void TMain_Form::Setup_Volume_Viewer() {
  if (!Volume_Viewer_Frame) return;
  Volume_Viewer_Frame->Set_Study(Data_Loaded ? DICOM_Data : nullptr);
  if (Data_Loaded && DICOM_Data) {
    // A study opens with its own view: its own window, whatever the shared slider holds for another viewer.
    const T_DICOM_Data& d = *DICOM_Data;
    // The first level and window come from the study's presets and value range through
    // Study_Level_Window. They are then merged into the stored state by First_Volume_View.
    const TLevel_Window window =
        Study_Level_Window(d.Level_Presets, d.Window_Presets, d.Minimum_Value, d.Maximum_Value);
    TFirst_Volume_View first;
    first.Level = window.Level;
    first.Window = window.Window;
    first.Minimum = d.Minimum_Value;
    first.Maximum = d.Maximum_Value;
    first.Slice_Counts = {d.Slice_Count_Axial, d.Slice_Count_Coronal, d.Slice_Count_Sagittal};
    first.Display_Edges = {d.Display_Dimension_X, d.Display_Dimension_Y, d.Display_Dimension_Z};
    Volume_Viewer_State = First_Volume_View(Volume_Viewer_State, first);
    // Busy is held while the transparency slider takes the first view's edges.
    // Transparency_SChange therefore returns at once if the slider reports this write.
    const TBusy_Guard guard(Busy);
    Transparency_S->Set_Left_Right_Value(Volume_Viewer_State.Transparency_Left, Volume_Viewer_State.Transparency_Right);
  }
  Volume_Viewer_Frame->Setup_Volume_View(Volume_Viewer_State);
  // The state is read back after setup, so later saves and Update_Controls see the frame's own
  // values rather than the requested ones.
  Volume_Viewer_State = Volume_Viewer_Frame->Settings();
  Volume_Viewer_Properties.Sync_Quality();
  // The counts are cleared first, so after a failed or closed load no slice counts of an earlier
  // study remain.
  Volume_Viewer_Properties.Slice_Counts = {};
  if (Data_Loaded && DICOM_Data) {
    const T_DICOM_Data& d = *DICOM_Data;
    Volume_Viewer_Properties.Slice_Counts = {d.Slice_Count_Axial, d.Slice_Count_Coronal, d.Slice_Count_Sagittal};
  }
}

// ---------------------------------------------------------------------------------------------------
// Viewer switching

void TMain_Form::Viewer_TCChanging(int new_index, bool& allow_change) {
  // Collects what the switch depends on into one snapshot. The verdict for the requested tab comes
  // from Viewer_Change_Allowed.
  TViewer_Change_State s;
  s.Data_Loaded = Data_Loaded;
  s.Is_Volume = DICOM_Data && DICOM_Data->Is_Volume;
  s.Textures_3D = Volume_Viewer_Available();
  s.Volume_Viewer_Exists = Volume_Viewer_Frame != nullptr;
  s.Information_Viewer_Exists = Information_Viewer_Frame != nullptr;
  allow_change = Viewer_Change_Allowed(s, new_index);
}

void TMain_Form::Viewer_TCChange() {
  // Tab index 1 is the volume viewer and 2 the information viewer. Index 0 and any other index
  // fall through to the image viewer.
  switch (Viewer_TC->TabIndex()) {
    case 1:
      if (Volume_Viewer_Frame) {
        Show_Volume_Viewer();
        return;
      }
      break;
    case 2:
      if (Information_Viewer_Frame) {
        Show_Information_Viewer();
        return;
      }
      break;
    default: break;
  }
  // Also when the tab's viewer is not part of the program yet.
  Show_Image_Viewer();
}

void TMain_Form::Show_Image_Viewer() { Show_Viewer(vkImage); }
void TMain_Form::Show_Volume_Viewer() {
  if (Volume_Viewer_Frame) Show_Viewer(vkVolume);
}
void TMain_Form::Show_Information_Viewer() {
  if (Information_Viewer_Frame) Show_Viewer(vkInformation);
}

// Switches the form to one viewer. It selects the tab, clears the read-outs, shows only that
// viewer's control groups and buttons, swaps the visible frame, and finally rewrites the controls
// from the new viewer.
void TMain_Form::Show_Viewer(uint8_t viewer) {
  TWait_Cursor wait;
  // Viewer kinds double as tab indexes here. The tab is only set when it differs, so calling this
  // from Viewer_TCChange does not set the index again.
  if (Active_Viewer != viewer || Viewer_TC->TabIndex() != viewer) Viewer_TC->Set_TabIndex(viewer);
  // Fields 0 and 1 hold the pointer position from Show_Position, and field 6 holds the image index
  // or frame rate. None of these belong to the new viewer.
  Status_Bar->Set_Text(0, QString());
  Status_Bar->Set_Text(1, QString());
  Status_Bar->Set_Text(6, QString());

  std::map<std::string, QWidget*> by_name;
  // The map holds every descendant widget by object name. If two widgets share a name, the one
  // found later overwrites the earlier entry.
  for (QWidget* w : findChildren<QWidget*>()) by_name[w->objectName().toStdString()] = w;

  // The groups of the viewer, appended below each other in table order.
  Control_1_P->resize(Control_1_P->width(), 2048);
  const std::vector<QWidget*> children = Child_Controls(Control_1_P);
  // All groups are hidden first, so only the names listed for this viewer end up visible.
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->hide();
  QWidget* last = nullptr;
  // Each listed group is moved to y 2048, the height the panel was stretched to, below the groups
  // already shown. Realign then sees them in table order.
  for (const std::string& name : Viewer_Groups[viewer]) {
    QWidget* g = by_name[name];
    g->move(g->x(), 2048);
    g->show();
    last = g;
  }
  Control_1_P->Realign();
  // The panel shrinks to the last group's bottom plus 2 pixels. For example, a last group at y 300
  // with height 120 gives 422. With no groups, the stretched height stays.
  if (last) Control_1_P->resize(Control_1_P->width(), last->y() + last->height() + 2);

  // The file and tool buttons of the viewer, appended at the right.
  auto show_buttons = [&](const std::vector<QWidget*>& all, const std::vector<std::string>& shown) {
    // Hides the whole button set, then moves each listed button to x equal to the form's width so
    // the layout appends it at the right.
    for (QWidget* b : all) b->hide();
    for (const std::string& name : shown) {
      QWidget* b = by_name[name];
      b->move(width(), b->y());
      b->show();
    }
  };
  show_buttons({File_Open_B, File_Save_B, File_Print_B, File_Program_Information_B, File_Help_B},
               Viewer_File_Buttons[viewer]);
  show_buttons(
      {Tools_Grid_Visible_B, Tools_Measure_Distance_B, Tools_Frame_Visible_B, Tools_FPS_Visible_B, Tools_Volume_MIP_B},
      Viewer_Tool_Buttons[viewer]);

  // The stereo tools are usable only while the eye-distance button is down.
  if (viewer == vkVolume) Stereo_Tools_P->Set_Enabled(Stereo_Eye_Distance_BSE->Button_Down());

  // The old frame is hidden before Active_Viewer changes, because Viewer_Frames is indexed by
  // viewer kind. Null entries are skipped.
  if (QWidget* old = Viewer_Frames[Active_Viewer]) old->hide();
  Active_Viewer = viewer;
  if (QWidget* now = Viewer_Frames[Active_Viewer]) now->show();
  // The controls are rewritten last, once Active_Viewer names the new viewer.
  Update_Controls();
}

// ---------------------------------------------------------------------------------------------------
// Writing the controls from the active viewer

TMain_Form::TSlider_Edits TMain_Form::Level_Window_Group() const {
  // The edits are in the order level, window, left, right. Write_Slider_Edits and
  // Slider_Edit_Final_Change index them by the TSlider_Value of the same position.
  return {Level_Window_S, {Level_Window_Level_E, Level_Window_Window_E, Level_Window_Left_E, Level_Window_Right_E}};
}

TMain_Form::TSlider_Edits TMain_Form::Transparency_Group() const {
  return {Transparency_S, {Transparency_Level_E, Transparency_Window_E, Transparency_Left_E, Transparency_Right_E}};
}

int32_t TMain_Form::Slider_Value(const TOXT_Level_Window_Slider& slider, TSlider_Value which) {
  switch (which) {
    case svLevel: return slider.Level();
    case svWindow: return slider.Window();
    case svLeft: return slider.Left_Value();
    // svRight and any value outside the enumeration read the right edge.
    default: return slider.Right_Value();
  }
}

void TMain_Form::Set_Slider_Value(TOXT_Level_Window_Slider& slider, TSlider_Value which, int32_t value) {
  switch (which) {
    case svLevel: slider.Set_Level(value); break;
    case svWindow: slider.Set_Window(value); break;
    case svLeft: slider.Set_Left_Value(value); break;
    // As in Slider_Value, anything that is not level, window or left sets the right edge.
    default: slider.Set_Right_Value(value); break;
  }
}

void TMain_Form::Write_Slider_Edits(const TSlider_Edits& group, bool level, bool window, bool left, bool right) {
  // The flags follow the same level, window, left, right order as the edits.
  const bool write[4] = {level, window, left, right};
  for (int i = svLevel; i <= svRight; ++i)
    if (write[i]) group.Edits[size_t(i)]->Set_Value(Slider_Value(*group.Slider, TSlider_Value(i)));
}

void TMain_Form::Show_Slider_Values(const TSlider_Edits& group) {
  // Busy is held so that edits changed from code make Slider_Edit_Final_Change return at once.
  // Only edits that differ from the slider are written.
  const TBusy_Guard guard(Busy);
  for (int i = svLevel; i <= svRight; ++i) {
    const int32_t value = Slider_Value(*group.Slider, TSlider_Value(i));
    if (group.Edits[size_t(i)]->Value() != value) group.Edits[size_t(i)]->Set_Value(value);
  }
}

void TMain_Form::Slider_Edit_Final_Change(const TSlider_Edits& group, TSlider_Value which,
                                          void (TMain_Form::*apply)()) {
  // The edit is indexed by the enumeration value itself, which relies on the edit order level,
  // window, left, right.
  const int32_t value = group.Edits[which]->Value();
  // Busy marks a write from code, and an unchanged value needs no apply. In both cases neither the
  // slider nor the viewer is touched.
  if (Busy || value == Slider_Value(*group.Slider, which)) return;
  const TBusy_Guard guard(Busy);
  Set_Slider_Value(*group.Slider, which, value);
  // Every edit shows what the slider took, the typed one too (a window below 1 is 1, an edge stops at
  // the other).
  Write_Slider_Edits(group, true, true, true, true);
  (this->*apply)();
}

// Writes every control from the active viewer while Busy is held, so handlers fired by these
// writes return early. Both branches read *DICOM_Data, so they expect study data to be present.
void TMain_Form::Update_Controls() {
  const TBusy_Guard guard(Busy);
  if (Active_Viewer == vkImage) {
    TImage_Viewer_Frame* f = Image_Viewer_Frame;
    const TSlice_Kind kind = f->Slice_Kind();
    // Only slice kinds 0 to 2 have a tab. For other kinds the tab stays as it is and the selection
    // range is 1.
    if (kind <= 2) Image_Selection_TC->Set_TabIndex(kind);
    const T_DICOM_Data& d = *DICOM_Data;
    Image_Selection_BSE->Set_MaxValue(kind <= 2 ? d.Slice_Count(kind) : 1);
    // The frame's position is zero-based and the edit is one-based, so position 0 shows as 1.
    Image_Selection_BSE->Set_Value(f->Position() + 1);
    const uint8_t layout = f->Layout_Kind();
    // Only layouts 1 to 6 press a button, and Layout_Buttons is indexed by the layout number
    // directly.
    if (layout >= 1 && layout <= 6) Layout_Buttons[layout]->Set_Down(true);
    Zoom_Interpolate_B->Set_Down(f->Interpolated_Enabled());
    Update_Zoom_Controls();
    Tools_Grid_Visible_B->Set_Down(f->Grid_Enabled());
    // Grid and measuring need millimetres: a zero spacing of either plane axis switches them off too.
    const auto [h_axis, v_axis] = Get_Plane_Axes(kind);
    const double spacing[3] = {d.Spacing_X, d.Spacing_Y, d.Spacing_Z};
    const bool mm =
        d.Get_Plane_Scale_X(kind) > 0 && d.Get_Plane_Scale_Y(kind) > 0 && spacing[h_axis] > 0 && spacing[v_axis] > 0;
    Tools_Grid_Visible_B->Set_Enabled(mm);
    Tools_Measure_Distance_B->Set_Enabled(mm);
    // Level is set before window. The edits are then rewritten from the slider, so left and right
    // show what the slider derived.
    Level_Window_S->Set_Level(f->Level());
    Level_Window_S->Set_Window(f->Window());
    Write_Slider_Edits(Level_Window_Group(), true, true, true, true);
    // LUT kinds above 2 show as kind 0, in the combo and in the ruler alike.
    const int lut = f->LUT_Kind() <= 2 ? f->LUT_Kind() : 0;
    Set_LUT_Kind_Index(lut);
    Set_Ruler_Kind(lut);
    Level_Window_Inversion_B->Set_Down(f->Inverted_Color());
    const TImage_Turn turn = f->View().Turn;
    // Flipped[0] is the horizontal flip and Flipped[1] the vertical one.
    Orientation_Flip_Horizontal_B->Set_Down(turn.Flipped[0]);
    Orientation_Flip_Vertical_B->Set_Down(turn.Flipped[1]);
  } else if (Active_Viewer == vkVolume) {
    // From the volume viewer's state (its stored settings until the volume viewer exists).
    const TVolume_Viewer_Settings v = Volume_Viewer_Settings_Now();
    Show_Texture_Resolution();
    Tools_Frame_Visible_B->Set_Down(v.Frame_Visible);
    Tools_FPS_Visible_B->Set_Down(v.FPS_Visible);
    Tools_Volume_MIP_B->Set_Down(v.MIP_Enabled);
    Tools_Grid_Visible_B->Set_Down(v.Grid_Visible);
    const T_DICOM_Data& d = *DICOM_Data;
    // The volume grid needs all three iso spacings and all three pixel spacings to be above zero.
    Tools_Grid_Visible_B->Set_Enabled(d.Iso_Spacing[0] > 0 && d.Iso_Spacing[1] > 0 && d.Iso_Spacing[2] > 0 &&
                                      d.Spacing_X > 0 && d.Spacing_Y > 0 && d.Spacing_Z > 0);
    TOXT_Button_Slider_Edit* axes[3] = {Axis_Axial_BSE, Axis_Coronal_BSE, Axis_Sagittal_BSE};
    for (int k = 0; k < 3; ++k) {
      axes[k]->Set_Button_Down(v.Slice_Visible[size_t(k)]);
      // Slice positions are zero-based and the edits one-based.
      axes[k]->Set_Value(v.Slice_Position[size_t(k)] + 1);
    }
    Axis_Transparency_BSE->Set_Button_Down(v.Slice_Transparency_Enabled);
    Axis_Transparency_BSE->Set_Value(v.Slice_Transparency);
    Clipping_Volume_Quality_BSE->Set_Value(v.Volume_Quality);
    Clipping_Rotating_Volume_Quality_BSE->Set_Value(v.Rotating_Volume_Quality);
    TOXT_Button_Slider_Edit* planes[6] = {Clipping_Plane_X_0_BSE, Clipping_Plane_X_1_BSE, Clipping_Plane_Y_0_BSE,
                                          Clipping_Plane_Y_1_BSE, Clipping_Plane_Z_0_BSE, Clipping_Plane_Z_1_BSE};
    // Clipping plane positions are shown one-based, like the slice positions.
    for (int k = 0; k < 6; ++k) planes[k]->Set_Value(v.Clipping_Planes[size_t(k)] + 1);
    Clipping_Pitch_BSE->Set_Value(v.Pitch_Angle);
    Clipping_Turn_BSE->Set_Value(v.Turn_Angle);
    Clipping_Roll_BSE->Set_Value(v.Roll_Angle);
    Level_Window_S->Set_Level(v.Level);
    Level_Window_S->Set_Window(v.Window);
    Write_Slider_Edits(Level_Window_Group(), true, true, true, true);
    Set_LUT_Kind_Index(v.LUT_Kind);
    Set_Ruler_Kind(v.LUT_Kind);
    Level_Window_Inversion_B->Set_Down(v.Color_Inversion);
    // Both edges are set before the four transparency edits are rewritten, so level and window
    // reflect the new edges.
    Transparency_S->Set_Left_Value(v.Transparency_Left);
    Transparency_S->Set_Right_Value(v.Transparency_Right);
    Write_Slider_Edits(Transparency_Group(), true, true, true, true);
    Lighting_Enable_B->Set_Down(v.Lighting_Enabled);
    Lighting_Ambient_E->Set_Value(v.Lighting_Ambient);
    Lighting_Diffuse_E->Set_Value(v.Lighting_Diffuse);
    Stereo_Eye_Distance_BSE->Set_Button_Down(v.Stereo_Enabled);
    // The stereo tool panel follows the stored stereo switch, not the button's current state.
    Stereo_Tools_P->Set_Enabled(v.Stereo_Enabled);
    Stereo_Eye_Distance_BSE->Set_Value(v.Stereo_Eye_Distance);
    TOXT_Speed_Button* anaglyph[4] = {Stereo_Red_Blue_B, Stereo_Blue_Red_B, Stereo_Red_Green_B, Stereo_Green_Red_B};
    // Only kinds 0 to 3 press an anaglyph button. Any other value leaves the buttons as they were.
    if (v.Stereo_Kind >= 0 && v.Stereo_Kind <= 3) anaglyph[v.Stereo_Kind]->Set_Down(true);
  }
}

void TMain_Form::Update_Zoom_Controls() {
  const TBusy_Guard guard(Busy);
  // The 1:1 button is down exactly when the edit reads 100. The fit button is always released
  // here.
  Zoom_E->Set_Value(Round_To_Int32(Image_Viewer_Frame->Zoom_Factor(), -2));
  Zoom_1_1_B->Set_Down(Zoom_E->Value() == 100);
  Zoom_Fit_B->Set_Down(false);
}

// Switching the slice plane is allowed only while a study is loaded.
void TMain_Form::Image_Selection_TCChanging(int, bool& allow_change) { allow_change = Data_Loaded; }

void TMain_Form::Image_Selection_TCChange() {
  // Update_Controls sets this tab's index while holding Busy. If that write reports a change, this
  // check stops it from setting the slice kind again.
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Set_Slice_Kind(TSlice_Kind(Image_Selection_TC->TabIndex()));
  Update_Controls();
}

void TMain_Form::Select_Image_Cell(int32_t index) {
  // Selecting the cell that is already active changes nothing and skips the control refresh.
  if (index == Image_Viewer_Frame->Get_Active_Cell()) return;
  Image_Viewer_Frame->Set_Active_Cell(index);
  Update_Controls();
}

// ---------------------------------------------------------------------------------------------------
// The viewer frames' port: the controls and read-outs they reach

int32_t TMain_Form::Level_Window_Level() const { return Level_Window_S->Level(); }
int32_t TMain_Form::Level_Window_Window() const { return Level_Window_S->Window(); }
void TMain_Form::Set_Level_Window_Level(int32_t value) { Level_Window_S->Set_Level(value); }
void TMain_Form::Set_Level_Window_Window(int32_t value) { Level_Window_S->Set_Window(value); }
int32_t TMain_Form::Transparency_Level() const { return Transparency_S->Level(); }
int32_t TMain_Form::Transparency_Window() const { return Transparency_S->Window(); }
void TMain_Form::Set_Transparency_Level(int32_t value) { Transparency_S->Set_Level(value); }
void TMain_Form::Set_Transparency_Window(int32_t value) { Transparency_S->Set_Window(value); }
bool TMain_Form::Level_Window_Enabled() const { return Level_Window_S->isEnabled(); }
int32_t TMain_Form::Image_Selection_Value() const { return Image_Selection_BSE->Value(); }
void TMain_Form::Set_Image_Selection_Value(int32_t value) { Image_Selection_BSE->Set_Value(value); }
bool TMain_Form::Image_Selection_Enabled() const { return Image_Selection_BSE->isEnabled(); }
void TMain_Form::Set_Zoom_Edit_Value(int32_t value) { Zoom_E->Set_Value(value); }
// A null button reads as not measuring.
bool TMain_Form::Is_Measuring() const { return Tools_Measure_Distance_B && Tools_Measure_Distance_B->Down(); }

void TMain_Form::Release_Grid_And_Measure_Buttons() {
  Tools_Grid_Visible_B->Set_Down(false);
  Tools_Measure_Distance_B->Set_Down(false);
}

// Field 0 gets the pixel position and field 1 the millimetre position, formatted with the locale's
// number format.
void TMain_Form::Show_Position(int32_t x, int32_t y, double x_mm, double y_mm) {
  const TNumber_Format f = Locale_Number_Format();
  Status_Bar->Set_Text(0, QString::fromStdString(Pixel_Position_Text(x, y)));
  Status_Bar->Set_Text(1, QString::fromStdString(MM_Position_Text(x, x_mm, y_mm, f)));
}

void TMain_Form::Show_Current_Index() {
  // Shares field 6 with Show_Frames_Per_Second, so whichever runs last is shown.
  Status_Bar->Set_Text(6, QString::fromStdString(Current_Index_Text(Image_Viewer_Frame->Position())));
}

void TMain_Form::Show_Frames_Per_Second(double rate) {
  Status_Bar->Set_Text(6, QString::fromStdString(Frames_Per_Second_Text(rate, Locale_Number_Format())));
}

// ---------------------------------------------------------------------------------------------------
// Level/window

void TMain_Form::Apply_Level_Window_Preset() {
  // Sets the level/window slider from the current preset, or from the full data range when the
  // index is -1. It then gives the transparency slider the same level and window and pushes the
  // values to the active viewer.
  const TBusy_Guard guard(Busy);
  const T_DICOM_Data& d = *DICOM_Data;
  // After normalization the index is either -1 or a position in both preset arrays.
  Preset_Index = Normalize_Preset_Index(Preset_Index, d.Level_Presets, d.Window_Presets);
  if (!Data_Loaded)  // a failed load leaves no data range: the slider's own
    Level_Window_S->Set_Left_Right_Value(Level_Window_S->MinValue(), Level_Window_S->MaxValue());
  else if (Preset_Index == -1)
    Level_Window_S->Set_Left_Right_Value(d.Minimum_Value, d.Maximum_Value);
  else
    Level_Window_S->Set_Level_Window(d.Level_Presets[Preset_Index], d.Window_Presets[Preset_Index]);
  Write_Slider_Edits(Level_Window_Group(), true, true, true, true);
  // The transparency slider takes the level and window just set, so the opacity ramp covers the
  // same range.
  Transparency_S->Set_Level_Window(Level_Window_S->Level(), Level_Window_S->Window());
  if (Active_Viewer == vkImage) {
    TImage_Viewer_Frame* f = Image_Viewer_Frame;
    // The setters are bracketed by Begin_Update and End_Update, and only then is the active cell
    // rendered once.
    f->Begin_Update();
    f->Set_Level(Level_Window_S->Level());
    f->Set_Window(Level_Window_S->Window());
    // A combo with no selection reports -1, which is treated as kind 0.
    f->Set_LUT_Kind(uint8_t(std::max(0, Level_Window_LUT_Kind_CB->currentIndex())));
    f->End_Update();
    f->Render_Active_Cell();
  } else if (Active_Viewer == vkVolume) {
    Volume_Update_Group([this](TVolume_Viewer_Properties& p) {
      p.Set_Level(Level_Window_S->Level());
      p.Set_Window(Level_Window_S->Window());
      p.Set_LUT_Kind(std::max(0, Level_Window_LUT_Kind_CB->currentIndex()));
      p.Set_Transparency_Left(Transparency_S->Left_Value());
      p.Set_Transparency_Right(Transparency_S->Right_Value());
    });
  }
}

void TMain_Form::Level_Window_Reset_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Each press steps to the next preset. Apply_Level_Window_Preset normalizes the stepped index
  // before using it.
  Preset_Index += 1;
  Apply_Level_Window_Preset();
}

void TMain_Form::Apply_Level_Window() {
  // Repaints the slider, then pushes only level and window. The LUT kind is left to the combo
  // handler.
  Level_Window_S->update();
  if (Active_Viewer == vkImage) {
    TImage_Viewer_Frame* f = Image_Viewer_Frame;
    f->Begin_Update();
    f->Set_Level(Level_Window_S->Level());
    f->Set_Window(Level_Window_S->Window());
    f->End_Update();
    f->Render_Active_Cell();
  } else if (Active_Viewer == vkVolume) {
    Volume_Update_Group([this](TVolume_Viewer_Properties& p) {
      p.Set_Level(Level_Window_S->Level());
      p.Set_Window(Level_Window_S->Window());
    });
  }
}

void TMain_Form::Level_Window_SChange() {
  if (Busy) return;
  // When both edits already show the slider's level and window, nothing changed that needs
  // rendering.
  if (Level_Window_Level_E->Value() == Level_Window_S->Level() &&
      Level_Window_Window_E->Value() == Level_Window_S->Window())
    return;
  const TBusy_Guard guard(Busy);
  // The edits are rewritten before the viewer is updated, under Busy, so their own handlers return
  // early.
  Write_Slider_Edits(Level_Window_Group(), true, true, true, true);
  Apply_Level_Window();
}

void TMain_Form::Level_Window_Level_EFinalChange() {
  // Each of the four edits passes its own slider value and the level/window apply step.
  Slider_Edit_Final_Change(Level_Window_Group(), svLevel, &TMain_Form::Apply_Level_Window);
}

void TMain_Form::Level_Window_Window_EFinalChange() {
  Slider_Edit_Final_Change(Level_Window_Group(), svWindow, &TMain_Form::Apply_Level_Window);
}

void TMain_Form::Level_Window_Left_EFinalChange() {
  Slider_Edit_Final_Change(Level_Window_Group(), svLeft, &TMain_Form::Apply_Level_Window);
}

void TMain_Form::Level_Window_Right_EFinalChange() {
  Slider_Edit_Final_Change(Level_Window_Group(), svRight, &TMain_Form::Apply_Level_Window);
}

void TMain_Form::Level_Window_Invert_Color_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // The state comes from the button, which is already toggled. The information viewer takes no
  // inversion.
  if (Active_Viewer == vkImage)
    Image_Viewer_Frame->Set_Inverted_Color(Level_Window_Inversion_B->Down());
  else if (Active_Viewer == vkVolume)
    Volume_Viewer_Properties.Set_Color_Inversion(Level_Window_Inversion_B->Down());
}

void TMain_Form::Level_Window_LUT_Kind_CBChange() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // A combo with no selection reports -1, which is clamped to kind 0. The ruler follows the kind
  // before the viewer does.
  const int index = std::max(0, Level_Window_LUT_Kind_CB->currentIndex());
  Set_Ruler_Kind(index);
  if (Active_Viewer == vkImage)
    Image_Viewer_Frame->Set_LUT_Kind(uint8_t(index));
  else if (Active_Viewer == vkVolume)
    Volume_Viewer_Properties.Set_LUT_Kind(index);
}

// ---------------------------------------------------------------------------------------------------
// Transparency

void TMain_Form::Hand_Transparency_To_Volume_Viewer() {
  // Transparency only affects the volume viewer. For other viewers the slider just keeps its
  // values.
  if (Active_Viewer != vkVolume) return;
  Volume_Update_Group([this](TVolume_Viewer_Properties& p) {
    p.Set_Transparency_Left(Transparency_S->Left_Value());
    p.Set_Transparency_Right(Transparency_S->Right_Value());
  });
}

void TMain_Form::Transparency_Reset_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // The reset edges come from the study's value range.
  const auto [left, right] = Transparency_Reset_Range(DICOM_Data->Minimum_Value, DICOM_Data->Maximum_Value);
  Transparency_S->Set_Left_Right_Value(left, right);
  // Whichever viewer is active.
  Volume_Viewer_Properties.Set_Transparency_Left(Transparency_S->Left_Value());
  Volume_Viewer_Properties.Set_Transparency_Right(Transparency_S->Right_Value());
}

void TMain_Form::Transparency_SChange() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Repaints the slider, rewrites its four edits, then hands the edges to the volume viewer.
  Transparency_S->update();
  Write_Slider_Edits(Transparency_Group(), true, true, true, true);
  Hand_Transparency_To_Volume_Viewer();
}

void TMain_Form::Transparency_Level_EFinalChange() {
  // The four transparency edits share Slider_Edit_Final_Change, and each hands the result to the
  // volume viewer.
  Slider_Edit_Final_Change(Transparency_Group(), svLevel, &TMain_Form::Hand_Transparency_To_Volume_Viewer);
}

void TMain_Form::Transparency_Window_EFinalChange() {
  Slider_Edit_Final_Change(Transparency_Group(), svWindow, &TMain_Form::Hand_Transparency_To_Volume_Viewer);
}

void TMain_Form::Transparency_Left_EFinalChange() {
  Slider_Edit_Final_Change(Transparency_Group(), svLeft, &TMain_Form::Hand_Transparency_To_Volume_Viewer);
}

void TMain_Form::Transparency_Right_EFinalChange() {
  Slider_Edit_Final_Change(Transparency_Group(), svRight, &TMain_Form::Hand_Transparency_To_Volume_Viewer);
}

}  // namespace qrn
