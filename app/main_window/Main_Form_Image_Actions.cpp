// The image viewer's actions of the main window: each passes one value to the image viewer frame under
// the busy guard.

#include "app/study/File_Interface_Unit.h"
#include "app/image_selection/Image_Selection_Form_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/main_window/Main_Form_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"

namespace qrn {

// Passes a layout kind to the frame, then calls Update_Controls so the panel's controls follow the
// new layout. The kinds number the buttons in order from 1 to 6, not the cells: Layout_4 passes 3
// and Layout_16 passes 6.
static void Set_Layout(TMain_Form& form, uint8_t kind) {
  form.Image_Viewer_Frame->Set_Layout_Kind(kind);
  form.Update_Controls();
}

// Each action returns at once when Busy is already set. Otherwise the guard, built on Busy, covers
// the rest of the call, so a control changed during the action does not start another action.
void TMain_Form::Layout_1_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 1);
}
void TMain_Form::Layout_2_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 2);
}
void TMain_Form::Layout_4_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 3);
}
void TMain_Form::Layout_6_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 4);
}
void TMain_Form::Layout_9_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 5);
}
void TMain_Form::Layout_16_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Set_Layout(*this, 6);
}

void TMain_Form::Zoom_1_1_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Set_Zoom_Factor(100.0);
  Update_Zoom_Controls();
}

void TMain_Form::Zoom_Fit_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Set_Zoom_Factor(-2.0);
  Update_Zoom_Controls();
}

// In fit mode the frame already reports the effective percentage, so the steps start from it.
void TMain_Form::Zoom_Larger_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Each step multiplies the frame's current factor. For example, 100 becomes 110 here, and
  // Zoom_Smaller then gives 110 * 90 / 100 = 99, so the two steps do not undo each other.
  Image_Viewer_Frame->Set_Zoom_Factor(Image_Viewer_Frame->Zoom_Factor() * 110.0 / 100.0);
  Update_Zoom_Controls();
}

void TMain_Form::Zoom_Smaller_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Set_Zoom_Factor(Image_Viewer_Frame->Zoom_Factor() * 90.0 / 100.0);
  Update_Zoom_Controls();
}

void TMain_Form::Zoom_Interpolate_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // The frame takes the toggle button's Down state as it stands when the action runs, so the
  // setting follows the button.
  Image_Viewer_Frame->Set_Interpolated_Enabled(Zoom_Interpolate_B->Down());
}

void TMain_Form::Orientation_Rotate_Left_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Rotate(0);
}
void TMain_Form::Orientation_Rotate_Right_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Rotate(1);
}
void TMain_Form::Orientation_Flip_Horizontal_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Flip(0);
}
void TMain_Form::Orientation_Flip_Vertical_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  Image_Viewer_Frame->Flip(1);
}

void TMain_Form::Tools_Grid_Visible_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Only viewers 0 and 1 take the grid. For any other Active_Viewer value, the button's state is
  // not applied anywhere.
  if (Active_Viewer == 0)
    Image_Viewer_Frame->Set_Grid_Enabled(Tools_Grid_Visible_B->Down());
  else if (Active_Viewer == 1)
    Volume_Viewer_Properties.Set_Grid_Visible(Tools_Grid_Visible_B->Down());
}

// Measuring is the state of its button, which the image viewer asks through Is_Measuring.
void TMain_Form::Tools_Measure_Distance_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
}

// The image selection window sets the active cell's orientation and slice on OK.
void TMain_Form::Image_Selection_Select_Active_Image_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Only a study that is a volume opens the selection window. The modal form gets the study, this
  // form, the frame and the shared image list.
  if (!DICOM_Data->Is_Volume) return;
  TImage_Selection_Form form(this, DICOM_Data, this, Image_Viewer_Frame, &Image_List);
  if (form.exec() == QDialog::Accepted) Update_Controls();
}

void TMain_Form::Zoom_EFinalChange() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // The edit's integer value is passed to the frame as a percentage. Update_Zoom_Controls then
  // shows what the frame reports.
  Image_Viewer_Frame->Set_Zoom_Factor(double(Zoom_E->Value()));
  Update_Zoom_Controls();
}

void TMain_Form::Image_Selection_BSEFinalChange() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // The control counts images from 1 and the frame counts from 0, so an edit value of 1 sets
  // position 0.
  Image_Viewer_Frame->Set_Position(Image_Selection_BSE->Value() - 1);
}

}  // namespace qrn
