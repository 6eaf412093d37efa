#pragma once
// Owner-drawn tab controls. TOXT_Custom_Tab_Control holds the tabs, the drawing and the mouse tracking;
// TOXT_Tab_Control adds per-tab hints and image indexes. Geometry comes from TTab_Strip_Layout.
//
// OnChanging handlers find the tab in question through Changing_Tab(): it is the tab under the mouse for
// a click, the target tab for an accelerator or a key, and each unselected tab in turn while the tabs
// are drawn (the answer picks its colour). The mouse cursor is never moved for the question.

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/Color_Unit.h"
#include "base/Exception_Unit.h"
#include "components/OXT_Tab_Strip.h"
#include "platform/Image_List.h"

class QPainter;

namespace qrn {

class TAligner;
class TOXT_Custom_Tab_Control;

// The list exception of the tab lists.
class EList_Error : public Exception {
 public:
  using Exception::Exception;
};

// An operation that the control's state does not allow.
class EInvalid_Operation : public Exception {
 public:
  using Exception::Exception;
};

// "Tab control access error\r\nViolation occured in " + operation.
[[noreturn]] void Raise_Tab_Access_Error(const char* operation);

// The tab captions, with an object attached to each tab.
class TTabStrings {
 public:
  explicit TTabStrings(TOXT_Custom_Tab_Control& control) : control_(control) {}
  int Count() const;
  QString Get(int index) const;
  void Put(int index, const QString& caption);
  QObject* Get_Object(int index) const;
  void Put_Object(int index, QObject* object);
  // Inserts before `index`; an index past the end appends.
  void Insert(int index, const QString& caption, QObject* object = nullptr);
  int Add(const QString& caption, QObject* object = nullptr);
  void Delete(int index);
  void Clear();
  // Moves caption, object and icon from one position to another.
  void Move(int from, int to);
  int Index_Of(const QString& caption) const;
  void Begin_Update();
  void End_Update();
  void Assign(const QStringList& captions);
  QStringList Strings() const;

 private:
  TOXT_Custom_Tab_Control& control_;
};

// The image index of each tab as decimal text; Add fills tab 0, 1, 2, ... in turn.
class TImageIndexStrings {
 public:
  explicit TImageIndexStrings(TOXT_Custom_Tab_Control& control) : control_(control) {}
  int Count() const;
  QString Get(int index) const;
  // Ignored for an index at or past the tab count; text that is not a number, or negative, gives -1.
  void Put(int index, const QString& text);
  void Add(const QString& text);
  void Clear() { add_position_ = 0; }
  void Assign(const QStringList& indexes);
  QStringList Strings() const;

 private:
  TOXT_Custom_Tab_Control& control_;
  int add_position_ = 0;
};

class TOXT_Custom_Tab_Control : public QWidget {
  Q_OBJECT

 public:
  explicit TOXT_Custom_Tab_Control(QWidget* parent = nullptr);
  ~TOXT_Custom_Tab_Control() override;

  using TNotify_Event = std::function<void(TOXT_Custom_Tab_Control* sender)>;
  using TTab_Changing_Event = std::function<void(TOXT_Custom_Tab_Control* sender, bool& AllowChange)>;
  using TOXT_Draw_Tab_Event =
      std::function<void(TOXT_Custom_Tab_Control* control, const QString& caption, int index, TTab_Rect& rect)>;
  using TOXT_Tab_TabTrackEvent = std::function<void(TOXT_Custom_Tab_Control* sender, int TabIndex)>;

  TTabStrings& Tabs() { return tab_strings_; }
  const TTabStrings& Tabs() const { return tab_strings_; }
  void Set_Tabs(const QStringList& captions) { tab_strings_.Assign(captions); }

  int TabIndex() const { return selected_; }
  // Selects without asking OnChanging and without OnChange. An index outside the tabs is ignored;
  // -1 selects none.
  void Set_TabIndex(int index);

  // The tab that OnChanging is asked about (-1 outside the question).
  int Changing_Tab() const { return changing_tab_; }
  // The tab under `point` (client coordinates), or -1.
  int IndexOfTabAt(const QPoint& point) const;
  // Tab outline and the area the children get.
  QRect Tab_Rect(int index) const;
  QRect Display_Rect() const;
  const TTab_Strip_Layout& Strip_Layout() const { return layout_; }
  // The tab under the mouse, or -1.
  int Hot_Tab() const { return tracker_.Hot(); }

  // Draws one tab into `rect` with the painter that Canvas() gives while tabs are drawn.
  void DrawTab(const QString& caption, int index, TTab_Rect& rect);
  QPainter* Canvas() const { return canvas_; }

  TImage_List* Images() const { return images_.List(); }
  void Set_Images(TImage_List* images);
  int Tab_Image_Index(int index) const;
  void Set_Tab_Image_Index(int index, int image_index);

  TColor Color() const;
  void Set_Color(TColor color);
  QString Hint() const { return toolTip(); }
  void Set_Hint(const QString& hint) { setToolTip(hint); }

