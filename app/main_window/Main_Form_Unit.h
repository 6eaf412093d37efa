#pragma once
// The main window: the control panel with the viewer tabs and every control group, the display area with
// the three viewer frames, the status bar, the actions and the settings.
//
// Its methods are spread over one source file per concern:
//   Main_Form_Unit.cpp      creation, layout, start-up sequence, activation, wheel, shut-down
//   Main_Form_Actions.cpp   the action list (captions, hints, glyphs, shortcuts) and the file actions
//   Main_Form_Settings.cpp  reading and writing the settings file
//   Main_Form_Open.cpp      opening a study and the no-data state
//   Main_Form_Export.cpp    the TIFF export and printing of the active image cell
//   Main_Form_Controls.cpp  viewer switching, Update_Controls, the viewers' port (controls, status bar),
//                           level/window and transparency
// The image viewer action handlers live with the image viewer (Main_Form_Image_Actions.cpp).

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPoint>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Viewer_Port_Model.h"
#include "app/main_window/Main_Form_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model_Properties.h"
#include "platform/Image_List.h"

class QPrinter;
class QWheelEvent;

namespace qrn {

class T_DICOM_Data;
class TOXT_Control_Panel;
class TOXT_Tab_Control;
class TOXT_GroupBoxEx;
class TOXT_Speed_Button;
class TOXT_Spin_Edit;
class TOXT_Level_Window_Slider;
class TOXT_Button_Slider_Edit;
class TControl_Builder;
class TImage_Viewer_Frame;
class TVolume_Viewer_Frame;
class TInformation_Viewer_Frame;
class TStatus_Bar;
class TOXT_Form_Storage;

// The busy guard of the main window: sets the flag for a scope and puts its earlier value back on every
// way out. A guarded handler returns at once while the flag is set and holds a guard while it runs.
class TBusy_Guard {
 public:
  explicit TBusy_Guard(bool& busy) : busy_(busy), saved_(busy) { busy_ = true; }
  ~TBusy_Guard() { busy_ = saved_; }
  TBusy_Guard(const TBusy_Guard&) = delete;
  TBusy_Guard& operator=(const TBusy_Guard&) = delete;

