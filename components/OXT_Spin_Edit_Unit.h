#pragma once
// The integer spin edit: a one-line edit whose text is the value, with a small up-down button inside
// its right edge. OnFinalChange is the event the application listens to.

#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "base/Color_Unit.h"
#include "components/OXT_Control_Panel_Model.h"
#include "components/OXT_Spin_Edit_Model.h"
#include "platform/Align_Unit.h"
#include "platform/Component_State.h"

namespace qrn {

// The up-down button: "next" in the upper half, "previous" in the lower half. A held half clicks again
// and again (after the style's spin box delay, at its rate) while the mouse stays on it.
class TOXT_Up_Down : public QWidget {
 public:
  enum TUDBtnType { btNext, btPrev };
  explicit TOXT_Up_Down(QWidget* parent);
  std::function<void(TUDBtnType)> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int Half_At(QPoint p) const;
  void Repeat();

  int pressed_ = -1;
  bool over_pressed_ = false;
  QTimer repeat_;
};

class TOXT_Custom_Spin_Edit : public QLineEdit, public TComponent_State {
 public:
  explicit TOXT_Custom_Spin_Edit(QWidget* parent = nullptr);

  TOXT_Up_Down* Up_Down() const { return up_down_; }
  bool EditorEnabled() const { return core_.EditorEnabled; }
  void Set_EditorEnabled(bool v) { core_.EditorEnabled = v; }
  TAlignment Alignment() const { return alignment_; }
  void Set_Alignment(TAlignment a);
  bool AutoSelect() const { return auto_select_; }
  void Set_AutoSelect(bool v) { auto_select_ = v; }
  bool ReadOnly() const { return isReadOnly(); }
  void Set_ReadOnly(bool v);
  int MaxLength() const { return max_length_; }
  void Set_MaxLength(int v);
  TColor Color() const;
  void Set_Color(TColor c);
  bool Enabled() const { return Own_Enabled(this); }
  void Set_Enabled(bool v) { Set_Control_Enabled(this, v); }
  TAlign Align() const { return Align_Of(this); }
  void Set_Align(TAlign a) { qrn::Set_Align(this, a); }

  // The smallest height for the current font.
  int Get_Min_Height() const;
  // The width at which `text` shows whole beside the button (inside the frame and the text margins).
  int Width_For(const QString& text) const;

  virtual bool Is_Valid_Char(char32_t ch) const { return core_.Is_Valid_Char(ch); }
  virtual void Up_Down_Click(TOXT_Up_Down::TUDBtnType button);
  virtual void Up_Click() {}
  virtual void Down_Click() {}

  // The text changed (typing or code).
  std::function<void()> OnChange;
  // Before the edit handles a key; the handler may change the key (Qt key code).
  std::function<void(int& key)> OnKeyDown;
  std::function<void()> OnFinalChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

  TSpin_Edit_Model core_;

 private:
  void Place_Up_Down();
  TOXT_Up_Down* up_down_;
  TAlignment alignment_ = taRightJustify;
  bool auto_select_ = true;
  int max_length_ = 0;
};

class TOXT_Spin_Edit : public TOXT_Custom_Spin_Edit {
 public:
  explicit TOXT_Spin_Edit(QWidget* parent = nullptr);

  int32_t Check_Value(int64_t v) const { return core_.Check_Value(v); }
  int32_t Value() const { return core_.Get_Value(); }
  void Set_Value(int64_t v) { core_.Set_Value(v); }
  int32_t Increment() const { return core_.Get_Increment(); }
  void Set_Increment(int32_t v) { core_.Set_Increment(v); }
  int32_t MinValue() const { return core_.Get_MinValue(); }
  void Set_MinValue(int32_t v) { core_.Set_MinValue(v); }
  int32_t MaxValue() const { return core_.Get_MaxValue(); }
  void Set_MaxValue(int32_t v) { core_.Set_MaxValue(v); }
  int32_t Enter_Value() const { return core_.Enter_Value; }

  void Up_Click() override {
    core_.ReadOnly = isReadOnly();
    core_.Up_Click();
  }
  void Down_Click() override {
    core_.ReadOnly = isReadOnly();
    core_.Down_Click();
  }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace qrn