  bool AllowTabShifting() const { return allow_tab_shifting_; }
  void Set_AllowTabShifting(bool value) { allow_tab_shifting_ = value; }
  bool ButtonStyle() const { return button_style_; }
  void Set_ButtonStyle(bool value);
  bool FlatButtons() const { return flat_buttons_; }
  void Set_FlatButtons(bool value);
  bool FlatSeperators() const { return flat_seperators_; }
  void Set_FlatSeperators(bool value);
  bool FocusButtons() const { return focus_buttons_; }
  void Set_FocusButtons(bool value) { focus_buttons_ = value; }
  bool HotTrack() const { return hot_track_; }
  void Set_HotTrack(bool value);
  int Image_Offset_X() const { return image_offset_x_; }
  void Set_Image_Offset_X(int value);
  int Image_Offset_Y() const { return image_offset_y_; }
  void Set_Image_Offset_Y(int value);
  bool MultiLine() const { return multi_line_; }
  void Set_MultiLine(bool value);
  bool MultiSelect() const { return multi_select_; }
  void Set_MultiSelect(bool value) { multi_select_ = value; }
  bool ScrollOpposite() const { return scroll_opposite_; }
  void Set_ScrollOpposite(bool value);
  bool Show_Tab_Text() const { return show_tab_text_; }
  void Set_Show_Tab_Text(bool value);
  bool Show_Tabs() const { return show_tabs_; }
  void Set_Show_Tabs(bool value);
  TColor TabDisabledColor() const { return tab_disabled_color_; }
  void Set_TabDisabledColor(TColor value);
  TColor TabInactiveColor() const { return tab_inactive_color_; }
  void Set_TabInactiveColor(TColor value);
  const QFont& TabInactiveFont() const { return tab_inactive_font_; }
  void Set_TabInactiveFont(const QFont& font);
  int TabHeight() const { return tab_height_; }
  void Set_TabHeight(int value);
  int TabWidth() const { return tab_width_; }
  void Set_TabWidth(int value);
  TOXT_Tab_Position TabPosition() const { return tab_position_; }
  void Set_TabPosition(TOXT_Tab_Position value);
  TOXT_Text_Rotation TextRotation() const { return text_rotation_; }
  void Set_TextRotation(TOXT_Text_Rotation value);
  bool UseMSDrawing() const { return use_ms_drawing_; }
  void Set_UseMSDrawing(bool value);
  bool VerticalTabs() const { return vertical_tabs_; }
  void Set_VerticalTabs(bool value);

  TNotify_Event OnChange;
  TTab_Changing_Event OnChanging;
  TOXT_Draw_Tab_Event OnDrawTab;
  TNotify_Event OnTabShift;
  TOXT_Tab_TabTrackEvent OnTabTrack;

  // Lays the tabs and the children out again (after every change of the tab list).
  void Relayout();

 protected:
  friend class TTabStrings;
  friend class TImageIndexStrings;
  struct TTab_Item {
    QString caption;
    QObject* object = nullptr;
    int image_index = -1;
  };
  std::vector<TTab_Item> items_;

  virtual const char* Class_Name() const { return "TOXT_Custom_Tab_Control"; }
  // Asks OnChanging whether `candidate` may become the selected tab.
  virtual bool Can_Change(int candidate);
  // After a selection change by the user.
  virtual void Change();
  // The mouse moved onto tab `index` (-1: off the tabs).
  virtual void Tab_Hint(int index) { (void)index; }
  // Whether the caption of tab `index` is drawn embossed (greyed).
  virtual bool Tab_Text_Embossed(int index) const {
    (void)index;
    return false;
  }
  // Handles an Alt+key accelerator; true when the key is used.
  virtual bool Dialog_Char(QChar key);
  // Positions the children inside Display_Rect() by their Align.
  virtual void Align_Children();
  // A tab drag ended: the tab at `from` goes to `to`.
  virtual void Shift_Tab(int from, int to);
  // A user selection of `index`: asks, selects and reports. Returns true when it was selected.
  bool User_Select(int index);
  void Tabs_Changed();
  bool Updating() const { return updating_; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Draw_Tab_Frame(QPainter& p, int index);
  void Draw_Page_Border(QPainter& p);
  void Draw_Caption(QPainter& p, const QString& text, const TTab_Rect& r, int shift, int sel, bool embossed);
  void Set_Hot(int index);
  void Image_List_Changed();

  TTabStrings tab_strings_;
  TAligner* aligner_ = nullptr;
  TTab_Strip_Layout layout_;
  TTab_Tracker tracker_;
  QPainter* canvas_ = nullptr;
  TImage_List_Link images_;  // no list once the list is gone
  int selected_ = -1;
  int changing_tab_ = -1;
  bool updating_ = false;
  bool allow_tab_shifting_ = false;
  bool button_style_ = false;
  bool flat_buttons_ = false;
  bool flat_seperators_ = true;
  bool focus_buttons_ = false;
  bool hot_track_ = false;
  int image_offset_x_ = 0;
  int image_offset_y_ = 0;
  bool multi_line_ = false;
  bool multi_select_ = false;
  bool scroll_opposite_ = false;
  bool show_tab_text_ = true;
  bool show_tabs_ = true;
  TColor tab_disabled_color_;
  TColor tab_inactive_color_ = 0xA4A0A0;
  QFont tab_inactive_font_;
  int tab_height_ = 0;
  int tab_width_ = 0;
  TOXT_Tab_Position tab_position_ = tpTopLeft;
  TOXT_Text_Rotation text_rotation_ = trHorizontal;
  bool use_ms_drawing_ = false;
  bool vertical_tabs_ = false;
};

class TOXT_Tab_Control : public TOXT_Custom_Tab_Control {
  Q_OBJECT

 public:
  explicit TOXT_Tab_Control(QWidget* parent = nullptr);

  TImageIndexStrings& ImageIndexes() { return image_indexes_; }
  void Set_ImageIndexes(const QStringList& indexes) { image_indexes_.Assign(indexes); }
  const QStringList& TabHints() const { return tab_hints_; }
  void Set_TabHints(const QStringList& hints) { tab_hints_ = hints; }

 protected:
  const char* Class_Name() const override { return "TOXT_Tab_Control"; }
  void Tab_Hint(int index) override;

 private:
  TImageIndexStrings image_indexes_;
  QStringList tab_hints_;
};

}  // namespace qrn
