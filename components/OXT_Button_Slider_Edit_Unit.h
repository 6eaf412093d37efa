/*
 * Declares the slider-edit row. Most of its properties forward straight to the inner button,
 * slider or spin edit, which the accessors also hand out directly. The range lives in the edit:
 * MinValue and MaxValue read it back from there, while the slider only mirrors it once the range
 * is valid. The row creates its panels and widgets itself and deletes them in its destructor.
 * Every slider change that passes the checks in Slider_Changed ends in one call of OnFinalChange.
 */
#pragma once
// One row of the control panel: a toggle button, a single-thumb slider and a spin edit showing one
// integer value. Every change of the slider's value is reported once through OnFinalChange.

#include <QImage>
#include <functional>
#include <string>

#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Level_Window_Slider_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Spin_Edit_Unit.h"

class QAction;

namespace qrn {

// A control panel laid out horizontally: a fixed-width left panel, a client panel that takes the
// rest, and a fixed-width right panel.
class TOXT_Button_Slider_Edit : public TOXT_Control_Panel {
 public:
  explicit TOXT_Button_Slider_Edit(QWidget* parent = nullptr);
  ~TOXT_Button_Slider_Edit() override;

  std::string Class_Name() const override { return "TOXT_Button_Slider_Edit"; }

  const QImage& Button_Glyph() const { return Button_->Glyph(); }
  void Set_Button_Glyph(const QImage& glyph) { Button_->Set_Glyph(glyph); }
  int32_t Button_Group_Index() const { return Button_->GroupIndex(); }
  void Set_Button_Group_Index(int32_t v) { Button_->Set_GroupIndex(v); }
  bool Button_Enabled() const { return Button_->Enabled(); }
  void Set_Button_Enabled(bool v) { Button_->Set_Enabled(v); }
  bool Button_As_Icon() const { return Button_->As_Icon(); }
  void Set_Button_As_Icon(bool v) { Button_->Set_As_Icon(v); }
  bool Button_Down() const { return Button_->Down(); }
  void Set_Button_Down(bool v) { Button_->Set_Down(v); }
  QAction* Button_Action() const { return Button_->Action(); }
  void Set_Button_Action(QAction* action) { Button_->Set_Action(action); }
  std::function<void()> Button_OnClick() const { return Button_->OnClick; }
  void Set_Button_OnClick(std::function<void()> handler) { Button_->OnClick = std::move(handler); }
  // The slider's increment; throws Exception outside 1 .. its span.
  int32_t Slider_Increment() const { return Slider_->Increment(); }
  void Set_Slider_Increment(int32_t v) { Slider_->Set_Increment(v); }
  int32_t Edit_Increment() const { return Edit_->Increment(); }
  void Set_Edit_Increment(int32_t v) { Edit_->Set_Increment(v); }
  // Read from the edit rather than the slider, because the slider may keep an older bound while
  // the range is not yet valid.
  int32_t MinValue() const { return Edit_->MinValue(); }
  void Set_MinValue(int32_t v);
  int32_t MaxValue() const { return Edit_->MaxValue(); }
  void Set_MaxValue(int32_t v);
  std::string Button_Hint() const;
  void Set_Button_Hint(const std::string& hint);
  // The slider's value, kept inside MinValue .. MaxValue.
  int32_t Value() const;
  // Writes the edit and then the slider; the slider's change handler then reports the value
  // through OnFinalChange.
  void Set_Value(int32_t v);

  TOXT_Speed_Button* Button() const { return Button_; }
  TOXT_Slider* Slider() const { return Slider_; }
  TOXT_Spin_Edit* Edit() const { return Edit_; }
  TOXT_Control_Panel* Left_Panel() const { return Left_Panel_; }
  TOXT_Control_Panel* Client_Panel() const { return Client_Panel_; }
  TOXT_Control_Panel* Right_Panel() const { return Right_Panel_; }

  // Called after the edit has taken the slider's value; an empty function is skipped, and nothing
  // is reported while a one-value range is being restored.
  std::function<void()> OnFinalChange;

 private:
  void Slider_Changed();
  void Edit_Final_Change();
  void Range_Written();
  // True when MinValue equals MaxValue, a range the slider cannot represent.
  bool Empty_Range() const { return Edit_->MinValue() == Edit_->MaxValue(); }

  // Created in the constructor and deleted explicitly in the destructor, with the handlers cleared
  // first.
  TOXT_Control_Panel* Left_Panel_;
  TOXT_Speed_Button* Button_;
  TOXT_Control_Panel* Client_Panel_;
  TOXT_Slider* Slider_;
  TOXT_Control_Panel* Right_Panel_;
  TOXT_Spin_Edit* Edit_;
  // Set only while Slider_Changed resets a one-value range; both change handlers return early
  // while it is true.
  bool restoring_ = false;
};

}  // namespace qrn
