// The settings file of the main window: read in two steps at start-up, written at shut-down.

#include <QSignalBlocker>
#include <algorithm>

#include "app/common/Diverse_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"

namespace qrn {

namespace {

std::string Read_Key(const std::string& key) { return Read_Ini_String(Settings_Section, key); }

}  // namespace

void TMain_Form::Read_Start_Settings() {
  const TStart_Settings s = Read_Start_Settings_From(Read_Key);
  Open_Dialog.Files = s.Files;
  stored_files_ = s.Files;
  Active_Viewer = uint8_t(s.Active_Viewer);
  Viewer_TC->Set_TabIndex(s.Active_Viewer);  // runs no change handler
  const T_Slider_Options options = Level_Window_S->Options();
  Level_Window_S->Set_Options(s.Adjust_Main_Thumb ? options + soAdjustMainThumb : options - soAdjustMainThumb);
  // The volume viewer's texture resolution (kept until the volume viewer exists).
  Volume_Viewer_State.Texture_Resolution = std::clamp(s.Texture_Resolution, 0, 2);
  // The study builds the textures of the first load at this resolution.
  DICOM_Data->Texture_Resolution = uint8_t(Volume_Viewer_State.Texture_Resolution);
}

void TMain_Form::Read_Viewer_Settings() {
  TComputed_Defaults d;
  d.Clipping_Planes = {Clipping_Plane_X_0_BSE->MaxValue() - 1, Clipping_Plane_X_1_BSE->MinValue() - 1,
                       Clipping_Plane_Y_0_BSE->MinValue() - 1, Clipping_Plane_Y_1_BSE->MaxValue() - 1,
                       Clipping_Plane_Z_0_BSE->MinValue() - 1, Clipping_Plane_Z_1_BSE->MaxValue() - 1};
  d.Volume_Splitter_0 = Volume_Viewer_Settings_Now().Splitter_0;
  d.Information_Splitter = Information_Viewer_Frame->Text_Width();
  const TViewer_Settings s = Read_Viewer_Settings_From(Read_Key, d, Volume_Viewer_State);

  // The image viewer's layout, then its active cell: the stored view belongs to the stored file list; any
  // other study keeps the view its load set (its first window, middle slice and fit).
  Image_Viewer_Frame->Set_Layout_Kind(uint8_t(s.Image.Layout_Kind));
  if (Data_Loaded && Open_Dialog.Files == stored_files_) Image_Viewer_Frame->Set_View(s.Image.View);

  // The stored volume viewer settings, each within its control's range and the loaded study; the stored
  // view (window, opacity ramp, slices, clipping box) only with the stored file list.
  TVolume_Viewer_Settings volume = Clamp_Volume_Viewer_Settings(s.Volume);
  if (Data_Loaded) {
    volume = Stored_Volume_Settings(volume, Volume_Viewer_State, Open_Dialog.Files == stored_files_);
    const T_DICOM_Data& study = *DICOM_Data;
    Clamp_To_Study(volume, Volume_Viewer_Properties.Slice_Counts,
                   {study.Display_Dimension_X, study.Display_Dimension_Y, study.Display_Dimension_Z});
  }
  // Panel sizes that would leave no room for the views beside them keep their defaults.
  if (!Stored_Size_Fits(volume.Splitter_0, 0, height())) volume.Splitter_0 = d.Volume_Splitter_0;
  const int32_t text_width =
      Stored_Size_Fits(s.Information_Splitter, 0, width()) ? s.Information_Splitter : d.Information_Splitter;
  Apply_Volume_Viewer_Settings(volume);
  if (Volume_Viewer_Frame) Volume_Viewer_Frame->Set_Small_View_Panel_Height(volume.Splitter_0);
  Information_Viewer_Frame->Set_Text_Width(text_width);
}

TVolume_Viewer_Settings TMain_Form::Volume_Viewer_Settings_Now() const {
  TVolume_Viewer_Settings v = Volume_Viewer_State;
  if (Volume_Viewer_Frame) v.Splitter_0 = Volume_Viewer_Frame->Small_View_Panel_Height();
  return v;
}

void TMain_Form::Write_Settings() {
  // A run that showed no study and keeps the stored list leaves every stored value of the main window as
  // it was: the view belongs to that list, and a failed reopen is no reason to forget it.
  if (!study_shown_ && !stored_files_.empty() && kept_files_ == stored_files_) return;
  TImage_Viewer_Settings im;
  if (Image_Viewer_Frame && Image_Viewer_Frame->Get_Active_Cell() >= 0) {
    im.View = Image_Viewer_Frame->View();
    im.Layout_Kind = Image_Viewer_Frame->Layout_Kind();
  }
  const bool adjust = Level_Window_S->Options().Contains(soAdjustMainThumb);
  const auto texts = Settings_Texts(kept_files_, Active_Viewer, adjust, im, Volume_Viewer_Settings_Now(),
                                    Information_Viewer_Frame ? Information_Viewer_Frame->Text_Width() : 0);
  try {
    for (const auto& [key, value] : texts) Write_Ini_String(Settings_Section, key, value);
  } catch (const std::exception& e) {
    // Reported; the remaining keys are not written and the shut-down goes on.
    Show_Plain_Message("ERROR", e.what());
  }
}

}  // namespace qrn
