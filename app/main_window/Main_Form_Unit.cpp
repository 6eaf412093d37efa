// The main window: creation and layout, the start-up sequence, activation, the mouse wheel, shut-down.

#include "app/main_window/Main_Form_Unit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/common/Diverse_Unit.h"
#include "app/common/Program_Glyphs.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/program_information/Informationen_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "app/study/Picture_Loader_Unit.h"
#include "app/study/Status_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Hint_Timing.h"
#include "platform/Platform_Unit.h"
#include "platform/Status_Bar_Unit.h"
#include "platform/Xdg_Paths.h"

namespace qrn {

namespace {

// Passes a load's status to a status window that outlives the load.
class TStatus_Relay : public IStatus_Window {
 public:
  explicit TStatus_Relay(TStatus_Form& form) : form_(&form) {}
  void Set_Title(const std::string& value) override {
    if (form_) form_->Set_Title(value);
  }
  void Set_Status_Text(const std::string& value) override {
    if (form_) form_->Set_Status_Text(value);
  }
  void Set_Progress(int32_t percent) override {
    if (form_) form_->Set_Progress(percent);
  }

 private:
  QPointer<TStatus_Form> form_;
};

}  // namespace

TMain_Form* Main_Form = nullptr;

namespace {

std::string Application_Path() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.toStdString();
}

bool Path_Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

TPath_Kind Path_Kind(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return pkMissing;
  const std::filesystem::file_status st = std::filesystem::status(std::filesystem::path(path), ec);
  if (std::filesystem::is_directory(st)) return pkFolder;
  // A name that exists but cannot be looked at (a loop of links, no permission) goes to the study, which
  // says what is wrong with it.
  return st.type() == std::filesystem::file_type::not_found ? pkMissing : pkFile;
}

std::string Current_Folder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::string() : folder.string();  // a folder that is gone: the names stay as typed
}

}  // namespace

TMain_Form::TMain_Form(const std::vector<std::string>& arguments, QWidget* parent)
    : TMain_Form(arguments, Application_Path(), parent) {}

TMain_Form::TMain_Form(const std::vector<std::string>& arguments, const std::string& program_path, QWidget* parent)
    : QWidget(parent), arguments_(arguments), program_path_(program_path) {
  setObjectName(QStringLiteral("Main_Form"));
  setWindowTitle(QStringLiteral("QRN - Orvantis"));
  setMinimumSize(300, 300);
  if (!Main_Form) Main_Form = this;
  // The settings are read once and kept in memory until the shut-down writes them.
  settings_file_ = Settings_File_Name();
  Hold_Shared_Ini(settings_file_);
  qApp->installEventFilter(this);
  Create_Actions();
  Create_Layout();
  Create_Controls();
  Connect_Controls();
  Create_Form_Storage();
  Start_Timer = new QTimer(this);
  Start_Timer->setObjectName(QStringLiteral("Start_Timer"));
  Start_Timer->setInterval(100);
  Start_Timer->setSingleShot(false);
  connect(Start_Timer, &QTimer::timeout, this, [this] { Guarded([this] { Start_TimerTimer(); }); });
  FormCreate();
}

