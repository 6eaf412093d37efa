// Opening a study and bringing the controls, the viewers and the status bar into line with it.

#include <QLocale>
#include <QOpenGLWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Bitmap32_Unit.h"
#include "base/Message_Pump_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/Status_Bar_Unit.h"
#include "scene/Scene_Unit.h"

namespace qrn {

namespace {

// True when the name exists (a FIFO, a device or a loop of links included: the study says what is wrong
// with those).
bool Is_Existing_File(const std::string& name) {
  std::error_code ec;
  return !name.empty() &&
         std::filesystem::symlink_status(std::filesystem::path(name), ec).type() !=
             std::filesystem::file_type::not_found &&
         !ec;
}

}  // namespace

TNumber_Format Locale_Number_Format() {
  const QLocale locale;
  TNumber_Format f;
  f.Group = locale.groupSeparator().toStdString();
  f.Point = locale.decimalPoint().toStdString();
  return f;
}

void TMain_Form::Set_Groups_Enabled(bool enabled) {
  for (QWidget* child : Child_Controls(Control_1_P)) Set_Control_Enabled(child, enabled);
  Data_Loaded = enabled;
  // The viewers see the study while one is loaded.
  Image_Viewer_Frame->Set_Study(enabled ? DICOM_Data : nullptr);
  Information_Viewer_Frame->Set_Study(enabled ? DICOM_Data : nullptr);
}

std::unique_ptr<T_DICOM_Data> TMain_Form::New_Study() const {
  auto study = std::make_unique<T_DICOM_Data>();
  const T_DICOM_Data& now = *DICOM_Data;
  study->Status_Window_Factory = now.Status_Window_Factory;
  study->Picture_Decoder = now.Picture_Decoder;
  study->Texture_Builder = now.Texture_Builder;
  study->Textures_Available = now.Textures_Available;
  study->Texture_Folder = now.Texture_Folder;
  study->Texture_Resolution = now.Texture_Resolution;
  return study;
}

// The files load into a study of their own. Only a load that succeeds and can be shown replaces the
// study on screen; a refused one (another series or orientation, a format the readers refuse, nothing
// readable, pictures too large to draw) leaves the shown study, its controls and its view as they were.
void TMain_Form::Open_Files(const std::vector<std::string>& files) {
  bool success = false;
  {
    TWait_Cursor wait;
    const bool textures_ready = Volume_Textures_Ready;
    std::unique_ptr<T_DICOM_Data> study = New_Study();
    loading_study_ = study.get();
    Volume_Textures_Ready = false;
    if (Volume_Viewer_Frame) Volume_Viewer_Frame->Begin_Update();  // no render while the cache files change
    Drop_Status_Window();
    hold_status_window_ = true;
    success = !files.empty() && Is_Existing_File(files.front()) && study->Open_Files(files, false);
    hold_status_window_ = false;
    if (!success) Drop_Status_Window();
    if (Volume_Viewer_Frame) Volume_Viewer_Frame->End_Update();
    loading_study_ = nullptr;
    if (success && !Can_Show(*study)) success = false;
    if (success) {
      // The viewers take the new study before the old one goes; should showing it fail after all, the
      // old one comes back with its first view (or the empty state, when there was none) and the failure
      // is reported.
      const bool was_loaded = Data_Loaded;
      std::unique_ptr<T_DICOM_Data> old(DICOM_Data);
      DICOM_Data = study.release();
      try {
        Show_Study();
      } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        Drop_Status_Window();
        study.reset(DICOM_Data);
        DICOM_Data = old.release();
        Volume_Textures_Ready = textures_ready;
        if (was_loaded)
          Show_Study();
        else
          Show_No_Data();
        Report_Failure(failure);
        success = false;
      }
      if (success) {
        kept_files_ = files;
        study_shown_ = true;
      }
    } else if (Data_Loaded) {
      Volume_Textures_Ready = textures_ready;  // the shown study's textures are untouched
    } else {
      Show_No_Data();
    }
  }
  if (success || !Data_Loaded) {
    // A new study (or none) is shown unflipped.
    Orientation_Flip_Horizontal_B->Set_Down(false);
    Orientation_Flip_Vertical_B->Set_Down(false);
  }
  Viewer_TC->update();
  // At the start the display area shows only after the first load.
  if (Display_P->isVisible()) Release_Status_Window();
  Close_If_Pending();
}

