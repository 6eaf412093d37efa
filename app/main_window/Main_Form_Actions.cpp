// The action list of the main window and the actions of the file group.

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "app/file_selection/File_Selection_Form_Unit.h"
#include "app/program_information/Informationen_Unit.h"
#include "app/common/Diverse_Unit.h"
#include "app/common/Program_Glyphs.h"
#include "app/main_window/Main_Form_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "platform/Action_Images.h"
#include "platform/Platform_Unit.h"

namespace qrn {

namespace {

using THandler = void (TMain_Form::*)();

// One row of the action table: the form field the created action is stored in, its object name,
// its category, its text, its hint, its glyph, its key and its handler.
struct TAction_Info {
  // A pointer to a TMain_Form member, so Create_Actions can store each new action in the form's
  // field of that name.
  QAction* TMain_Form::*Field;
  const char* Name;
  const char* Category;
  const char* Caption;  // null: the action's own name
  const char* Hint;
  // Index into Image_List, used both for the icon and as the action's image index in the list.
  int Glyph;
  const char* Shortcut;  // null: none
  THandler Handler;      // null: no handler (yet)
};

// clang-format off
const TAction_Info Actions[] = {
  {&TMain_Form::File_Open_A, "File_Open_A", "File", nullptr, "Open medical file", gOpen, "Ctrl+O", &TMain_Form::File_Open_AExecute},
  {&TMain_Form::File_Save_A, "File_Save_A", "File", nullptr, "Save current image as bitmap", gSave, "Ctrl+S", &TMain_Form::File_Save_AExecute},
  {&TMain_Form::File_Print_A, "File_Print_A", "File", nullptr, "Print current image", gPrint, "Ctrl+P", &TMain_Form::File_Print_AExecute},
  {&TMain_Form::File_Program_Information_A, "File_Program_Information_A", "File", nullptr, "Program information", gInformation, "F10", &TMain_Form::File_Program_Information_AExecute},
  {&TMain_Form::File_Help_A, "File_Help_A", "File", nullptr, "Help", gHelp, "F1", &TMain_Form::File_Help_AExecute},
  {&TMain_Form::File_Quit_A, "File_Quit_A", "File", nullptr, "Quit program", gQuit, "Alt+X", &TMain_Form::File_Quit_AExecute},
  {&TMain_Form::Image_Viewer_A, "Image_Viewer_A", "Tab_Control", nullptr, "Image Viewer", gImage_Viewer, nullptr, nullptr},
  {&TMain_Form::MPR_Viewer_A, "MPR_Viewer_A", "Tab_Control", nullptr, "MPR Viewer", gMPR_Viewer, nullptr, nullptr},
  {&TMain_Form::Volume_Viewer_A, "Volume_Viewer_A", "Tab_Control", nullptr, "Volume Viewer", gVolume_Viewer, nullptr, nullptr},
  {&TMain_Form::Information_Viewer_A, "Information_Viewer_A", "Tab_Control", nullptr, "Information Viewer", gInformation_Viewer, nullptr, nullptr},
  // Declares Ctrl+S as well, which File_Save_A takes first; so it gets no key here.
  {&TMain_Form::Image_Selection_Select_Active_Image_A, "Image_Selection_Select_Active_Image_A", "Image_Selection", nullptr, "Select current image", gSelect_Image, nullptr, &TMain_Form::Image_Selection_Select_Active_Image_AExecute},
  {&TMain_Form::Layout_1_A, "Layout_1_A", "Layout", "Layout_1", "Layout for 1 image", gLayout_1, nullptr, &TMain_Form::Layout_1_AExecute},
  {&TMain_Form::Layout_2_A, "Layout_2_A", "Layout", "Layout_2", "Layout for 2 images", gLayout_2, nullptr, &TMain_Form::Layout_2_AExecute},
  {&TMain_Form::Layout_4_A, "Layout_4_A", "Layout", "Layout_4", "Layout for 4 images", gLayout_4, nullptr, &TMain_Form::Layout_4_AExecute},
  {&TMain_Form::Layout_6_A, "Layout_6_A", "Layout", "Layout_6", "Layout for 6 images", gLayout_6, nullptr, &TMain_Form::Layout_6_AExecute},
  {&TMain_Form::Layout_9_A, "Layout_9_A", "Layout", "Layout_9", "Layout for 9 images", gLayout_9, nullptr, &TMain_Form::Layout_9_AExecute},
  {&TMain_Form::Layout_16_A, "Layout_16_A", "Layout", "Layout_16", "Layout for 16 images", gLayout_16, nullptr, &TMain_Form::Layout_16_AExecute},
  {&TMain_Form::Zoom_1_1_A, "Zoom_1_1_A", "Zoom", "Zoom_1_1", "Zoom 1:1 (100%)", gZoom_1_1, nullptr, &TMain_Form::Zoom_1_1_AExecute},
  {&TMain_Form::Zoom_Fit_A, "Zoom_Fit_A", "Zoom", "Zoom_Fit", "Zoom to fit", gZoom_Fit, nullptr, &TMain_Form::Zoom_Fit_AExecute},
  {&TMain_Form::Zoom_Larger_A, "Zoom_Larger_A", "Zoom", "Zoom_Larger", "Zoom + 10%", gZoom_Larger, nullptr, &TMain_Form::Zoom_Larger_AExecute},
  {&TMain_Form::Zoom_Smaller_A, "Zoom_Smaller_A", "Zoom", "Zoom_Smaller", "Zoom - 10%", gZoom_Smaller, nullptr, &TMain_Form::Zoom_Smaller_AExecute},
  {&TMain_Form::Zoom_Interpolate_A, "Zoom_Interpolate_A", "Zoom", nullptr, "Interpolate image", gInterpolate, nullptr, &TMain_Form::Zoom_Interpolate_AExecute},
  {&TMain_Form::Orientation_Rotate_Left_A, "Orientation_Rotate_Left_A", "Orientation", nullptr, "Rotate 90\u00b0 counterclockwise", gRotate_Left, nullptr, &TMain_Form::Orientation_Rotate_Left_AExecute},
  {&TMain_Form::Orientation_Rotate_Right_A, "Orientation_Rotate_Right_A", "Orientation", nullptr, "Rotate 90\u00b0 clockwise", gRotate_Right, nullptr, &TMain_Form::Orientation_Rotate_Right_AExecute},
  {&TMain_Form::Orientation_Flip_Horizontal_A, "Orientation_Flip_Horizontal_A", "Orientation", nullptr, "Flip horizontal", gFlip_Horizontal, nullptr, &TMain_Form::Orientation_Flip_Horizontal_AExecute},
  {&TMain_Form::Orientation_Flip_Vertical_A, "Orientation_Flip_Vertical_A", "Orientation", nullptr, "Flip vertical", gFlip_Vertical, nullptr, &TMain_Form::Orientation_Flip_Vertical_AExecute},
  {&TMain_Form::Tools_Grid_Visible_A, "Tools_Grid_Visible_A", "Tools", nullptr, "Display grid", gGrid, nullptr, &TMain_Form::Tools_Grid_Visible_AExecute},
  {&TMain_Form::Tools_Measure_Distance_A, "Tools_Measure_Distance_A", "Tools", nullptr, "Measure distance", gMeasure, nullptr, &TMain_Form::Tools_Measure_Distance_AExecute},
  {&TMain_Form::Tools_Frame_Visible_A, "Tools_Frame_Visible_A", "Tools", nullptr, "Display frame", gFrame, nullptr, &TMain_Form::Tools_Frame_Visible_AExecute},
  {&TMain_Form::Tools_FPS_Visible_A, "Tools_FPS_Visible_A", "Tools", nullptr, "Display frames / second", gFPS, nullptr, &TMain_Form::Tools_FPS_Visible_AExecute},
  {&TMain_Form::Tools_Volume_MIP_A, "Tools_Volume_MIP_A", "Tools", nullptr, "Maximum intensity projection (MIP)", gMIP, nullptr, &TMain_Form::Tools_Volume_MIP_AExecute},
  {&TMain_Form::Level_Window_Reset_A, "Level_Window_Reset_A", "Level_Window", nullptr, "Reset level and window to default", gReset, nullptr, &TMain_Form::Level_Window_Reset_AExecute},
  {&TMain_Form::Level_Window_Invert_Color_A, "Level_Window_Invert_Color_A", "Level_Window", nullptr, "Invert colors", gInvert, nullptr, &TMain_Form::Level_Window_Invert_Color_AExecute},
  {&TMain_Form::Transparency_Reset_A, "Transparency_Reset_A", "Transparency", nullptr, "Reset transparency level and window to default", gTransparency_Reset, nullptr, &TMain_Form::Transparency_Reset_AExecute},
  {&TMain_Form::Axis_Axial_Enabled_A, "Axis_Axial_Enabled_A", "Axis", nullptr, "Display axial slice", gAxial, nullptr, &TMain_Form::Axis_Axial_Enabled_AExecute},
  {&TMain_Form::Axis_Coronal_Enabled_A, "Axis_Coronal_Enabled_A", "Axis", nullptr, "Display coronal slice", gCoronal, nullptr, &TMain_Form::Axis_Coronal_Enabled_AExecute},
  {&TMain_Form::Axis_Sagittal_Enabled_A, "Axis_Sagittal_Enabled_A", "Axis", nullptr, "Display sagittal slice", gSagittal, nullptr, &TMain_Form::Axis_Sagittal_Enabled_AExecute},
  {&TMain_Form::Axis_Transparency_Enabled_A, "Axis_Transparency_Enabled_A", "Axis", nullptr, "Display slices transparent", gSlice_Transparency, nullptr, &TMain_Form::Axis_Transparency_Enabled_AExecute},
  {&TMain_Form::Axis_Brightness_Enabled_A, "Axis_Brightness_Enabled_A", "Axis", nullptr, "Enable brightness adjustment", gBrightness, nullptr, nullptr},
  {&TMain_Form::Resolution_Low_A, "Resolution_Low_A", "Resolution", nullptr, "Low resolution (128 x 128 x 128)", gResolution_Low, nullptr, &TMain_Form::Resolution_Low_AExecute},
  {&TMain_Form::Resolution_Medium_A, "Resolution_Medium_A", "Resolution", nullptr, "Medium resolution (256 x 256 x 256)", gResolution_Medium, nullptr, &TMain_Form::Resolution_Medium_AExecute},
  {&TMain_Form::Resolution_High_A, "Resolution_High_A", "Resolution", nullptr, "High resolution (512 x 512 x 512)", gResolution_High, nullptr, &TMain_Form::Resolution_High_AExecute},
  {&TMain_Form::Stereo_Enable_A, "Stereo_Enable_A", "Stereo", nullptr, "Enable stereoscopic view", gStereo, nullptr, &TMain_Form::Stereo_Enable_AExecute},
  {&TMain_Form::Stereo_Eye_Distance_A, "Stereo_Eye_Distance_A", "Stereo", nullptr, "Adjust eye distance", gEye_Distance, nullptr, &TMain_Form::Stereo_Eye_Distance_AExecute},
  {&TMain_Form::Stereo_Red_Blue_A, "Stereo_Red_Blue_A", "Stereo", nullptr, "Red blue glasses", gRed_Blue, nullptr, &TMain_Form::Stereo_Red_Blue_AExecute},
  {&TMain_Form::Stereo_Blue_Red_A, "Stereo_Blue_Red_A", "Stereo", nullptr, "Blue red glasses", gBlue_Red, nullptr, &TMain_Form::Stereo_Blue_Red_AExecute},
  {&TMain_Form::Stereo_Red_Green_A, "Stereo_Red_Green_A", "Stereo", nullptr, "Red green glasses", gRed_Green, nullptr, &TMain_Form::Stereo_Red_Green_AExecute},
  {&TMain_Form::Stereo_Green_Red_A, "Stereo_Green_Red_A", "Stereo", nullptr, "Green red glasses", gGreen_Red, nullptr, &TMain_Form::Stereo_Green_Red_AExecute},
  {&TMain_Form::Lighting_Enable_A, "Lighting_Enable_A", "Lighting", nullptr, "Lighting", gLighting, nullptr, &TMain_Form::Lighting_Enable_AExecute},
  {&TMain_Form::Clipping_Quality_A, "Clipping_Quality_A", "Clipping", nullptr, "Reset volume quality", gClipping_Reset, nullptr, &TMain_Form::Clipping_Quality_AExecute},
  {&TMain_Form::Clipping_Rotating_Volume_Quality_A, "Clipping_Rotating_Volume_Quality_A", "Clipping", "Rotating quality", "Reset rotating quality", gClipping_Reset, nullptr, &TMain_Form::Clipping_Rotating_Volume_Quality_AExecute},
  {&TMain_Form::Clipping_X_0_A, "Clipping_X_0_A", "Clipping", nullptr, "Reset clipping plane X0", gClipping_Reset, nullptr, &TMain_Form::Clipping_X_0_AExecute},
  {&TMain_Form::Clipping_X_1_A, "Clipping_X_1_A", "Clipping", nullptr, "Reset clipping plane X1", gClipping_Reset, nullptr, &TMain_Form::Clipping_X_1_AExecute},
  {&TMain_Form::Clipping_Y_0_A, "Clipping_Y_0_A", "Clipping", nullptr, "Reset clipping plane Y0", gClipping_Reset, nullptr, &TMain_Form::Clipping_Y_0_AExecute},
  {&TMain_Form::Clipping_Y_1_A, "Clipping_Y_1_A", "Clipping", nullptr, "Reset clipping plane Y1", gClipping_Reset, nullptr, &TMain_Form::Clipping_Y_1_AExecute},
  {&TMain_Form::Clipping_Z_0_A, "Clipping_Z_0_A", "Clipping", nullptr, "Reset clipping plane Z0", gClipping_Reset, nullptr, &TMain_Form::Clipping_Z_0_AExecute},
  {&TMain_Form::Clipping_Z_1_A, "Clipping_Z_1_A", "Clipping", nullptr, "Reset clipping plane Z1", gClipping_Reset, nullptr, &TMain_Form::Clipping_Z_1_AExecute},
  {&TMain_Form::Clipping_Pitch_A, "Clipping_Pitch_A", "Clipping", nullptr, "Reset clipping pitch angle", gClipping_Reset, nullptr, &TMain_Form::Clipping_Pitch_AExecute},
  {&TMain_Form::Clipping_Turn_A, "Clipping_Turn_A", "Clipping", nullptr, "Reset clipping turn angle", gClipping_Reset, nullptr, &TMain_Form::Clipping_Turn_AExecute},
  {&TMain_Form::Clipping_Roll_A, "Clipping_Roll_A", "Clipping", nullptr, "Reset clipping roll angle", gClipping_Reset, nullptr, &TMain_Form::Clipping_Roll_AExecute},
  {&TMain_Form::Camera_Turn_X_Axis_A, "Camera_Turn_X_Axis_A", "Camera", nullptr, "Turn x-axis of camera", gTurn_X, "Ctrl+X", &TMain_Form::Camera_Turn_X_Axis_AExecute},
  {&TMain_Form::Camera_Turn_Y_Axis_A, "Camera_Turn_Y_Axis_A", "Camera", nullptr, "Turn y-axis of camera", gTurn_Y, "Ctrl+Y", &TMain_Form::Camera_Turn_Y_Axis_AExecute},
  {&TMain_Form::Camera_Turn_Z_Axis_A, "Camera_Turn_Z_Axis_A", "Camera", nullptr, "Turn z-axis of camera", gTurn_Z, "Ctrl+Z", &TMain_Form::Camera_Turn_Z_Axis_AExecute},
  {&TMain_Form::Camera_Rotate_A, "Camera_Rotate_A", "Camera", "Rotate Camera", "", gRotate_Camera, nullptr, &TMain_Form::Camera_Rotate_AExecute},
};
// clang-format on
static_assert(sizeof(Actions) / sizeof(Actions[0]) == 64, "the action list has 64 actions");

}  // namespace

void TMain_Form::Create_Actions() {
  // The glyphs are drawn into Image_List first, because the loop below takes every icon from it by
  // index.
  Draw_Action_Glyphs(Image_List);
  // Each action is parented to this object, and it is a child of the form, so the form deletes all
  // of them with it.
  auto* list = new QObject(this);
  list->setObjectName(QStringLiteral("Action_List"));
  Set_Action_List_Images(list, &Image_List);
  for (const TAction_Info& info : Actions) {
    auto* action = new QAction(list);
    action->setObjectName(QString::fromLatin1(info.Name));
    // A row without a caption shows its object name: File_Open_A reads "File_Open_A", while
    // Layout_1_A reads "Layout_1".
    action->setText(QString::fromLatin1(info.Caption ? info.Caption : info.Name));
    // Hints are read as UTF-8 because some hold a degree sign; names, captions, categories and
    // keys are read as Latin-1. An empty hint, as for Camera_Rotate_A, leaves the tip empty.
    action->setToolTip(QString::fromUtf8(info.Hint));
    action->setStatusTip(QString::fromUtf8(info.Hint));
    action->setProperty("category", QString::fromLatin1(info.Category));
    action->setIcon(QIcon(QPixmap::fromImage(Image_List.Image(info.Glyph))));
    Set_Action_Image_Index(action, info.Glyph);
    if (info.Shortcut) {
      action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
      // The key works while the main window is the active window, whichever of its controls has
      // the focus.
      action->setShortcutContext(Qt::WindowShortcut);
    }
    // Rows with a null handler (the four viewer tabs and Axis_Brightness_Enabled_A) are created
    // and stored but triggering them runs nothing here.
    if (info.Handler) {
      const THandler handler = info.Handler;
      // The member pointer is copied into the lambda. The form is the connection's context, so the
      // connection ends when the form is destroyed.
      connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    }
    addAction(action);  // the window sees the shortcuts whichever control has the focus
    // Fields and Action_List follow the table's order, so the list's order is the table's order.
    this->*(info.Field) = action;
    Action_List.push_back(action);
  }
}

// ---- the file group ----

void TMain_Form::File_Open_AExecute() {
  // A second trigger while another guarded action is running returns at once, before any dialog
  // opens.
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  std::vector<std::string> files;
  std::string folder = Open_Dialog.InitialDir;
  // A set Choose_Files hook replaces the window's own file dialog. Either way, the files and
  // folder come back through the references.
  const bool chosen = Choose_Files ? Choose_Files(files, folder) : Choose_Files_In_Window(this, files, folder);
  Open_Dialog.InitialDir = folder;  // kept after Cancel too
  // Cancel and an empty choice both end here. The folder from the line above is still kept.
  if (!chosen || files.empty()) return;
  Open_Dialog.Files = files;
  // FileName holds the first chosen file and Files holds the whole list, which is what gets
  // opened.
  Open_Dialog.FileName = files.front();
  Open_Files(Open_Dialog.Files);
}

void TMain_Form::File_Program_Information_AExecute() {
  // Busy is set and cleared by hand around creating and showing the form. show() does not wait for
  // the form, so Busy is clear again as soon as the form is up.
  if (Busy) return;
  Busy = true;
  auto* form = new TInformationen_Form(this);
  form->show();
  form->Set_Confirm_Visible(true);
  Busy = false;
}

// The form's help address is the program-wide Help_Page_Url, so the message below names the same
// page that was tried.
const char* const TMain_Form::Help_Url = Help_Page_Url;

void TMain_Form::File_Help_AExecute() {
  if (Busy) return;
  const TBusy_Guard guard(Busy);
  // Open_Url reports failure by returning false, and the user then gets a plain error message
  // naming the page.
  if (!Open_Url(Help_Url))
    Show_Plain_Message("ERROR",
                       std::string("The help page ") + Help_Url + " could not be opened: no web browser answered.");
}

// As the window's close request: during a load the close waits until the load has ended.
void TMain_Form::File_Quit_AExecute() { close(); }

}  // namespace qrn
