// The main window: creation and layout, the start-up sequence, activation, the mouse wheel, shut-down.

#include "app/main_window/Main_Form_Unit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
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
#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"
#include "app/program_information/Informationen_Unit.h"
#include "app/common/Program_Glyphs.h"
#include "app/study/Picture_Loader_Unit.h"
#include "app/study/Status_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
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

TMain_Form* Main_Form = nullptr;

namespace {

// Keeps the control panel in the scroll box as wide as the scroll box's viewport.
class TViewport_Width_Follower : public QObject {
 public:
  TViewport_Width_Follower(QScrollArea* box, QWidget* content) : QObject(box), box_(box), content_(content) {
    box->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_->viewport() && event->type() == QEvent::Resize)
      content_->resize(box_->viewport()->width(), content_->height());
    return false;
  }

 private:
  QScrollArea* box_;
  QWidget* content_;
};

std::string Application_Path() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.toStdString();
}

std::vector<std::string> Application_Arguments() {
  std::vector<std::string> out;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) out.push_back(args[i].toStdString());
  return out;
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
  return std::filesystem::exists(st) ? pkFile : pkMissing;
}

}  // namespace

TMain_Form::TMain_Form(QWidget* parent) : TMain_Form(Application_Arguments(), Application_Path(), parent) {}

