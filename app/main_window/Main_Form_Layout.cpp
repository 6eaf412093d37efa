// The main window's layout: the status bar, the control panel with its tab control and scroll box, the
// display panel, and the control groups of the panel, built group by group.

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>
#include <string>
#include <vector>

#include "app/common/Program_Glyphs.h"
#include "app/main_window/LUT_Kind_Combo_Box.h"
#include "app/main_window/Main_Form_Unit.h"
#include "components/OXT_Button_Slider_Edit_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"
#include "components/OXT_Tab_Control_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Status_Bar_Unit.h"

namespace qrn {

namespace {

// Keeps the control panel in the scroll box as wide as the scroll box's viewport. It asks nothing of the
// scroll box itself: the viewport still sends events while the scroll box is being destroyed.
class TViewport_Width_Follower : public QObject {
 public:
  // The follower's QObject parent is the scroll box, so it is deleted with the box. The content is
  // held through a QPointer, so content destroyed first reads as null and is not resized.
  TViewport_Width_Follower(QScrollArea* box, QWidget* content)
      : QObject(box), viewport_(box->viewport()), content_(content) {
    // The filter goes on the viewport, not on the scroll box, because the viewport's size is the
    // width the content must take.
    box->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only resize events of that viewport act. The content's height is kept, so its own height
    // still decides whether the vertical scroll bar appears.
    if (watched == viewport_ && event->type() == QEvent::Resize && content_)
      content_->resize(static_cast<QResizeEvent*>(event)->size().width(), content_->height());
    // Returning false lets the viewport handle its resize as usual.
    return false;
  }

 private:
  // This pointer is used only to compare identity in eventFilter.
  const QObject* viewport_;
  QPointer<QWidget> content_;
};

// Builds a panel with no caption and no bevels. A null name leaves the object name unset, and
// `mode` decides how the panel arranges its children.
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
  // Because `end` starts at 0, a child with no other siblings goes to 1.
  int end = 0;
  // For example, vertical siblings at y 0 with height 27 and at y 28 with height 25 give an end of
  // 53, so the child moves to y 54. Horizontal placement uses x plus width in the same way.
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
  // Append runs before Set_Align, so the row already lies below the group's earlier rows when it
  // is aligned to the top.
  auto* row = Plain_Panel(group, name, ccaHorizontalFixed);
  row->resize(200, height);
  Append(row, false);
  row->Set_Align(alTop);
  return row;
}

}  // namespace

// Creates the controls of the control panel's groups: each new control goes last in its container.
class TControl_Builder {
 public:
  // `panel_` becomes the parent of every group the builder makes.
  explicit TControl_Builder(QWidget* panel) : panel_(panel) {}

  // A group of the control panel, hidden until its viewer shows it.
  TOXT_GroupBoxEx* Group(TOXT_GroupBoxEx*& field, const char* name, const char* caption) {
    // Groups are created in call order. Append stacks each one below the groups already in the
    // panel.
    field = new TOXT_GroupBoxEx(panel_);
    field->setObjectName(QString::fromLatin1(name));
    field->Set_Caption(caption);
    // The caption is centred at the top and the group has no border.
    field->Advanced().Set_CaptionPos(gbTopMiddle);
    field->Advanced().Set_ShowBorder(false);
    Append(field, false);
    field->Set_Align(alTop);
    field->hide();
    // The group is remembered so that Fit_Group_Heights can size it once all its rows exist.
    groups_.push_back(field);
    return field;
  }

