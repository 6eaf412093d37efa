#pragma once
// The page control: each tab stands for a TOXT_Tab_Sheet child, and selecting a tab shows its sheet.
// A sheet can hide its tab, keeps a static position to return to, and with Dragable on can be torn off
// by its grip into a floating tool window; closing that window docks the sheet back.
//
// Tab positions address sheets through the tab's attached sheet (tab i is the i-th sheet with a shown
// tab), so hints, greyed captions and tab shifting follow the tab the user sees.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "components/OXT_Tab_Control_Unit.h"

class QRubberBand;

namespace qrn {

class TOXT_Tab_Sheet;
class TOXT_Floating_Form;

using TOXT_Float_State = int;  // 0: torn off, 1: docked back
constexpr TOXT_Float_State fsFloating = 0;
constexpr TOXT_Float_State fsDocked = 1;
using TOXT_Tab_FloatEvent = std::function<void(QObject* sender, TOXT_Float_State FloatState)>;

enum TOXT_Grip_Align { gaLeft, gaRight, gaTop, gaBottom };

// Width of the grip band and length of the grab area along it.
constexpr int kGrip_Band = 7;
constexpr int kGrab_Length = 20;
// The mouse must move more than this (in x or y) before a press in the grab area starts a drag.
constexpr int kDrag_Threshold = 3;

class TOXT_Page_Control : public TOXT_Custom_Tab_Control {
  Q_OBJECT

 public:
  explicit TOXT_Page_Control(QWidget* parent = nullptr);
  ~TOXT_Page_Control() override;

  int PageCount() const { return int(pages_.size()); }
  TOXT_Tab_Sheet* Pages(int index) const;
  TOXT_Tab_Sheet* ActivePage() const { return active_; }
  // Shows `sheet` (a sheet of another page control is ignored; none selects no tab). No OnChanging or
  // OnChange runs.
  void Set_ActivePage(TOXT_Tab_Sheet* sheet);
  bool RemoveLastTab() const { return remove_last_tab_; }
  void Set_RemoveLastTab(bool value) { remove_last_tab_ = value; }
  int Floating_Count() const { return floating_count_; }
  // The next page from `current` with a visible tab (with wrap-around), or null.
  TOXT_Tab_Sheet* Find_Next_Page(TOXT_Tab_Sheet* current, bool forward) const;
  // Selects the next page with a visible tab when OnChanging allows it, then runs the change.
  void Select_Next_Page(bool forward);
  // Whether a sheet may be torn off: more than one page, or RemoveLastTab.
  bool Allows_Floating() const { return pages_.size() > 1 || remove_last_tab_; }

  TOXT_Tab_FloatEvent OnFloatChange;

 protected:
  const char* Class_Name() const override { return "TOXT_Page_Control"; }
  void Change() override;
  void Tab_Hint(int index) override;
  bool Tab_Text_Embossed(int index) const override;
  bool Dialog_Char(QChar key) override;
  void Shift_Tab(int from, int to) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TOXT_Tab_Sheet;
  TOXT_Tab_Sheet* Sheet_Of_Tab(int tab) const;
  void Insert_Page(TOXT_Tab_Sheet* sheet);
  // Takes the sheet out of the page list; `keep_order` keeps its place for docking back.
  void Remove_Page(TOXT_Tab_Sheet* sheet, bool keep_order);
  void Move_Page(TOXT_Tab_Sheet* sheet, int from, int to);
  void Change_Active_Page(TOXT_Tab_Sheet* sheet);
  void Update_Active_Page();
  void Sheet_Torn_Off();
  void Sheet_Docked();

  std::vector<TOXT_Tab_Sheet*> pages_;
  // Every sheet of this control in its original order, torn-off ones included; docking back restores
  // this order among sheets of equal StaticPageIndex.
  std::vector<TOXT_Tab_Sheet*> order_;
  TOXT_Tab_Sheet* active_ = nullptr;
  int floating_count_ = 0;
  bool remove_last_tab_ = false;
  bool activating_ = false;
};

class TOXT_Tab_Sheet : public QWidget {
  Q_OBJECT

 public:
  explicit TOXT_Tab_Sheet(QWidget* parent = nullptr);
  ~TOXT_Tab_Sheet() override;

  TOXT_Page_Control* PageControl() const { return page_control_; }
  void Set_PageControl(TOXT_Page_Control* control);
  // Position in the page list (-1 without a page control).
  int PageIndex() const;
  void Set_PageIndex(int index);
  // Position of the tab among the shown tabs, or -1.
  int TabIndex() const;
  QString Caption() const { return caption_; }
  void Set_Caption(const QString& caption);
  bool TabVisible() const { return tab_visible_; }
  void Set_TabVisible(bool value);
  int ImageIndex() const;
  void Set_ImageIndex(int value);
  int StaticPageIndex() const { return static_page_index_; }
  void Set_StaticPageIndex(int value) { static_page_index_ = value; }
  QString TabHint() const { return tab_hint_; }
  void Set_TabHint(const QString& hint) { tab_hint_ = hint; }
  QString Hint() const { return toolTip(); }
  void Set_Hint(const QString& hint) { setToolTip(hint); }
  bool Dragable() const { return dragable_; }
  void Set_Dragable(bool value);
  bool FloatOnTop() const { return float_on_top_; }
  void Set_FloatOnTop(bool value);
  TOXT_Grip_Align GripAlign() const { return grip_align_; }
  void Set_GripAlign(TOXT_Grip_Align value);

  bool Floating() const { return floating_; }
  TOXT_Page_Control* Home() const { return home_; }
  TOXT_Floating_Form* Floating_Window() const;
  // The grip band and the grab area inside it (client coordinates).
  QRect Grip_Band() const;
  QRect Grab_Area() const;
  // The area the children get.
  QRect Client_Area() const;
  QRect Float_Rect() const { return float_rect_; }

  // Tears the sheet off into its floating window at the float rectangle.
  void Float();
  // Docks a floating sheet back into its page control (the floating window's close does this).
  void Dock_Back();

  TOXT_Tab_FloatEvent OnFloatChange;

  void setVisible(bool visible) override;

 protected:
  // Whether the drag frame can be shown at all (there is a screen to show it on).
  virtual bool Frame_Available() const;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TOXT_Page_Control;
  friend class TOXT_Floating_Form;
  void Show_Tab();
  void Hide_Tab();
  void Update_Tab_Shown();
  void Draw_Frame();
  void Hide_Frame();
  void Realign();

  TOXT_Page_Control* page_control_ = nullptr;
  QPointer<TOXT_Page_Control> home_;
  QPointer<TOXT_Floating_Form> floating_window_;
  QPointer<QRubberBand> frame_;
  QPoint drag_point_;
  QPoint grab_offset_;
  QSize float_size_;
  QRect float_rect_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool frame_message_shown_ = false;
  bool floating_ = false;
  bool dragable_ = false;
  bool float_on_top_ = false;
  TOXT_Grip_Align grip_align_ = gaLeft;
  int static_page_index_ = -1;
  bool tab_visible_ = true;
  bool tab_shown_ = false;
  int image_index_ = -1;
  QString caption_;
  QString tab_hint_;
};

// The tool window a torn-off sheet lives in. Closing it docks the sheet back and frees the window.
class TOXT_Floating_Form : public QWidget {
  Q_OBJECT

 public:
  explicit TOXT_Floating_Form(QWidget* owner = nullptr);
  ~TOXT_Floating_Form() override;
  TOXT_Tab_Sheet* Sheet() const { return sheet_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class TOXT_Tab_Sheet;
  QPointer<TOXT_Tab_Sheet> sheet_;
};

}  // namespace qrn