void TMain_Form::Release_Status_Window() {
  if (!kept_status_window_) return;
  repaint();
  // The volume viewer's first picture loads its textures: the status window stays until it is drawn.
  QOpenGLWidget* scene = Volume_Viewer_Frame ? Volume_Viewer_Frame->Volume_GL_Scene_Viewer : nullptr;
  if (Data_Loaded && Active_Viewer == vkVolume && scene && scene->isVisible())
    status_drop_ = connect(scene, &QOpenGLWidget::frameSwapped, this, [this] { End_Status_Window(); });
  else
    End_Status_Window();
}

void TMain_Form::End_Status_Window() {
  disconnect(status_drop_);
  // Showing the study runs without events: input that came meanwhile for the status window (the quit
  // key) reaches it before it goes, and a close it asked for happens now.
  const QWidget* window = kept_status_window_.get();
  Process_Messages();
  if (kept_status_window_.get() == window) Drop_Status_Window();  // not the window of an open made meanwhile
  Close_If_Pending();
}

void TMain_Form::Drop_Status_Window() {
  disconnect(status_drop_);
  kept_status_window_.reset();
}

bool TMain_Form::Can_Show(const T_DICOM_Data& d) {
  // The image viewer draws a slice of each orientation at its display size.
  const int32_t x = d.Display_Dimension_X, y = d.Display_Dimension_Y, z = d.Display_Dimension_Z;
  const bool fits = TBitmap32::Fits(x, y) && (!d.Is_Volume || (TBitmap32::Fits(x, z) && TBitmap32::Fits(y, z)));
  if (!fits) {
    // Said as the study says its refusals.
    TMessage_Request r;
    r.caption = "ERROR";
    r.text = "Image of file \"" + (d.File_List.empty() ? std::string() : d.File_List.front()) +
             "\" is too large to show: " + std::to_string(x) + " x " + std::to_string(y) +
             (d.Is_Volume ? " x " + std::to_string(z) : std::string()) + " display pixels.";
    r.kind = TMsg_Dlg_Type::mtInformation;
    r.buttons = mbOK;
    r.centre_on_main_window = true;
    Drop_Status_Window();
    Message_Sink().Message(r);
  }
  return fits;
}

void TMain_Form::Show_Study() {
  T_DICOM_Data& d = *DICOM_Data;
  Set_Groups_Enabled(true);
  File_Save_B->Set_Enabled(true);
  File_Print_B->Set_Enabled(true);
  if (Showing_Study) Showing_Study(d);
  Image_Selection_GB->Set_Enabled(d.Is_Volume);
  if (d.Samples_Per_Pixel == 3) {
    Level_Window_GB->Set_Enabled(false);
    Set_LUT_Kind_Index(0);
    Set_Ruler_Kind(0);
  }
  {
    const TBusy_Guard guard(Busy);
    Axis_Axial_BSE->Set_MinValue(1);
    Axis_Axial_BSE->Set_MaxValue(d.Slice_Count_Axial);
    Axis_Coronal_BSE->Set_MinValue(1);
    Axis_Coronal_BSE->Set_MaxValue(d.Slice_Count_Coronal);
    Axis_Sagittal_BSE->Set_MinValue(1);
    Axis_Sagittal_BSE->Set_MaxValue(d.Slice_Count_Sagittal);
    Clipping_Plane_X_0_BSE->Set_MaxValue(d.Display_Dimension_X);
    Clipping_Plane_X_1_BSE->Set_MaxValue(d.Display_Dimension_X);
    Clipping_Plane_Y_0_BSE->Set_MaxValue(d.Display_Dimension_Y);
    Clipping_Plane_Y_1_BSE->Set_MaxValue(d.Display_Dimension_Y);
    Clipping_Plane_Z_0_BSE->Set_MaxValue(d.Display_Dimension_Z);
    Clipping_Plane_Z_1_BSE->Set_MaxValue(d.Display_Dimension_Z);
    Level_Window_S->Set_Range(d.Minimum_Value, d.Maximum_Value);
    Transparency_S->Set_Range(d.Minimum_Value, d.Maximum_Value);
  }
  Image_Viewer_Frame->Init_Cells();
  Information_Viewer_Frame->Show_Data();
  Preset_Index = 0;
  Apply_Level_Window_Preset();
  Setup_Volume_Viewer();
  if (d.Is_Volume)
    Viewer_TCChange();
  else
    Show_Image_Viewer();
  Write_Status_Panels();
}