TMain_Form::TMain_Form(const std::vector<std::string>& arguments, const std::string& program_path, QWidget* parent)
    : QWidget(parent), arguments_(arguments), program_path_(program_path) {
  setObjectName(QStringLiteral("Main_Form"));
  setWindowTitle(QStringLiteral("QRN - Orvantis"));
  setMinimumSize(300, 300);
  if (!Main_Form) Main_Form = this;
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
// Layout

namespace {

TOXT_Control_Panel* Plain_Panel(QWidget* parent, const char* name, TCpClientsAlignment mode) {
  auto* p = new TOXT_Control_Panel(parent);
  if (name) p->setObjectName(QString::fromLatin1(name));
  p->Set_Caption("");
  p->Set_BevelOuter(bvNone);
  p->Set_BevelInner(bvNone);
  p->Set_AlignClients(mode);
  return p;
}

// Moves a new child past its siblings, so that the sorted layout of its container puts it last.
void Append(QWidget* child, bool horizontal) {
  int end = 0;
  for (QWidget* sibling : Child_Controls(child->parentWidget()))
    if (sibling != child)
      end = std::max(end, horizontal ? sibling->x() + sibling->width() : sibling->y() + sibling->height());
  if (horizontal)
    child->move(end + 1, child->y());
  else
    child->move(child->x(), end + 1);
}

// A row of buttons or edits inside a group.
TOXT_Control_Panel* Row(QWidget* group, const char* name, int height) {
  auto* row = Plain_Panel(group, name, ccaHorizontalFixed);
  row->resize(200, height);
  Append(row, false);
  row->Set_Align(alTop);
  return row;
}

}  // namespace

void TMain_Form::Create_Layout() {
  Attach_Standard_Align(this);

  Status_Bar = new TStatus_Bar(this);
  Status_Bar->setObjectName(QStringLiteral("Status_Bar"));
  const char* panel_names[7] = {"Status_Pixel_Position", "Status_MM_Position", "Status_Size_P",
                                "Status_Spacing_P",      "Status_BPP_P",       "Status_Filename_P",
                                "Status_Image_File_ID_P"};
  for (int i = 0; i < 7; ++i)
    Status_Bar->Add_Panel(QString::fromLatin1(panel_names[i]), QString::fromUtf8(Status_Design_Texts[i]),
                          Status_Panel_Widths[i], i == 5);
  Set_Align(Status_Bar, alBottom);

  Control_0_P = Plain_Panel(this, "Control_0_P", ccaHorizontal);
  Control_0_P->Set_BevelOuter(bvRaised);
  Control_0_P->setMinimumWidth(209);
  Control_0_P->resize(224, height());
  Control_0_P->Set_Align(alLeft);

  Viewer_TC = new TOXT_Tab_Control(Control_0_P);
  Viewer_TC->setObjectName(QStringLiteral("Viewer_TC"));
  Viewer_TC->Set_Images(&Image_List);
  Viewer_TC->Set_Tabs({QStringLiteral("&Image"), QStringLiteral("&Volume"), QStringLiteral("In&formation")});
  Viewer_TC->Set_ImageIndexes(
      {QString::number(gImage_Viewer), QString::number(gVolume_Viewer), QString::number(gInformation_Viewer)});
  Viewer_TC->Set_TabHints(
      {QStringLiteral("Image Viewer"), QStringLiteral("Volume Viewer"), QStringLiteral("Information Viewer")});
  Viewer_TC->Set_Show_Tab_Text(false);
  Viewer_TC->Set_HotTrack(true);
  Viewer_TC->Set_TabIndex(0);
  Set_Align(Viewer_TC, alClient);

  Scroll_Box = new QScrollArea(Viewer_TC);
  Scroll_Box->setObjectName(QStringLiteral("Scroll_Box"));
  Scroll_Box->setFrameShape(QFrame::NoFrame);
  Scroll_Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroll_Box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Scroll_Box->setWidgetResizable(false);
  Set_Align(Scroll_Box, alClient);

  Control_1_P = Plain_Panel(nullptr, "Control_1_P", ccaVertical);
  Control_1_P->Set_MarginLeft(1);
  Control_1_P->Set_MarginRight(1);
  Control_1_P->Set_MarginTop(2);
  Control_1_P->Set_MarginBetweenClients(3);
  Control_1_P->resize(200, 2048);
  Scroll_Box->setWidget(Control_1_P);
  new TViewport_Width_Follower(Scroll_Box, Control_1_P);

  Display_P = Plain_Panel(this, "Display_P", ccaStacked);
  Display_P->Set_Align(alClient);
  Display_P->hide();
}

void TMain_Form::Create_Controls() {
  std::vector<TOXT_GroupBoxEx*> groups;
  auto group = [&](TOXT_GroupBoxEx*& field, const char* name, const char* caption) {
    field = new TOXT_GroupBoxEx(Control_1_P);
    field->setObjectName(QString::fromLatin1(name));
    field->Set_Caption(caption);
    field->Advanced().Set_CaptionPos(gbTopMiddle);
    field->Advanced().Set_ShowBorder(false);
    Append(field, false);
    field->Set_Align(alTop);
    field->hide();
    groups.push_back(field);
    return field;
  };
  auto button = [&](QWidget* parent, TOXT_Speed_Button*& field, const char* name, QAction* action, int group_index = 0,
                    bool allow_all_up = false) {
    field = new TOXT_Speed_Button(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->resize(25, 25);
    Append(field, true);
    field->Set_Flat(true);
    if (group_index) {
      field->Set_GroupIndex(group_index);
      field->Set_AllowAllUp(allow_all_up);
    }
    field->Set_Action(action);
    field->Set_Caption("");  // the buttons show their glyphs only
    return field;
  };
  auto spin = [&](QWidget* parent, TOXT_Spin_Edit*& field, const char* name, const char* hint, int width = 48) {
    field = new TOXT_Spin_Edit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->resize(width, 21);
    Append(field, true);
    field->setToolTip(QString::fromUtf8(hint));
    return field;
  };
  auto bse = [&](QWidget* parent, TOXT_Button_Slider_Edit*& field, const char* name, const char* hint, QAction* action,
                 int min, int max, int value, int group_index, bool down, int step = 1) {
    field = new TOXT_Button_Slider_Edit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->resize(200, 25);
    Append(field, false);
    field->Set_Align(alTop);
    field->Set_MinValue(min);
    field->Set_MaxValue(max);
    field->Set_Value(value);
    field->Set_Slider_Increment(step);
    // A toggle of its own group, a plain button (0), or the control's own button (-1).
    if (group_index >= 0) field->Set_Button_Group_Index(group_index);
    if (group_index > 0) field->Button()->Set_AllowAllUp(true);
    field->Set_Button_Action(action);
    field->Set_Button_Down(down);
    field->setToolTip(QString::fromUtf8(hint));
    field->Slider()->setToolTip(QString::fromUtf8(hint));
    return field;
  };
  // A three-thumb slider over 0..255 at the top of `box`, named `prefix`_S.
  auto lw_slider = [&](QWidget* box, TOXT_Level_Window_Slider*& field, const std::string& prefix) {
    field = new TOXT_Level_Window_Slider(box);
    field->setObjectName(QString::fromStdString(prefix + "_S"));
    field->resize(200, 34);
    Append(field, false);
    Set_Align(field, alTop);
    field->Set_Options({soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb});
    field->Set_Range(0, 255);
  };
  // The row of a slider's four edits (left, level, window, right), empty until an image sets their range.
  auto lw_edits = [&](QWidget* box, const std::string& prefix, TOXT_Spin_Edit*& left, TOXT_Spin_Edit*& level,
                      TOXT_Spin_Edit*& window, TOXT_Spin_Edit*& right) {
    auto* edits = Row(box, (prefix + "_Edits_P").c_str(), 25);
    spin(edits, left, (prefix + "_Left_E").c_str(), "Level - \u00bd Window");
    spin(edits, level, (prefix + "_Level_E").c_str(), "Level");
    spin(edits, window, (prefix + "_Window_E").c_str(), "Window");
    spin(edits, right, (prefix + "_Right_E").c_str(), "Level + \u00bd Window");
    for (TOXT_Spin_Edit* e : {left, level, window, right}) {
      e->Set_MinValue(0);
      e->Set_MaxValue(0);
    }
  };
  int next_group = 1;

  // File
  group(File_GB, "File_GB", "File");
  {
    auto* row = Row(File_GB, "File_Buttons_P", 27);
    button(row, File_Open_B, "File_Open_B", File_Open_A);
    button(row, File_Save_B, "File_Save_B", File_Save_A);
    button(row, File_Print_B, "File_Print_B", File_Print_A);
    button(row, File_Program_Information_B, "File_Program_Information_B", File_Program_Information_A);
    button(row, File_Help_B, "File_Help_B", File_Help_A);
  }

  // Image selection
  group(Image_Selection_GB, "Image_Selection_GB", "Image Selection");
  Image_Selection_TC = new TOXT_Tab_Control(Image_Selection_GB);
  Image_Selection_TC->setObjectName(QStringLiteral("Image_Selection_TC"));
  Image_Selection_TC->Set_Images(&Image_List);
  Image_Selection_TC->Set_Tabs({QStringLiteral("Axial"), QStringLiteral("Coronal"), QStringLiteral("Sagittal")});
  Image_Selection_TC->Set_ImageIndexes(
      {QString::number(gAxial), QString::number(gCoronal), QString::number(gSagittal)});
  Image_Selection_TC->Set_TabHints(
      {QStringLiteral("Axial slice"), QStringLiteral("Coronal slice"), QStringLiteral("Sagittal slice")});
  Image_Selection_TC->Set_Show_Tab_Text(false);
  Image_Selection_TC->Set_HotTrack(true);
  Image_Selection_TC->Set_TabIndex(0);
  Image_Selection_TC->resize(200, 27);  // the icon tabs and the page's top edge
  Append(Image_Selection_TC, false);
  Set_Align(Image_Selection_TC, alTop);
  bse(Image_Selection_GB, Image_Selection_BSE, "Image_Selection_BSE", "Current image",
      Image_Selection_Select_Active_Image_A, 1, 1, 1, -1, false, 9);

  // Layout: one radio group
  group(Layout_GB, "Layout_GB", "Layout");
  {
    const int g = next_group++;
    auto* row = Row(Layout_GB, "Layout_Buttons_P", 27);
    button(row, Layout_1_B, "Layout_1_B", Layout_1_A, g);
    button(row, Layout_2_B, "Layout_2_B", Layout_2_A, g);
    button(row, Layout_4_B, "Layout_4_B", Layout_4_A, g);
    button(row, Layout_6_B, "Layout_6_B", Layout_6_A, g);
    button(row, Layout_9_B, "Layout_9_B", Layout_9_A, g);
    button(row, Layout_16_B, "Layout_16_B", Layout_16_A, g);
    Layout_1_B->Set_Down(true);
  }

  // Zoom
  group(Zoom_GB, "Zoom_GB", "Zoom");
  {
    const int g = next_group++;
    auto* row = Row(Zoom_GB, "Zoom_Buttons_P", 27);
    button(row, Zoom_1_1_B, "Zoom_1_1_B", Zoom_1_1_A, g, true);
    button(row, Zoom_Fit_B, "Zoom_Fit_B", Zoom_Fit_A, g, true);
    button(row, Zoom_Larger_B, "Zoom_Larger_B", Zoom_Larger_A);
    button(row, Zoom_Smaller_B, "Zoom_Smaller_B", Zoom_Smaller_A);
    button(row, Zoom_Interpolate_B, "Zoom_Interpolate_B", Zoom_Interpolate_A, next_group++, true);
    auto* edit_row = Row(Zoom_GB, "Zoom_Edit_P", 25);
    spin(edit_row, Zoom_E, "Zoom_E", "Percentage of zoom", 60);
    Zoom_E->Set_MinValue(0);
    Zoom_E->Set_MaxValue(0);
    Zoom_E->Set_Increment(1);
    Zoom_L = new QLabel(QStringLiteral("%"), edit_row);
    Zoom_L->setObjectName(QStringLiteral("Zoom_L"));
    Zoom_L->resize(14, 21);
    Append(Zoom_L, true);
  }

  // Orientation
  group(Orientation_GB, "Orientation_GB", "Orientation");
  {
    auto* row = Row(Orientation_GB, "Orientation_Buttons_P", 27);
    button(row, Orientation_Rotate_Left_B, "Orientation_Rotate_Left_B", Orientation_Rotate_Left_A);
    button(row, Orientation_Rotate_Right_B, "Orientation_Rotate_Right_B", Orientation_Rotate_Right_A);
    button(row, Orientation_Flip_Horizontal_B, "Orientation_Flip_Horizontal_B", Orientation_Flip_Horizontal_A,
           next_group++, true);
    button(row, Orientation_Flip_Vertical_B, "Orientation_Flip_Vertical_B", Orientation_Flip_Vertical_A, next_group++,
           true);
  }

  // Tools (the measuring tool and the frame button share one group)
  group(Tools_GB, "Tools_GB", "Tools");
  {
    auto* row = Row(Tools_GB, "Tools_Buttons_P", 27);
    const int shared = next_group++;
    button(row, Tools_Grid_Visible_B, "Tools_Grid_Visible_B", Tools_Grid_Visible_A, next_group++, true);
    button(row, Tools_Measure_Distance_B, "Tools_Measure_Distance_B", Tools_Measure_Distance_A, shared, true);
    button(row, Tools_Frame_Visible_B, "Tools_Frame_Visible_B", Tools_Frame_Visible_A, shared, true);
    Tools_Frame_Visible_B->Set_Down(true);
    button(row, Tools_FPS_Visible_B, "Tools_FPS_Visible_B", nullptr, next_group++, true);
    Tools_FPS_Visible_B->Set_Glyph(Image_List.Image(gFPS));
    Tools_FPS_Visible_B->setToolTip(QStringLiteral("Display frames/second"));
    button(row, Tools_Volume_MIP_B, "Tools_Volume_MIP_B", Tools_Volume_MIP_A, next_group++, true);
  }

  // Level/window
  group(Level_Window_GB, "Level_Window_GB", "Level/Window");
  {
    lw_slider(Level_Window_GB, Level_Window_S, "Level_Window");
    Level_Window_S->Set_Increment(1);
    Level_Window_S->Set_Level_Window(128, 256);
    lw_edits(Level_Window_GB, "Level_Window", Level_Window_Left_E, Level_Window_Level_E, Level_Window_Window_E,
             Level_Window_Right_E);
    auto* tools = Row(Level_Window_GB, "Level_Window_Tools_P", 27);
    Level_Window_LUT_Kind_CB = new QComboBox(tools);
    Level_Window_LUT_Kind_CB->setObjectName(QStringLiteral("Level_Window_LUT_Kind_CB"));
    Level_Window_LUT_Kind_CB->setToolTip(QStringLiteral("Color lookup table"));
    Level_Window_LUT_Kind_CB->setIconSize(QSize(32, 16));
    Level_Window_LUT_Kind_CB->resize(136, 24);
    Append(Level_Window_LUT_Kind_CB, true);
    button(tools, Level_Window_Inversion_B, "Level_Window_Inversion_B", Level_Window_Invert_Color_A, next_group++,
           true);
    button(tools, Level_Window_Reset_B, "Level_Window_Reset_B", Level_Window_Reset_A);
  }

  // Axis
  group(Axis_GB, "Axis_GB", "Axis");
  bse(Axis_GB, Axis_Axial_BSE, "Axis_Axial_BSE", "Position of axial slice", Axis_Axial_Enabled_A, 1, 1, 1, next_group++,
      true, 9);
  bse(Axis_GB, Axis_Coronal_BSE, "Axis_Coronal_BSE", "Position of coronal slice", Axis_Coronal_Enabled_A, 1, 1, 1,
      next_group++, true, 9);
  bse(Axis_GB, Axis_Sagittal_BSE, "Axis_Sagittal_BSE", "Position of sagittal slice", Axis_Sagittal_Enabled_A, 1, 1, 1,
      next_group++, true, 9);
  bse(Axis_GB, Axis_Transparency_BSE, "Axis_Transparency_BSE", "Transparency", Axis_Transparency_Enabled_A, 0, 100, 100,
      next_group++, true, 9);

  // Clipping
  group(Clipping_GB, "Clipping_GB", "Clipping");
  bse(Clipping_GB, Clipping_Volume_Quality_BSE, "Clipping_Volume_Quality_BSE", "Volume quality in percentage",
      Clipping_Quality_A, 1, 1000, 20, 0, false);
  bse(Clipping_GB, Clipping_Rotating_Volume_Quality_BSE, "Clipping_Rotating_Volume_Quality_BSE",
      "Rotating quality in percentage", Clipping_Rotating_Volume_Quality_A, 1, 1000, 20, 0, false);
  bse(Clipping_GB, Clipping_Plane_X_0_BSE, "Clipping_Plane_X_0_BSE", "Clipping plane X0", Clipping_X_0_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Plane_X_1_BSE, "Clipping_Plane_X_1_BSE", "Clipping plane X1", Clipping_X_1_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Plane_Y_0_BSE, "Clipping_Plane_Y_0_BSE", "Clipping plane Y0", Clipping_Y_0_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Plane_Y_1_BSE, "Clipping_Plane_Y_1_BSE", "Clipping plane Y1", Clipping_Y_1_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Plane_Z_0_BSE, "Clipping_Plane_Z_0_BSE", "Clipping plane Z0", Clipping_Z_0_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Plane_Z_1_BSE, "Clipping_Plane_Z_1_BSE", "Clipping plane Z1", Clipping_Z_1_A, 1, 1, 1, 0,
      false);
  bse(Clipping_GB, Clipping_Pitch_BSE, "Clipping_Pitch_BSE", "Clipping pitch angle", Clipping_Pitch_A, -90, 90, 0, 0,
      false);
  bse(Clipping_GB, Clipping_Turn_BSE, "Clipping_Turn_BSE", "Clipping turn angle", Clipping_Turn_A, -90, 90, 0, 0,
      false);
  bse(Clipping_GB, Clipping_Roll_BSE, "Clipping_Roll_BSE", "Clipping roll angle", Clipping_Roll_A, -90, 90, 0, 0,
      false);

  // Lighting
  group(Lighting_GB, "Lighting_GB", "Lighting");
  {
    auto* row = Row(Lighting_GB, "Lighting_P", 27);
    button(row, Lighting_Enable_B, "Lighting_Enable_B", Lighting_Enable_A, next_group++, true);
    Lighting_Ambient_L = new QLabel(QStringLiteral("Amb."), row);
    Lighting_Ambient_L->setObjectName(QStringLiteral("Lighting_Ambient_L"));
    Lighting_Ambient_L->resize(30, 21);
    Append(Lighting_Ambient_L, true);
    spin(row, Lighting_Ambient_E, "Lighting_Ambient_E", "Level", 44);
    Lighting_Ambient_E->Set_MinValue(0);
    Lighting_Ambient_E->Set_MaxValue(100);
    Lighting_Ambient_E->Set_Value(25);
    Lighting_Diffuse_L = new QLabel(QStringLiteral("Dif."), row);
    Lighting_Diffuse_L->setObjectName(QStringLiteral("Lighting_Diffuse_L"));
    Lighting_Diffuse_L->resize(26, 21);
    Append(Lighting_Diffuse_L, true);
    spin(row, Lighting_Diffuse_E, "Lighting_Diffuse_E", "Window", 44);
    Lighting_Diffuse_E->Set_MinValue(0);
    Lighting_Diffuse_E->Set_MaxValue(100);
    Lighting_Diffuse_E->Set_Value(80);
  }

  // Transparency
  group(Transparency_GB, "Transparency_GB", "Transparency");
  {
    lw_slider(Transparency_GB, Transparency_S, "Transparency");
    Transparency_S->Set_Left_Right_Value(50, 128);
    lw_edits(Transparency_GB, "Transparency", Transparency_Left_E, Transparency_Level_E, Transparency_Window_E,
             Transparency_Right_E);
    auto* tools = Row(Transparency_GB, "Transparency_Tools_P", 27);
    button(tools, Transparency_Reset_B, "Transparency_Reset_B", Transparency_Reset_A);
  }

  // Stereoscopic view
  group(Stereo_GB, "Stereo_GB", "Stereoscopic view");
  bse(Stereo_GB, Stereo_Eye_Distance_BSE, "Stereo_Eye_Distance_BSE", "Adjust eye distance", Stereo_Enable_A, 1, 200,
      100, next_group++, false);
  Stereo_Tools_P = Row(Stereo_GB, "Stereo_Tools_P", 27);
  {
    const int g = next_group++;
    button(Stereo_Tools_P, Stereo_Green_Red_B, "Stereo_Green_Red_B", Stereo_Green_Red_A, g);
    button(Stereo_Tools_P, Stereo_Red_Green_B, "Stereo_Red_Green_B", Stereo_Red_Green_A, g);
    button(Stereo_Tools_P, Stereo_Blue_Red_B, "Stereo_Blue_Red_B", Stereo_Blue_Red_A, g);
    button(Stereo_Tools_P, Stereo_Red_Blue_B, "Stereo_Red_Blue_B", Stereo_Red_Blue_A, g);
    Stereo_Red_Blue_B->Set_Down(true);
  }

  // Volume resolution
  group(Resolution_GB, "Resolution_GB", "Volume resolution");
  {
    const int g = next_group++;
    auto* row = Row(Resolution_GB, "Resolution_Buttons_P", 27);
    button(row, Resolution_Low_B, "Resolution_Low_B", Resolution_Low_A, g);
    button(row, Resolution_Medium_B, "Resolution_Medium_B", Resolution_Medium_A, g);
    button(row, Resolution_High_B, "Resolution_High_B", Resolution_High_A, g);
    Resolution_Low_B->Set_Down(true);
  }

  // Camera
  group(Camera_GB, "Camera_GB", "Camera");
  {
    auto* row = Row(Camera_GB, "Camera_Buttons_P", 27);
    button(row, Camera_Turn_X_Axis_B, "Camera_Turn_X_Axis_B", Camera_Turn_X_Axis_A);
    button(row, Camera_Turn_Y_Axis_B, "Camera_Turn_Y_Axis_B", Camera_Turn_Y_Axis_A);
    button(row, Camera_Turn_Z_Axis_B, "Camera_Turn_Z_Axis_B", Camera_Turn_Z_Axis_A);
    button(row, Camera_Rotate_B, "Camera_Rotate_B", Camera_Rotate_A, next_group++, true);
  }

  // Each group is as high as its caption and its rows.
  for (TOXT_GroupBoxEx* g : groups) {
    g->resize(200, 200);
    const int caption = 200 - g->Client_Rect().height();
    int content = 0;
    for (QWidget* child : Child_Controls(g)) content += child->height();
    g->resize(200, caption + content + 4);
  }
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
  DICOM_Data->Status_Window_Factory = [](bool visible) -> std::unique_ptr<IStatus_Window> {
    auto form = std::make_unique<TStatus_Form>(Main_Form);
    if (visible) form->Show_Status();
    return form;
  };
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
  // 7. The command line: every argument is an item of the file list.
  std::string problem;
  if (!argument.empty()) {
    Open_Dialog.Files = Command_Line_Files(arguments_, Path_Exists);
    std::string program_folder = QFileInfo(QString::fromStdString(program_path_)).absolutePath().toStdString();
    Open_Dialog.InitialDir = Command_Line_Folder(argument, program_folder);
    problem = Command_Line_Problem(Open_Dialog.Files, Path_Kind);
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
  // 1. Settings (a write error is reported; the rest of the shut-down runs).
  Write_Settings();
  // 2. The texture cache files of this process.
  {
    std::error_code ec;
    const std::filesystem::path folder(Texture_Cache_Dir());
    std::filesystem::remove(folder / "Texture_Gradient_Data", ec);
    std::filesystem::remove(folder / "Texture_Intensity_Data", ec);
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
}

}  // namespace qrn