TMain_Form::~TMain_Form() {
  FormDestroy();
  if (Main_Form == this) Main_Form = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Creation

void TMain_Form::FormCreate() {
  // 1. Activation hooks.
  activation_connection_ =
      connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
          Application_Activate();
        else
          Application_Deactivate();
      });
  // 2. Hint timings.
  Set_Hint_Timing({500, 20000, 10});
  // 3. The lookup-table kinds.
  Draw_LUT_Glyphs(LUT_Image_List);
  {
    const QSignalBlocker block(Level_Window_LUT_Kind_CB);
    Level_Window_LUT_Kind_CB->clear();
    for (int i = 0; i < 3; ++i)
      Level_Window_LUT_Kind_CB->addItem(QIcon(QPixmap::fromImage(LUT_Image_List.Image(i))),
                                        QString::fromUtf8(LUT_Kind_Names[i]));
    Level_Window_LUT_Kind_CB->setCurrentIndex(0);
  }
  Set_Ruler_Kind(0);
  // 4.-6.
  Preset_Index = -1;
  Data_Loaded = false;
  Busy = false;
  Layout_Buttons = {nullptr, Layout_1_B, Layout_2_B, Layout_4_B, Layout_6_B, Layout_9_B, Layout_16_B};
  Orientation_Flip_Horizontal_B->Set_Down(false);
  Orientation_Flip_Vertical_B->Set_Down(false);
  // 7. The study, with the Qt picture loader and status window.
  DICOM_Data = new T_DICOM_Data();
  DICOM_Data->Picture_Decoder = Decode_Picture;
  DICOM_Data->Status_Window_Factory = [this](bool visible) -> std::unique_ptr<IStatus_Window> {
    auto form = std::make_unique<TStatus_Form>(Main_Form);
    // The quit key works while the status window is the active one, as the close button does.
    form->addAction(File_Quit_A);
    if (visible) form->Show_Status();
    if (!visible || !hold_status_window_) return std::unique_ptr<IStatus_Window>(std::move(form));
    // The study's end of the load leaves the window to the main window.
    auto relay = std::make_unique<TStatus_Relay>(*form);
    kept_status_window_ = std::move(form);
    return relay;
  };
  // The texture folders of sessions that died go; this session's folder is held by its lock.
  Remove_Stale_Texture_Dirs();
  Take_Texture_Cache_Dir();
  DICOM_Data->Texture_Folder = Texture_Cache_Dir();
  DICOM_Data->Texture_Builder = [this](T_DICOM_Data& d) { Volume_Textures_Ready = d.Calculate_3D_Texture(); };
  // 8.-9. The viewer frames.
  Image_Viewer_Frame = new TImage_Viewer_Frame(Display_P);
  Image_Viewer_Frame->setObjectName(QStringLiteral("Image_Viewer_Frame"));
  Image_Viewer_Frame->hide();
  Set_Align(Image_Viewer_Frame, alClient);
  Image_Viewer_Frame->Set_Port(this);
  Image_Viewer_Frame->Init_Cells();
  Volume_Viewer_Frame = new TVolume_Viewer_Frame(Display_P, Probe_Graphics());
  Volume_Viewer_Frame->hide();
  Set_Align(Volume_Viewer_Frame, alClient);
  Volume_Viewer_Frame->Set_Port(this);
  Volume_Viewer_Frame->Attach_Properties(Volume_Viewer_Properties);
  DICOM_Data->Textures_Available = Volume_Viewer_Frame->Textures_3D_Supported;
  Information_Viewer_Frame = new TInformation_Viewer_Frame(Display_P);
  Information_Viewer_Frame->setObjectName(QStringLiteral("Information_Viewer_Frame"));
  Information_Viewer_Frame->hide();
  Set_Align(Information_Viewer_Frame, alClient);
  Information_Viewer_Frame->Set_Port(this);
  Information_Viewer_Frame->Show_Data();
  Viewer_Frames = {Image_Viewer_Frame, Volume_Viewer_Frame, Information_Viewer_Frame};
  Setup_Volume_Viewer();
  // 10. 1000 x 800, centred on the screen (division toward zero).
  resize(1000, 800);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    move(g.x() + (g.width() - 1000) / 2, g.y() + (g.height() - 800) / 2);
  }
}

void TMain_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void TMain_Form::FormShow() {
  if (!First_Argument().empty()) setWindowState(windowState() | Qt::WindowMaximized);
  Start_Timer->start();
}

// ---------------------------------------------------------------------------------------------------
// Start-up

void TMain_Form::Start_TimerTimer() {
  // 1.
  Start_Timer->stop();
  if (started_) return;
  started_ = true;
  TWait_Cursor wait;
  // The first load lets events run: no other handler may start meanwhile.
  const TBusy_Guard guard(Busy);
  // Set when this function is left, after the splash's end below.
  struct TStart_Over {
    bool& over;
    ~TStart_Over() { over = true; }
  } start_over{start_over_};
  const std::string argument = First_Argument();
  // 2. The program information window; 12. it is freed (with an argument) or gets its OK button, on
  // every exit path.
  QPointer<TInformationen_Form> splash = new TInformationen_Form(this);
  struct TSplash_End {
    QPointer<TInformationen_Form>& form;
    bool freed;
    ~TSplash_End() {
      if (!form) return;
      if (freed) {
        delete form;
        return;
      }
      form->activateWindow();
      form->Bestaetigen_B->setFocus();
      form->Set_Confirm_Visible(true);
    }
  } splash_end{splash, !argument.empty()};
  // 3. The association question.
  if (Is_Association_Switch(argument, Path_Exists)) {
    if (Ask_Yes_No("Associate DICOM (*.dcm) file extension", "Do you want to associate *.dcm files with QRN?"))
      Register_File_Type(".dcm", program_path_);
  }
  // 4. The splash.
  if (argument.empty()) {
    splash->Set_Confirm_Visible(false);
    splash->show();
  }
  // 5. Start settings.
  Read_Start_Settings();
  // 6. The reopen question.
  if (argument.empty() && !Open_Dialog.Files.empty()) {
    if (!Ask_Yes_No("Open last medical file", "Do you want to open the last medical file?")) Open_Dialog.Files.clear();
  }
  kept_files_ = Open_Dialog.Files;
  // 7. The command line: every argument is an item of the file list.
  std::string problem;
  if (!argument.empty()) {
    // Stored absolute, so that the list reopens from any folder.
    Open_Dialog.Files = Absolute_File_Names(Command_Line_Files(arguments_, Path_Exists), Current_Folder());
    std::string program_folder = QFileInfo(QString::fromStdString(program_path_)).absolutePath().toStdString();
    Open_Dialog.InitialDir = Command_Line_Folder(argument, program_folder);
    problem = Command_Line_Problem(Open_Dialog.Files, Path_Kind);
  } else if (!Open_Dialog.Files.empty()) {
    // A reopened list whose first file is gone says so; the list itself is kept.
    problem = Command_Line_Problem({Open_Dialog.Files.front()}, Path_Kind);
  }
  Open_Dialog.FileName = Open_Dialog.Files.empty() ? std::string() : Open_Dialog.Files.front();
  // 8. The first load (a folder or a name of nothing on the command line is reported instead). The display
  // area becomes visible with it, so that the viewer settings below meet cells of their real size (a fitted
  // zoom is measured against them).
  if (!problem.empty()) Show_Plain_Message("ERROR", problem);
  Open_Files(problem.empty() ? Open_Dialog.Files : std::vector<std::string>());
  Display_P->show();
  // 9. Viewer settings.
  Read_Viewer_Settings();
  // 10. Both viewers' controls.
  const uint8_t keep = Active_Viewer;
  Active_Viewer = 0;
  Update_Controls();
  Active_Viewer = 1;
  Update_Controls();
  Active_Viewer = keep;
  // 11. The first viewer.
  Viewer_TCChange();
  Display_P->show();
  Release_Status_Window();
}