 private:
  bool& busy_;
  bool saved_;
};

// The open-file dialog of the main window is never shown: it only keeps the current file list and folder.
struct TOpen_Dialog {
  std::vector<std::string> Files;
  std::string FileName;    // the first file of the list
  std::string InitialDir;  // the current folder
  std::string Title = "Open medical file";
};

// The main window is the viewer frames' port to its controls (IViewer_Port).
class TMain_Form : public QWidget, public IViewer_Port {
  Q_OBJECT
 public:
  // `arguments` are the command-line arguments after the program name, as the system gave them;
  // `program_path` is the program's own path (for the file association and the folder fallback), by
  // default the application's.
  explicit TMain_Form(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
  TMain_Form(const std::vector<std::string>& arguments, const std::string& program_path, QWidget* parent = nullptr);
  ~TMain_Form() override;

  // ---- design data ----
  TOXT_Control_Panel* Control_0_P = nullptr;
  TOXT_Tab_Control* Viewer_TC = nullptr;
  QScrollArea* Scroll_Box = nullptr;
  TOXT_Control_Panel* Control_1_P = nullptr;

  TOXT_GroupBoxEx* File_GB = nullptr;
  TOXT_Speed_Button* File_Open_B = nullptr;
  TOXT_Speed_Button* File_Save_B = nullptr;
  TOXT_Speed_Button* File_Print_B = nullptr;
  TOXT_Speed_Button* File_Program_Information_B = nullptr;
  TOXT_Speed_Button* File_Help_B = nullptr;

  TOXT_GroupBoxEx* Image_Selection_GB = nullptr;
  TOXT_Tab_Control* Image_Selection_TC = nullptr;
  TOXT_Button_Slider_Edit* Image_Selection_BSE = nullptr;

  TOXT_GroupBoxEx* Layout_GB = nullptr;
  TOXT_Speed_Button* Layout_1_B = nullptr;
  TOXT_Speed_Button* Layout_2_B = nullptr;
  TOXT_Speed_Button* Layout_4_B = nullptr;
  TOXT_Speed_Button* Layout_6_B = nullptr;
  TOXT_Speed_Button* Layout_9_B = nullptr;
  TOXT_Speed_Button* Layout_16_B = nullptr;

  TOXT_GroupBoxEx* Zoom_GB = nullptr;
  TOXT_Speed_Button* Zoom_1_1_B = nullptr;
  TOXT_Speed_Button* Zoom_Fit_B = nullptr;
  TOXT_Speed_Button* Zoom_Larger_B = nullptr;
  TOXT_Speed_Button* Zoom_Smaller_B = nullptr;
  TOXT_Speed_Button* Zoom_Interpolate_B = nullptr;
  TOXT_Spin_Edit* Zoom_E = nullptr;
  QLabel* Zoom_L = nullptr;

  TOXT_GroupBoxEx* Orientation_GB = nullptr;
  TOXT_Speed_Button* Orientation_Rotate_Left_B = nullptr;
  TOXT_Speed_Button* Orientation_Rotate_Right_B = nullptr;
  TOXT_Speed_Button* Orientation_Flip_Horizontal_B = nullptr;
  TOXT_Speed_Button* Orientation_Flip_Vertical_B = nullptr;

  TOXT_GroupBoxEx* Tools_GB = nullptr;
  TOXT_Speed_Button* Tools_Grid_Visible_B = nullptr;
  TOXT_Speed_Button* Tools_Measure_Distance_B = nullptr;
  TOXT_Speed_Button* Tools_Frame_Visible_B = nullptr;
  TOXT_Speed_Button* Tools_FPS_Visible_B = nullptr;
  TOXT_Speed_Button* Tools_Volume_MIP_B = nullptr;

  TOXT_GroupBoxEx* Level_Window_GB = nullptr;
  TOXT_Level_Window_Slider* Level_Window_S = nullptr;
  TOXT_Spin_Edit* Level_Window_Level_E = nullptr;
  TOXT_Spin_Edit* Level_Window_Window_E = nullptr;
  TOXT_Spin_Edit* Level_Window_Left_E = nullptr;
  TOXT_Spin_Edit* Level_Window_Right_E = nullptr;
  QComboBox* Level_Window_LUT_Kind_CB = nullptr;
  TOXT_Speed_Button* Level_Window_Inversion_B = nullptr;
  TOXT_Speed_Button* Level_Window_Reset_B = nullptr;

  TOXT_GroupBoxEx* Axis_GB = nullptr;
  TOXT_Button_Slider_Edit* Axis_Axial_BSE = nullptr;
  TOXT_Button_Slider_Edit* Axis_Coronal_BSE = nullptr;
  TOXT_Button_Slider_Edit* Axis_Sagittal_BSE = nullptr;
  TOXT_Button_Slider_Edit* Axis_Transparency_BSE = nullptr;

  TOXT_GroupBoxEx* Clipping_GB = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Volume_Quality_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Rotating_Volume_Quality_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_X_0_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_X_1_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_Y_0_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_Y_1_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_Z_0_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Plane_Z_1_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Pitch_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Turn_BSE = nullptr;
  TOXT_Button_Slider_Edit* Clipping_Roll_BSE = nullptr;

  TOXT_GroupBoxEx* Lighting_GB = nullptr;
  TOXT_Speed_Button* Lighting_Enable_B = nullptr;
  QLabel* Lighting_Ambient_L = nullptr;
  TOXT_Spin_Edit* Lighting_Ambient_E = nullptr;
  QLabel* Lighting_Diffuse_L = nullptr;
  TOXT_Spin_Edit* Lighting_Diffuse_E = nullptr;

  TOXT_GroupBoxEx* Transparency_GB = nullptr;
  TOXT_Level_Window_Slider* Transparency_S = nullptr;
  TOXT_Spin_Edit* Transparency_Level_E = nullptr;
  TOXT_Spin_Edit* Transparency_Window_E = nullptr;
  TOXT_Spin_Edit* Transparency_Left_E = nullptr;
  TOXT_Spin_Edit* Transparency_Right_E = nullptr;
  TOXT_Speed_Button* Transparency_Reset_B = nullptr;

  TOXT_GroupBoxEx* Stereo_GB = nullptr;
  TOXT_Button_Slider_Edit* Stereo_Eye_Distance_BSE = nullptr;
  TOXT_Control_Panel* Stereo_Tools_P = nullptr;
  TOXT_Speed_Button* Stereo_Green_Red_B = nullptr;
  TOXT_Speed_Button* Stereo_Red_Green_B = nullptr;
  TOXT_Speed_Button* Stereo_Blue_Red_B = nullptr;
  TOXT_Speed_Button* Stereo_Red_Blue_B = nullptr;

  TOXT_GroupBoxEx* Resolution_GB = nullptr;
  TOXT_Speed_Button* Resolution_High_B = nullptr;
  TOXT_Speed_Button* Resolution_Low_B = nullptr;
  TOXT_Speed_Button* Resolution_Medium_B = nullptr;

  TOXT_GroupBoxEx* Camera_GB = nullptr;
  TOXT_Speed_Button* Camera_Turn_X_Axis_B = nullptr;
  TOXT_Speed_Button* Camera_Turn_Y_Axis_B = nullptr;
  TOXT_Speed_Button* Camera_Turn_Z_Axis_B = nullptr;
  TOXT_Speed_Button* Camera_Rotate_B = nullptr;

  TStatus_Bar* Status_Bar = nullptr;
  TOXT_Control_Panel* Display_P = nullptr;

  // Placement, Control_0_P.Width and the open dialog's file name and folder in qrn.ini [TMain_Form].
  TOXT_Form_Storage* Form_Storage = nullptr;
  TOpen_Dialog Open_Dialog;
  TImage_List Image_List{16, 16};
  TImage_List LUT_Image_List{32, 16};
  QTimer* Start_Timer = nullptr;

  // ---- the action list (64 actions, in list order) ----
  QAction* File_Open_A = nullptr;
  QAction* File_Save_A = nullptr;
  QAction* File_Print_A = nullptr;
  QAction* File_Program_Information_A = nullptr;
  QAction* File_Help_A = nullptr;
  QAction* File_Quit_A = nullptr;
  QAction* Image_Viewer_A = nullptr;
  QAction* MPR_Viewer_A = nullptr;
  QAction* Volume_Viewer_A = nullptr;
  QAction* Information_Viewer_A = nullptr;
  QAction* Image_Selection_Select_Active_Image_A = nullptr;
  QAction* Layout_1_A = nullptr;
  QAction* Layout_2_A = nullptr;
  QAction* Layout_4_A = nullptr;
  QAction* Layout_6_A = nullptr;
  QAction* Layout_9_A = nullptr;
  QAction* Layout_16_A = nullptr;
  QAction* Zoom_1_1_A = nullptr;
  QAction* Zoom_Fit_A = nullptr;
  QAction* Zoom_Larger_A = nullptr;
  QAction* Zoom_Smaller_A = nullptr;
  QAction* Zoom_Interpolate_A = nullptr;
  QAction* Orientation_Rotate_Left_A = nullptr;
  QAction* Orientation_Rotate_Right_A = nullptr;
  QAction* Orientation_Flip_Horizontal_A = nullptr;
  QAction* Orientation_Flip_Vertical_A = nullptr;
  QAction* Tools_Grid_Visible_A = nullptr;
  QAction* Tools_Measure_Distance_A = nullptr;
  QAction* Tools_Frame_Visible_A = nullptr;
  QAction* Tools_FPS_Visible_A = nullptr;
  QAction* Tools_Volume_MIP_A = nullptr;
  QAction* Level_Window_Reset_A = nullptr;
  QAction* Level_Window_Invert_Color_A = nullptr;
  QAction* Transparency_Reset_A = nullptr;
  QAction* Axis_Axial_Enabled_A = nullptr;
  QAction* Axis_Coronal_Enabled_A = nullptr;
  QAction* Axis_Sagittal_Enabled_A = nullptr;
  QAction* Axis_Transparency_Enabled_A = nullptr;
  QAction* Axis_Brightness_Enabled_A = nullptr;
  QAction* Resolution_Low_A = nullptr;
  QAction* Resolution_Medium_A = nullptr;
  QAction* Resolution_High_A = nullptr;
  QAction* Stereo_Enable_A = nullptr;
  QAction* Stereo_Eye_Distance_A = nullptr;
  QAction* Stereo_Red_Blue_A = nullptr;
  QAction* Stereo_Blue_Red_A = nullptr;
  QAction* Stereo_Red_Green_A = nullptr;
  QAction* Stereo_Green_Red_A = nullptr;
  QAction* Lighting_Enable_A = nullptr;
  QAction* Clipping_Quality_A = nullptr;
  QAction* Clipping_Rotating_Volume_Quality_A = nullptr;
  QAction* Clipping_X_0_A = nullptr;
  QAction* Clipping_X_1_A = nullptr;
  QAction* Clipping_Y_0_A = nullptr;
  QAction* Clipping_Y_1_A = nullptr;
  QAction* Clipping_Z_0_A = nullptr;
  QAction* Clipping_Z_1_A = nullptr;
  QAction* Clipping_Pitch_A = nullptr;
  QAction* Clipping_Turn_A = nullptr;
  QAction* Clipping_Roll_A = nullptr;
  QAction* Camera_Turn_X_Axis_A = nullptr;
  QAction* Camera_Turn_Y_Axis_A = nullptr;
  QAction* Camera_Turn_Z_Axis_A = nullptr;
  QAction* Camera_Rotate_A = nullptr;
  // Every action in list order; the category of each is its "category" property.
  std::vector<QAction*> Action_List;

  // ---- fields ----
  bool Busy = false;
  int32_t Preset_Index = -1;
  T_DICOM_Data* DICOM_Data = nullptr;  // owned: created in FormCreate, freed in FormDestroy
  bool Data_Loaded = false;
  std::array<QWidget*, 3> Viewer_Frames{};  // by viewer index; null while a viewer does not exist
  uint8_t Active_Viewer = 0;
  TImage_Viewer_Frame* Image_Viewer_Frame = nullptr;
  TVolume_Viewer_Frame* Volume_Viewer_Frame = nullptr;  // a later addition; null for now
  TInformation_Viewer_Frame* Information_Viewer_Frame = nullptr;
  std::array<TOXT_Speed_Button*, 7> Layout_Buttons{};  // by layout kind 1..6; [0] empty

  // The volume viewer's settings, kept from the settings file to the next write until the volume viewer
  // exists (it takes them over then); Open_Files writes its clipping planes.
  TVolume_Viewer_Settings Volume_Viewer_State;
  bool Volume_Textures_Ready = false;  // the last load built the study's 3D textures
  // The volume viewer's setters over Volume_Viewer_State; their effects reach the volume viewer frame,
  // which attaches itself when it is created.
  TVolume_Viewer_Properties Volume_Viewer_Properties{Volume_Viewer_State};
  // The volume viewer's settings as its controls show them.
  TVolume_Viewer_Settings Volume_Controls_Settings() const;

  // ---- operations used by the other units ----
  void Open_Files(const std::vector<std::string>& files);
  void Update_Controls();
  void Update_Zoom_Controls() override;
  void Show_Image_Viewer();
  void Show_Volume_Viewer();
  void Show_Information_Viewer();
  void Show_Frames_Per_Second(double rate) override;
  void Set_Axis_Slice_Value(int32_t kind, int32_t value) override;
  int32_t Transparency_Level() const override;
  int32_t Transparency_Window() const override;
  void Set_Transparency_Level(int32_t value) override;
  void Set_Transparency_Window(int32_t value) override;

  // ---- the viewer frames' port to the controls ----
  int32_t Level_Window_Level() const override;
  int32_t Level_Window_Window() const override;
  void Set_Level_Window_Level(int32_t value) override;
  void Set_Level_Window_Window(int32_t value) override;
  bool Level_Window_Enabled() const override;
  int32_t Image_Selection_Value() const override;
  void Set_Image_Selection_Value(int32_t value) override;
  bool Image_Selection_Enabled() const override;
  void Set_Zoom_Edit_Value(int32_t value) override;
  bool Is_Measuring() const override;
  void Release_Grid_And_Measure_Buttons() override;
  void Show_Position(int32_t x, int32_t y, double x_mm, double y_mm) override;
  void Show_Current_Index() override;
  void Select_Image_Cell(int32_t index) override;
  void Apply_Level_Window_Preset();
  void Apply_Level_Window();
  void Read_Start_Settings();
  void Read_Viewer_Settings();
  void Write_Settings();
  // Whether the volume viewer can show the current study (volume and 3D textures); false until the volume
  // viewer exists.
  bool Volume_Viewer_Available() const;

  // ---- event handlers ----
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void Start_TimerTimer();
  void Application_Activate();
  void Application_Deactivate();
  void FormMouseWheel(QWheelEvent* event);

  void Viewer_TCChanging(int new_index, bool& allow_change);
  void Viewer_TCChange();
  void Image_Selection_TCChanging(int new_index, bool& allow_change);
  void Image_Selection_TCChange();

  void Level_Window_SChange();
  void Level_Window_Level_EFinalChange();
  void Level_Window_Window_EFinalChange();
  void Level_Window_Left_EFinalChange();
  void Level_Window_Right_EFinalChange();
  void Level_Window_LUT_Kind_CBChange();
  void Transparency_SChange();
  void Transparency_Level_EFinalChange();
  void Transparency_Window_EFinalChange();
  void Transparency_Left_EFinalChange();
  void Transparency_Right_EFinalChange();

  void File_Open_AExecute();
  void File_Save_AExecute();
  void File_Print_AExecute();
  void File_Program_Information_AExecute();
  void File_Help_AExecute();
  void File_Quit_AExecute();
  void Level_Window_Reset_AExecute();
  void Level_Window_Invert_Color_AExecute();
  void Transparency_Reset_AExecute();

  // Image viewer actions (bodies with the image viewer).
  void Layout_1_AExecute();
  void Layout_2_AExecute();
  void Layout_4_AExecute();
  void Layout_6_AExecute();
  void Layout_9_AExecute();
  void Layout_16_AExecute();
  void Zoom_1_1_AExecute();
  void Zoom_Fit_AExecute();
  void Zoom_Larger_AExecute();
  void Zoom_Smaller_AExecute();
  void Zoom_Interpolate_AExecute();
  void Orientation_Rotate_Left_AExecute();
  void Orientation_Rotate_Right_AExecute();
  void Orientation_Flip_Horizontal_AExecute();
  void Orientation_Flip_Vertical_AExecute();
  void Tools_Grid_Visible_AExecute();
  void Tools_Measure_Distance_AExecute();
  void Image_Selection_Select_Active_Image_AExecute();
  void Zoom_EFinalChange();
  void Image_Selection_BSEFinalChange();

  // Volume viewer actions and controls (bodies in Main_Form_Volume_Actions.cpp).
  void Tools_Frame_Visible_AExecute();
  void Tools_FPS_Visible_AExecute();
  void Tools_Volume_MIP_AExecute();
  void Axis_Axial_Enabled_AExecute();
  void Axis_Coronal_Enabled_AExecute();
  void Axis_Sagittal_Enabled_AExecute();
  void Axis_Transparency_Enabled_AExecute();
  void Resolution_Low_AExecute();
  void Resolution_Medium_AExecute();
  void Resolution_High_AExecute();
  void Stereo_Enable_AExecute();
  void Stereo_Eye_Distance_AExecute();
  void Stereo_Red_Blue_AExecute();
  void Stereo_Blue_Red_AExecute();
  void Stereo_Red_Green_AExecute();
  void Stereo_Green_Red_AExecute();
  void Lighting_Enable_AExecute();
  void Clipping_Quality_AExecute();
  void Clipping_Rotating_Volume_Quality_AExecute();
  void Clipping_X_0_AExecute();
  void Clipping_X_1_AExecute();
  void Clipping_Y_0_AExecute();
  void Clipping_Y_1_AExecute();
  void Clipping_Z_0_AExecute();
  void Clipping_Z_1_AExecute();
  void Clipping_Pitch_AExecute();
  void Clipping_Turn_AExecute();
  void Clipping_Roll_AExecute();
  void Camera_Turn_X_Axis_AExecute();
  void Camera_Turn_Y_Axis_AExecute();
  void Camera_Turn_Z_Axis_AExecute();
  void Camera_Rotate_AExecute();

  // ---- injection points ----
  // The first command-line argument ("" when there is none).
  std::string First_Argument() const { return arguments_.empty() ? std::string() : arguments_[0]; }
  const std::string& Program_Path() const { return program_path_; }
  // The help page address and its opener go through Open_Url (platform).
  static const char* const Help_Url;
  // Creates the file list of File_Open_A (the file selection window by default); false on cancel.
  std::function<bool(std::vector<std::string>& files, std::string& folder)> Choose_Files;
  // Chooses the file name of File_Save_A (the save dialog by default); false on cancel.
  std::function<bool(std::string& file_name)> Choose_Save_File;
  // The printer of File_Print_A (the system's default printer by default, Make_Printer).
  std::function<std::unique_ptr<QPrinter>()> Create_Printer;
  // Called while a study is shown, once its controls are enabled (none by default); what it throws
  // fails the showing as any failure there would.
  std::function<void(const T_DICOM_Data&)> Showing_Study;
  // Whether the start-up sequence has run.
  // True once the start (its first load included) is over; the start lets events run while it works.
  bool Started() const { return start_over_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Create_Actions();
  void Create_Layout();
  void Create_Controls();
  void Create_File_Controls(TControl_Builder& b);
  void Create_Image_Viewer_Controls(TControl_Builder& b);
  void Create_Level_Window_Controls(TControl_Builder& b);
  void Create_Volume_Position_Controls(TControl_Builder& b);
  void Create_Volume_Look_Controls(TControl_Builder& b);
  void Create_Form_Storage();
  void Connect_Controls();
  void Connect_Volume_Controls();
  // Runs `set` on the volume viewer's properties under the busy guard while the volume viewer is active.
  void Volume_Setter(const std::function<void(TVolume_Viewer_Properties&)>& set);
  void Reset_Clipping_Angle(TOXT_Button_Slider_Edit* control);
  void Show_Viewer(uint8_t viewer);
  void Set_Groups_Enabled(bool enabled);
  void Write_Status_Panels();
  void Clear_Status_Panels();
  // A three-thumb slider with its four edits (the level/window and the transparency group).
  enum TSlider_Value { svLevel, svWindow, svLeft, svRight };
  struct TSlider_Edits {
    TOXT_Level_Window_Slider* Slider;
    std::array<TOXT_Spin_Edit*, 4> Edits;  // by TSlider_Value
  };
  static int32_t Slider_Value(const TOXT_Level_Window_Slider& slider, TSlider_Value which);
  static void Set_Slider_Value(TOXT_Level_Window_Slider& slider, TSlider_Value which, int32_t value);
  TSlider_Edits Level_Window_Group() const;
  TSlider_Edits Transparency_Group() const;
  // Writes the slider's values into the edits of `group` whose flag is set.
  void Write_Slider_Edits(const TSlider_Edits& group, bool level, bool window, bool left, bool right);
  // Writes the slider's values into those edits of `group` that show another value (the slider's change
  // event does this after its handler, whoever moved the slider).
  void Show_Slider_Values(const TSlider_Edits& group);
  // The final change of one edit: the slider takes the edit's value, the edits of the other kind follow
  // (ends after level or window, level and window after an end), then `apply` hands the values on.
  void Slider_Edit_Final_Change(const TSlider_Edits& group, TSlider_Value which, void (TMain_Form::*apply)());
  void Set_Ruler_Kind(int lut_kind);
  void Set_LUT_Kind_Index(int index);
  // Runs `set` on the volume viewer's properties inside one update group of the volume viewer, then
  // refreshes it once.
  void Volume_Update_Group(const std::function<void(TVolume_Viewer_Properties&)>& set);
  void Hand_Transparency_To_Volume_Viewer();
  // Applies stored settings through the volume viewer's setters, in the order of the settings file.
  void Apply_Volume_Viewer_Settings(const TVolume_Viewer_Settings& v);
  void Setup_Volume_Viewer();
  // An empty study with the hooks and texture resolution of the current one, for the next load.
  std::unique_ptr<T_DICOM_Data> New_Study() const;
  // False (reported) when the image viewer cannot draw the study's slices at their display size.
  bool Can_Show(const T_DICOM_Data& study);
  // Brings the controls, the viewers and the status bar into line with the study in DICOM_Data, at its
  // first view.
  void Show_Study();
  // The no-data state of a load that failed while no study was shown.
  void Show_No_Data();
  void Close_If_Pending();
  TVolume_Viewer_Settings Volume_Viewer_Settings_Now() const;
  // Presses the resolution button of the textures in use.
  void Show_Texture_Resolution();
  // Rebuilds the study's textures at another resolution while the volume viewer is shown; then the
  // volume viewer takes over every control changed during the build.
  void Change_Texture_Resolution(int32_t resolution);

  std::vector<std::string> arguments_;
  std::string program_path_;
  std::vector<std::string> stored_files_;  // the file list of the settings file
  // The file list written at shut-down: the stored one (none after No to the reopen question) until a
  // study is shown, then that study's list. A refused or failed open leaves it.
  std::vector<std::string> kept_files_;
  bool study_shown_ = false;  // a study was shown in this run
  std::string settings_file_;              // held from creation to shut-down: written once, whole
  bool started_ = false;
  bool start_over_ = false;
  bool destroyed_ = false;
  bool close_pending_ = false;
  bool shown_once_ = false;
  // The study an open is loading; it replaces DICOM_Data only when the load succeeds.
  const T_DICOM_Data* loading_study_ = nullptr;
  // The status window of an open stays until the study it loaded is on the screen (the volume viewer's
  // first picture loads its textures): made while the flag is set, let go by Release_Status_Window once
  // the display area shows, closed by End_Status_Window (events first) or Drop_Status_Window.
  bool hold_status_window_ = false;
  std::unique_ptr<QWidget> kept_status_window_;
  QMetaObject::Connection status_drop_;
  void Release_Status_Window();
  void End_Status_Window();
  void Drop_Status_Window();
  QMetaObject::Connection activation_connection_;
};

// The number format of the user's locale for the status bar.
TNumber_Format Locale_Number_Format();

// The one main window of the program (null before it is created and after it is destroyed).
extern TMain_Form* Main_Form;

}  // namespace qrn