  // A glyph button; a group index other than 0 makes it a toggle of that group.
  TOXT_Speed_Button* Button(QWidget* parent, TOXT_Speed_Button*& field, const char* name, QAction* action,
                            int group_index = 0, bool allow_all_up = false) {
    // Buttons are 25 by 25 and sit to the right of the earlier buttons in their row.
    field = new TOXT_Speed_Button(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->resize(25, 25);
    Append(field, true);
    field->Set_Flat(true);
    // A group index of 0 leaves a plain button. `allow_all_up` decides whether the last pressed
    // toggle of a group can be released.
    if (group_index) {
      field->Set_GroupIndex(group_index);
      field->Set_AllowAllUp(allow_all_up);
    }
    field->Set_Action(action);
    field->Set_Caption("");  // the buttons show their glyphs only
    return field;
  }

  // Edits are 21 high, 48 wide unless a width is given, and sit to the right of the row's earlier
  // children. The hint is read as UTF-8, which is why the level/window hints can carry the ½ sign.
  TOXT_Spin_Edit* Spin(QWidget* parent, TOXT_Spin_Edit*& field, const char* name, const char* hint, int width = 48) {
    field = new TOXT_Spin_Edit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->resize(width, 21);
    Append(field, true);
    field->setToolTip(QString::fromUtf8(hint));
    return field;
  }

  // Each control is 200 by 25 and is stacked below the group's earlier controls. It gets the range
  // min..max, a starting value and the slider's step.
  TOXT_Button_Slider_Edit* Button_Slider_Edit(QWidget* parent, TOXT_Button_Slider_Edit*& field, const char* name,
                                              const char* hint, QAction* action, int min, int max, int value,
                                              int group_index, bool down, int step = 1) {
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
    // A control with a group of its own can be released, so its button can be up. The axis
    // controls pass a fresh group, with the button down at the start.
    if (group_index > 0) field->Button()->Set_AllowAllUp(true);
    field->Set_Button_Action(action);
    field->Set_Button_Down(down);
    field->setToolTip(QString::fromUtf8(hint));
    // The hint is set both on the control and on its slider.
    field->Slider()->setToolTip(QString::fromUtf8(hint));
    return field;
  }

  // A three-thumb slider over 0..255 at the top of `box`, named `prefix`_S.
  void Level_Window_Slider(QWidget* box, TOXT_Level_Window_Slider*& field, const std::string& prefix) {
    // The slider is 200 by 34, is stacked at the top below earlier children, and covers 0..255.
    field = new TOXT_Level_Window_Slider(box);
    field->setObjectName(QString::fromStdString(prefix + "_S"));
    field->resize(200, 34);
    Append(field, false);
    Set_Align(field, alTop);
    field->Set_Options({soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb});
    field->Set_Range(0, 255);
  }

  // A slider's four edits (left, level, window, right), each wide enough for the widest sample value of a
  // study (-32768), in two rows of two; empty until an image sets their range.
  void Level_Window_Edits(QWidget* box, const std::string& prefix, TOXT_Spin_Edit*& left, TOXT_Spin_Edit*& level,
                          TOXT_Spin_Edit*& window, TOXT_Spin_Edit*& right) {
    // Both rows are 25 high. The top row holds the left and level edits, and the bottom row holds
    // the window and right edits.
    auto* top = Row(box, (prefix + "_Edits_P").c_str(), 25);
    auto* bottom = Row(box, (prefix + "_Edits_2_P").c_str(), 25);
    Spin(top, left, (prefix + "_Left_E").c_str(), "Level - \u00bd Window");
    Spin(top, level, (prefix + "_Level_E").c_str(), "Level");
    Spin(bottom, window, (prefix + "_Window_E").c_str(), "Window");
    Spin(bottom, right, (prefix + "_Right_E").c_str(), "Level + \u00bd Window");
    // A range of 0..0 leaves the edits empty. Fit_Width can only widen an edit from the width of
    // 48 set by Spin.
    for (TOXT_Spin_Edit* e : {left, level, window, right}) {
      e->Set_MinValue(0);
      e->Set_MaxValue(0);
      Fit_Width(e, QStringLiteral("-32768"));
    }
  }

  // Widens an edit (never narrows it) so that `widest` shows whole.
  static void Fit_Width(TOXT_Spin_Edit* e, const QString& widest) {
    // The 2 pixels are a margin. For example, a width of 48 with Width_For giving 50 becomes 52,
    // while Width_For giving 40 leaves 48.
    e->resize(std::max(e->width(), e->Width_For(widest) + 2), e->height());
  }

  // The next free group index of the toggle buttons.
  int Next_Group() { return next_group_++; }

  // Each group as high as its caption and its rows.
  void Fit_Group_Heights() {
    // Each group is first set to 200 by 200 only to measure its caption, which is 200 minus the
    // client height. For example, a client height of 180 gives a caption of 20; rows of 27 and 25
    // then give 20 + 52 + 4 = 76. This only holds after all children are added, which is why the
    // call comes last.
    for (TOXT_GroupBoxEx* g : groups_) {
      g->resize(200, 200);
      const int caption = 200 - g->Client_Rect().height();
      int content = 0;
      for (QWidget* child : Child_Controls(g)) content += child->height();
      g->resize(200, caption + content + 4);
    }
  }

 private:
  QWidget* panel_;
  // The groups are kept in creation order.
  std::vector<TOXT_GroupBoxEx*> groups_;
  // The count starts at 1 because Button treats 0 as a plain button.
  int next_group_ = 1;
};

void TMain_Form::Create_Layout() {
  Attach_Standard_Align(this);

  Status_Bar = new TStatus_Bar(this);
  Status_Bar->setObjectName(QStringLiteral("Status_Bar"));
  // The seven names match Status_Design_Texts and Status_Panel_Widths by index. Only index 5,
  // Status_Filename_P, passes true as the last argument.
  const char* panel_names[7] = {"Status_Pixel_Position", "Status_MM_Position", "Status_Size_P",
                                "Status_Spacing_P",      "Status_BPP_P",       "Status_Filename_P",
                                "Status_Image_File_ID_P"};
  // The bound of 7 must match the length of all three arrays.
  for (int i = 0; i < 7; ++i)
    Status_Bar->Add_Panel(QString::fromLatin1(panel_names[i]), QString::fromUtf8(Status_Design_Texts[i]),
                          Status_Panel_Widths[i], i == 5);
  Set_Align(Status_Bar, alBottom);

  // The left control panel starts 224 wide and as high as the form, and cannot be narrowed below
  // 209.
  Control_0_P = Plain_Panel(this, "Control_0_P", ccaHorizontal);
  Control_0_P->Set_BevelOuter(bvRaised);
  Control_0_P->setMinimumWidth(209);
  Control_0_P->resize(224, height());
  Control_0_P->Set_Align(alLeft);

  // The tab control fills the control panel. Its tabs show only icons with hints, and the image
  // indexes are the glyph constants written as strings.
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
  // The first tab, Image, is selected at the start.
  Viewer_TC->Set_TabIndex(0);
  Set_Align(Viewer_TC, alClient);

  Scroll_Box = new QScrollArea(Viewer_TC);
  Scroll_Box->setObjectName(QStringLiteral("Scroll_Box"));
  Scroll_Box->setFrameShape(QFrame::NoFrame);
  // The horizontal bar is off because the follower keeps the content as wide as the viewport. The
  // vertical bar appears when the content is higher than the viewport.
  Scroll_Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroll_Box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // With this off, the scroll area does not size the content itself. The width comes from the
  // follower and the height stays as set below.
  Scroll_Box->setWidgetResizable(false);
  Set_Align(Scroll_Box, alClient);

  // The panel is created without a parent, and setWidget places it in the scroll area. Its
  // children stack vertically with margins of 1 at the sides, 2 at the top and 3 between them.
  Control_1_P = Plain_Panel(nullptr, "Control_1_P", ccaVertical);
  Control_1_P->Set_MarginLeft(1);
  Control_1_P->Set_MarginRight(1);
  Control_1_P->Set_MarginTop(2);
  Control_1_P->Set_MarginBetweenClients(3);
  // The height of 2048 stays until something else resizes it, since the follower changes only the
  // width.
  Control_1_P->resize(200, 2048);
  Scroll_Box->setWidget(Control_1_P);
  // The follower is not stored in a field; the scroll box owns it as its QObject parent.
  new TViewport_Width_Follower(Scroll_Box, Control_1_P);

  // The display panel stacks its children, fills the space left beside the control panel, and
  // starts hidden.
  Display_P = Plain_Panel(this, "Display_P", ccaStacked);
  Display_P->Set_Align(alClient);
  Display_P->hide();
}

// The groups in the order the panel shows them; the toggle groups are numbered in the same order.
void TMain_Form::Create_Controls() {
  // The order of these calls is the order of the groups on the panel, because Append stacks each
  // group below the earlier ones. Next_Group numbers the toggle groups in the same sequence.
  // Heights are fitted last, once every child exists.
  TControl_Builder b(Control_1_P);
  Create_File_Controls(b);
  Create_Image_Viewer_Controls(b);
  Create_Level_Window_Controls(b);
  Create_Volume_Position_Controls(b);
  Create_Volume_Look_Controls(b);
  b.Fit_Group_Heights();
}

// File and image selection.
void TMain_Form::Create_File_Controls(TControl_Builder& b) {
  // File
  b.Group(File_GB, "File_GB", "File");
  {
    // The row is 27 high, which holds the 25-pixel buttons. All five buttons are plain buttons
    // with no group.
    auto* row = Row(File_GB, "File_Buttons_P", 27);
    b.Button(row, File_Open_B, "File_Open_B", File_Open_A);
    b.Button(row, File_Save_B, "File_Save_B", File_Save_A);
    b.Button(row, File_Print_B, "File_Print_B", File_Print_A);
    b.Button(row, File_Program_Information_B, "File_Program_Information_B", File_Program_Information_A);
    b.Button(row, File_Help_B, "File_Help_B", File_Help_A);
  }

  // Image selection
  b.Group(Image_Selection_GB, "Image_Selection_GB", "Image Selection");
  // The tab icons come from the shared Image_List. Axial is selected at the start.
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
  // The tab control is the group's first child, so Append puts it at the top.
  Append(Image_Selection_TC, false);
  Set_Align(Image_Selection_TC, alTop);
  // The range, value and position all start at 1, with a slider step of 9. The -1 keeps the
  // control's own button, which starts up.
  b.Button_Slider_Edit(Image_Selection_GB, Image_Selection_BSE, "Image_Selection_BSE", "Current image",
                       Image_Selection_Select_Active_Image_A, 1, 1, 1, -1, false, 9);
}

// Layout, zoom, orientation and tools.
void TMain_Form::Create_Image_Viewer_Controls(TControl_Builder& b) {
  // Layout: one radio group
  b.Group(Layout_GB, "Layout_GB", "Layout");
  {
    // The six layout buttons share one group that does not allow all up, and Layout_1_B starts
    // down.
    const int g = b.Next_Group();
    auto* row = Row(Layout_GB, "Layout_Buttons_P", 27);
    b.Button(row, Layout_1_B, "Layout_1_B", Layout_1_A, g);
    b.Button(row, Layout_2_B, "Layout_2_B", Layout_2_A, g);
    b.Button(row, Layout_4_B, "Layout_4_B", Layout_4_A, g);
    b.Button(row, Layout_6_B, "Layout_6_B", Layout_6_A, g);
    b.Button(row, Layout_9_B, "Layout_9_B", Layout_9_A, g);
    b.Button(row, Layout_16_B, "Layout_16_B", Layout_16_A, g);
    Layout_1_B->Set_Down(true);
  }

  // Zoom
  b.Group(Zoom_GB, "Zoom_GB", "Zoom");
  {
    // Zoom_1_1 and Zoom_Fit share one group that allows all up. The larger and smaller buttons are
    // plain buttons, and Interpolate has a group of its own.
    const int g = b.Next_Group();
    auto* row = Row(Zoom_GB, "Zoom_Buttons_P", 27);
    b.Button(row, Zoom_1_1_B, "Zoom_1_1_B", Zoom_1_1_A, g, true);
    b.Button(row, Zoom_Fit_B, "Zoom_Fit_B", Zoom_Fit_A, g, true);
    b.Button(row, Zoom_Larger_B, "Zoom_Larger_B", Zoom_Larger_A);
    b.Button(row, Zoom_Smaller_B, "Zoom_Smaller_B", Zoom_Smaller_A);
    b.Button(row, Zoom_Interpolate_B, "Zoom_Interpolate_B", Zoom_Interpolate_A, b.Next_Group(), true);
    auto* edit_row = Row(Zoom_GB, "Zoom_Edit_P", 25);
    b.Spin(edit_row, Zoom_E, "Zoom_E", "Percentage of zoom", 60);
    // A range of 0..0 leaves the edit empty. Fit_Width for 99999 can only widen it from 60.
    Zoom_E->Set_MinValue(0);
    Zoom_E->Set_MaxValue(0);
    Zoom_E->Set_Increment(1);
    TControl_Builder::Fit_Width(Zoom_E, QStringLiteral("99999"));
    // The 14-pixel % label sits to the right of the edit.
    Zoom_L = new QLabel(QStringLiteral("%"), edit_row);
    Zoom_L->setObjectName(QStringLiteral("Zoom_L"));
    Zoom_L->resize(14, 21);
    Append(Zoom_L, true);
  }

  // Orientation
  b.Group(Orientation_GB, "Orientation_GB", "Orientation");
  {
    auto* row = Row(Orientation_GB, "Orientation_Buttons_P", 27);
    b.Button(row, Orientation_Rotate_Left_B, "Orientation_Rotate_Left_B", Orientation_Rotate_Left_A);
    b.Button(row, Orientation_Rotate_Right_B, "Orientation_Rotate_Right_B", Orientation_Rotate_Right_A);
    b.Button(row, Orientation_Flip_Horizontal_B, "Orientation_Flip_Horizontal_B", Orientation_Flip_Horizontal_A,
             b.Next_Group(), true);
    b.Button(row, Orientation_Flip_Vertical_B, "Orientation_Flip_Vertical_B", Orientation_Flip_Vertical_A,
             b.Next_Group(), true);
  }

  // Tools (the measuring tool and the frame button share one group)
  b.Group(Tools_GB, "Tools_GB", "Tools");
  {
    auto* row = Row(Tools_GB, "Tools_Buttons_P", 27);
    // `shared` is taken before the grid's own group, so the grid's group number is one higher.
    // Measure and Frame are both toggles in `shared`.
    const int shared = b.Next_Group();
    b.Button(row, Tools_Grid_Visible_B, "Tools_Grid_Visible_B", Tools_Grid_Visible_A, b.Next_Group(), true);
    b.Button(row, Tools_Measure_Distance_B, "Tools_Measure_Distance_B", Tools_Measure_Distance_A, shared, true);
    b.Button(row, Tools_Frame_Visible_B, "Tools_Frame_Visible_B", Tools_Frame_Visible_A, shared, true);
    // The frame button starts down.
    Tools_Frame_Visible_B->Set_Down(true);
    // This button has no action, so its glyph and tooltip are set here directly.
    b.Button(row, Tools_FPS_Visible_B, "Tools_FPS_Visible_B", nullptr, b.Next_Group(), true);
    Tools_FPS_Visible_B->Set_Glyph(Image_List, gFPS);
    Tools_FPS_Visible_B->setToolTip(QStringLiteral("Display frames/second"));
    b.Button(row, Tools_Volume_MIP_B, "Tools_Volume_MIP_B", Tools_Volume_MIP_A, b.Next_Group(), true);
  }
}

void TMain_Form::Create_Level_Window_Controls(TControl_Builder& b) {
  // Level/window
  b.Group(Level_Window_GB, "Level_Window_GB", "Level/Window");
  {
    // With level 128 and window 256, the hint formulas give a left of 128 − 128 = 0 and a right of
    // 128 + 128 = 256.
    b.Level_Window_Slider(Level_Window_GB, Level_Window_S, "Level_Window");
    Level_Window_S->Set_Increment(1);
    Level_Window_S->Set_Level_Window(128, 256);
    b.Level_Window_Edits(Level_Window_GB, "Level_Window", Level_Window_Left_E, Level_Window_Level_E,
                         Level_Window_Window_E, Level_Window_Right_E);
    auto* tools = Row(Level_Window_GB, "Level_Window_Tools_P", 27);
    // The combo box is 136 by 24 with 32-by-16 icons. It sits first in the tools row, followed by
    // the inversion toggle with its own group and the plain reset button.
    Level_Window_LUT_Kind_CB = new TLUT_Kind_Combo_Box(tools);
    Level_Window_LUT_Kind_CB->setObjectName(QStringLiteral("Level_Window_LUT_Kind_CB"));
    Level_Window_LUT_Kind_CB->setToolTip(QStringLiteral("Color lookup table"));
    Level_Window_LUT_Kind_CB->setIconSize(QSize(32, 16));
    Level_Window_LUT_Kind_CB->resize(136, 24);
    Append(Level_Window_LUT_Kind_CB, true);
    b.Button(tools, Level_Window_Inversion_B, "Level_Window_Inversion_B", Level_Window_Invert_Color_A, b.Next_Group(),
             true);
    b.Button(tools, Level_Window_Reset_B, "Level_Window_Reset_B", Level_Window_Reset_A);
  }
}

// The volume viewer's axes and clipping.
void TMain_Form::Create_Volume_Position_Controls(TControl_Builder& b) {
  // Axis
  b.Group(Axis_GB, "Axis_GB", "Axis");
  // Each axis control gets a toggle group of its own and starts down, with a slider step of 9.
  // Positions run 1..1 at the start; transparency runs 0..100 and starts at 100.
  b.Button_Slider_Edit(Axis_GB, Axis_Axial_BSE, "Axis_Axial_BSE", "Position of axial slice", Axis_Axial_Enabled_A, 1, 1,
                       1, b.Next_Group(), true, 9);
  b.Button_Slider_Edit(Axis_GB, Axis_Coronal_BSE, "Axis_Coronal_BSE", "Position of coronal slice",
                       Axis_Coronal_Enabled_A, 1, 1, 1, b.Next_Group(), true, 9);
  b.Button_Slider_Edit(Axis_GB, Axis_Sagittal_BSE, "Axis_Sagittal_BSE", "Position of sagittal slice",
                       Axis_Sagittal_Enabled_A, 1, 1, 1, b.Next_Group(), true, 9);
  b.Button_Slider_Edit(Axis_GB, Axis_Transparency_BSE, "Axis_Transparency_BSE", "Transparency",
                       Axis_Transparency_Enabled_A, 0, 100, 100, b.Next_Group(), true, 9);

  // Clipping
  b.Group(Clipping_GB, "Clipping_GB", "Clipping");
  // Every clipping control uses group 0, a plain button that starts up, with the default step of
  // 1. The qualities run 1..1000 from 20, the planes run 1..1 and the angles run −90..90 from 0.
  b.Button_Slider_Edit(Clipping_GB, Clipping_Volume_Quality_BSE, "Clipping_Volume_Quality_BSE",
                       "Volume quality in percentage", Clipping_Quality_A, 1, 1000, 20, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Rotating_Volume_Quality_BSE, "Clipping_Rotating_Volume_Quality_BSE",
                       "Rotating quality in percentage", Clipping_Rotating_Volume_Quality_A, 1, 1000, 20, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_X_0_BSE, "Clipping_Plane_X_0_BSE", "Clipping plane X0",
                       Clipping_X_0_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_X_1_BSE, "Clipping_Plane_X_1_BSE", "Clipping plane X1",
                       Clipping_X_1_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_Y_0_BSE, "Clipping_Plane_Y_0_BSE", "Clipping plane Y0",
                       Clipping_Y_0_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_Y_1_BSE, "Clipping_Plane_Y_1_BSE", "Clipping plane Y1",
                       Clipping_Y_1_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_Z_0_BSE, "Clipping_Plane_Z_0_BSE", "Clipping plane Z0",
                       Clipping_Z_0_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Plane_Z_1_BSE, "Clipping_Plane_Z_1_BSE", "Clipping plane Z1",
                       Clipping_Z_1_A, 1, 1, 1, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Pitch_BSE, "Clipping_Pitch_BSE", "Clipping pitch angle", Clipping_Pitch_A,
                       -90, 90, 0, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Turn_BSE, "Clipping_Turn_BSE", "Clipping turn angle", Clipping_Turn_A, -90,
                       90, 0, 0, false);
  b.Button_Slider_Edit(Clipping_GB, Clipping_Roll_BSE, "Clipping_Roll_BSE", "Clipping roll angle", Clipping_Roll_A, -90,
                       90, 0, 0, false);
}

// Lighting, transparency, stereoscopic view, resolution and camera.
void TMain_Form::Create_Volume_Look_Controls(TControl_Builder& b) {
  // Lighting
  b.Group(Lighting_GB, "Lighting_GB", "Lighting");
  {
    // The row holds the enable toggle with its own group, then a label and an edit for ambient
    // (25) and diffuse (80). Both edits run 0..100 and are widened to fit 100.
    auto* row = Row(Lighting_GB, "Lighting_P", 27);
    b.Button(row, Lighting_Enable_B, "Lighting_Enable_B", Lighting_Enable_A, b.Next_Group(), true);
    Lighting_Ambient_L = new QLabel(QStringLiteral("Amb."), row);
    Lighting_Ambient_L->setObjectName(QStringLiteral("Lighting_Ambient_L"));
    Lighting_Ambient_L->resize(30, 21);
    Append(Lighting_Ambient_L, true);
    b.Spin(row, Lighting_Ambient_E, "Lighting_Ambient_E", "Level", 44);
    Lighting_Ambient_E->Set_MinValue(0);
    Lighting_Ambient_E->Set_MaxValue(100);
    Lighting_Ambient_E->Set_Value(25);
    TControl_Builder::Fit_Width(Lighting_Ambient_E, QStringLiteral("100"));
    Lighting_Diffuse_L = new QLabel(QStringLiteral("Dif."), row);
    Lighting_Diffuse_L->setObjectName(QStringLiteral("Lighting_Diffuse_L"));
    Lighting_Diffuse_L->resize(26, 21);
    Append(Lighting_Diffuse_L, true);
    b.Spin(row, Lighting_Diffuse_E, "Lighting_Diffuse_E", "Window", 44);
    Lighting_Diffuse_E->Set_MinValue(0);
    Lighting_Diffuse_E->Set_MaxValue(100);
    Lighting_Diffuse_E->Set_Value(80);
    TControl_Builder::Fit_Width(Lighting_Diffuse_E, QStringLiteral("100"));
  }

  // Transparency
  b.Group(Transparency_GB, "Transparency_GB", "Transparency");
  {
    // The transparency slider shares the level/window builder and starts with the left and right
    // values 50 and 128.
    b.Level_Window_Slider(Transparency_GB, Transparency_S, "Transparency");
    Transparency_S->Set_Left_Right_Value(50, 128);
    b.Level_Window_Edits(Transparency_GB, "Transparency", Transparency_Left_E, Transparency_Level_E,
                         Transparency_Window_E, Transparency_Right_E);
    auto* tools = Row(Transparency_GB, "Transparency_Tools_P", 27);
    b.Button(tools, Transparency_Reset_B, "Transparency_Reset_B", Transparency_Reset_A);
  }

  // Stereoscopic view
  b.Group(Stereo_GB, "Stereo_GB", "Stereoscopic view");
  // The eye-distance control runs 1..200 from 100. Its button has a group of its own and starts
  // up.
  b.Button_Slider_Edit(Stereo_GB, Stereo_Eye_Distance_BSE, "Stereo_Eye_Distance_BSE", "Adjust eye distance",
                       Stereo_Enable_A, 1, 200, 100, b.Next_Group(), false);
  // Unlike the other rows, this row is kept in a field of the form.
  Stereo_Tools_P = Row(Stereo_GB, "Stereo_Tools_P", 27);
  {
    // The four colour buttons share one group that does not allow all up, and Red_Blue starts
    // down.
    const int g = b.Next_Group();
    b.Button(Stereo_Tools_P, Stereo_Green_Red_B, "Stereo_Green_Red_B", Stereo_Green_Red_A, g);
    b.Button(Stereo_Tools_P, Stereo_Red_Green_B, "Stereo_Red_Green_B", Stereo_Red_Green_A, g);
    b.Button(Stereo_Tools_P, Stereo_Blue_Red_B, "Stereo_Blue_Red_B", Stereo_Blue_Red_A, g);
    b.Button(Stereo_Tools_P, Stereo_Red_Blue_B, "Stereo_Red_Blue_B", Stereo_Red_Blue_A, g);
    Stereo_Red_Blue_B->Set_Down(true);
  }

  // Volume resolution
  b.Group(Resolution_GB, "Resolution_GB", "Volume resolution");
  {
    // The three resolution buttons share one group, and Low starts down.
    const int g = b.Next_Group();
    auto* row = Row(Resolution_GB, "Resolution_Buttons_P", 27);
    b.Button(row, Resolution_Low_B, "Resolution_Low_B", Resolution_Low_A, g);
    b.Button(row, Resolution_Medium_B, "Resolution_Medium_B", Resolution_Medium_A, g);
    b.Button(row, Resolution_High_B, "Resolution_High_B", Resolution_High_A, g);
    Resolution_Low_B->Set_Down(true);
  }

  // Camera
  b.Group(Camera_GB, "Camera_GB", "Camera");
  {
    // The three turn buttons are plain buttons. Rotate is a toggle with a group of its own that
    // allows all up.
    auto* row = Row(Camera_GB, "Camera_Buttons_P", 27);
    b.Button(row, Camera_Turn_X_Axis_B, "Camera_Turn_X_Axis_B", Camera_Turn_X_Axis_A);
    b.Button(row, Camera_Turn_Y_Axis_B, "Camera_Turn_Y_Axis_B", Camera_Turn_Y_Axis_A);
    b.Button(row, Camera_Turn_Z_Axis_B, "Camera_Turn_Z_Axis_B", Camera_Turn_Z_Axis_A);
    b.Button(row, Camera_Rotate_B, "Camera_Rotate_B", Camera_Rotate_A, b.Next_Group(), true);
  }
}

}  // namespace qrn