void TMain_Form::Application_Activate() {
  if (Volume_Viewer_Frame && Active_Viewer == vkVolume) Volume_Viewer_Frame->Resume_Rendering();
}

void TMain_Form::Application_Deactivate() {
  if (Volume_Viewer_Frame) Volume_Viewer_Frame->Pause_Rendering();
}

void TMain_Form::wheelEvent(QWheelEvent* event) { FormMouseWheel(event); }

bool TMain_Form::eventFilter(QObject* watched, QEvent* event) {
  // Every wheel turn over the window reaches the form first and ends there.
  if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() == this) {
      FormMouseWheel(static_cast<QWheelEvent*>(event));
      return true;
    }
  }
  // The program's keys go before a control's own use of them (an edit's cut and undo).
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : Action_List)
      if (action->isEnabled() && action->shortcut() == key) {
        event->ignore();
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

void TMain_Form::FormMouseWheel(QWheelEvent* event) {
  event->accept();
  if (Active_Viewer == vkImage && Image_Viewer_Frame && Image_Viewer_Frame->isVisible())
    Image_Viewer_Frame->FrameMouseWheel(event->angleDelta().y());
  else if (Active_Viewer == vkVolume && Volume_Viewer_Frame && Volume_Viewer_Frame->isVisible())
    Volume_Viewer_Frame->FrameMouseWheel(event->angleDelta().y());
}

// ---------------------------------------------------------------------------------------------------
// Shut-down

void TMain_Form::closeEvent(QCloseEvent* event) {
  // A load lets events run; closing then waits until the load has ended.
  if (loading_study_ || (DICOM_Data && DICOM_Data->Loading()) || Process_Messages_Depth() > 0) {
    close_pending_ = true;
    event->ignore();
    return;
  }
  Drop_Status_Window();
  Form_Storage->Form_Close();
  QWidget::closeEvent(event);
}

void TMain_Form::Close_If_Pending() {
  if (!close_pending_) return;
  close_pending_ = false;
  QTimer::singleShot(0, this, [this] { close(); });
}

void TMain_Form::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Start_Timer->stop();
  disconnect(activation_connection_);
  Form_Storage->Form_Destroy();
  // 1. Settings (kept in memory until the frames below have stored theirs too).
  Write_Settings();
  // 2. The texture cache files of this process.
  {
    std::error_code ec;
    const std::filesystem::path folder(Texture_Cache_Dir());
    std::filesystem::remove(folder / "Texture_Gradient_Data", ec);
    std::filesystem::remove(folder / "Texture_Intensity_Data", ec);
    Release_Texture_Cache_Dir();
    std::filesystem::remove(folder, ec);  // only when empty
  }
  // 3. The frames, then the study.
  delete Image_Viewer_Frame;
  Image_Viewer_Frame = nullptr;
  delete Volume_Viewer_Frame;
  Volume_Viewer_Frame = nullptr;
  delete Information_Viewer_Frame;
  Information_Viewer_Frame = nullptr;
  Viewer_Frames = {};
  delete DICOM_Data;
  DICOM_Data = nullptr;
  // 4. The settings file, written once and whole; a write error is reported once.
  try {
    Release_Shared_Ini(settings_file_);
  } catch (const std::exception& e) {
    Show_Plain_Message("ERROR", e.what());
  }
}

}  // namespace qrn