void TMain_Form::Show_No_Data() {
  Set_Groups_Enabled(false);
  File_GB->Set_Enabled(true);
  File_Save_B->Set_Enabled(false);
  File_Print_B->Set_Enabled(false);
  {
    const TBusy_Guard guard(Busy);
    for (TOXT_Button_Slider_Edit* axis : {Axis_Axial_BSE, Axis_Coronal_BSE, Axis_Sagittal_BSE}) {
      axis->Set_MinValue(1);
      axis->Set_MaxValue(1);
    }
    for (TOXT_Button_Slider_Edit* plane : {Clipping_Plane_X_0_BSE, Clipping_Plane_X_1_BSE, Clipping_Plane_Y_0_BSE,
                                           Clipping_Plane_Y_1_BSE, Clipping_Plane_Z_0_BSE, Clipping_Plane_Z_1_BSE})
      plane->Set_MaxValue(1);
    Volume_Viewer_State.Clipping_Planes = {
        Clipping_Plane_X_0_BSE->MaxValue() - 1, Clipping_Plane_X_1_BSE->MinValue() - 1,
        Clipping_Plane_Y_0_BSE->MinValue() - 1, Clipping_Plane_Y_1_BSE->MaxValue() - 1,
        Clipping_Plane_Z_0_BSE->MinValue() - 1, Clipping_Plane_Z_1_BSE->MaxValue() - 1};
    Level_Window_S->Set_Range(0, 255);
    Transparency_S->Set_Range(0, 255);
  }
  Preset_Index = -1;
  Apply_Level_Window_Preset();
  Image_Viewer_Frame->Init_Cells();
  Information_Viewer_Frame->Show_Data();
  Setup_Volume_Viewer();
  Show_Image_Viewer();
  Clear_Status_Panels();
}

void TMain_Form::Write_Status_Panels() {
  const T_DICOM_Data& d = *DICOM_Data;
  const TNumber_Format f = Locale_Number_Format();
  const int32_t display[3] = {d.Display_Dimension_X, d.Display_Dimension_Y, d.Display_Dimension_Z};
  const int32_t dims[3] = {d.Dimension_X, d.Dimension_Y, d.Dimension_Z};
  const double spacing[3] = {d.Spacing_X, d.Spacing_Y, d.Spacing_Z};
  Status_Bar->Set_Text(2, QString::fromStdString(Size_Panel_Text(display, dims)));
  Status_Bar->Set_Text(3, QString::fromStdString(Spacing_Panel_Text(d.Iso_Spacing, spacing, f)));
  Status_Bar->Set_Text(4, QString::fromStdString(Bits_Panel_Text(d.Bits_Per_Pixel)));
  Status_Bar->Set_Text(
      5, QString::fromStdString(File_Name_Panel_Text(d.File_List.empty() ? std::string() : d.File_List.front())));
  for (int i = 2; i <= 5; ++i) Status_Bar->Keep_Room(i, QString());

  // The read-outs keep room for their widest text in this study, so the bar does not change its rows under
  // the mouse: the last pixel and millimetre of the longest axis, the last slice of the longest stack.
  int32_t last_pixel = 0;
  double last_mm = -1.0;
  for (int a = 0; a < 3; ++a) {
    last_pixel = std::max(last_pixel, display[a] - 1);
    if (d.Iso_Spacing[a] > 0.0) last_mm = std::max(last_mm, (display[a] - 1) * d.Iso_Spacing[a]);
  }
  const int32_t last_slice = std::max({d.Slice_Count_Axial, d.Slice_Count_Coronal, d.Slice_Count_Sagittal}) - 1;
  Status_Bar->Keep_Room(0, QString::fromStdString(Pixel_Position_Text(last_pixel, last_pixel)));
  Status_Bar->Keep_Room(1, QString::fromStdString(MM_Position_Text(last_pixel, last_mm, last_mm, f)));
  Status_Bar->Keep_Room(6, QString::fromStdString(Current_Index_Text(std::max(0, last_slice))));
}

void TMain_Form::Clear_Status_Panels() {
  for (int i = 2; i <= 5; ++i) Status_Bar->Set_Text(i, QString());
  for (int i = 0; i < Status_Bar->Panel_Count(); ++i) Status_Bar->Keep_Room(i, QString());
}

}  // namespace qrn
