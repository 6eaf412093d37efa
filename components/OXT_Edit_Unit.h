#pragma once
// The one-line edits: TAbstractEdit (character filter, required value, Enter to the next control,
// validation on exit, alignment, panel look) and TOXT_Numeric_Edit (a number behind the text). The logic
// is in OXT_Edit_Model.h; these widgets keep the model's text in step with the line edit.

#include <QLineEdit>
#include <functional>

#include "components/OXT_Edit_Model.h"

namespace qrn {

class TAbstractEdit : public QLineEdit {
 public:
  TAbstractEdit(TAbstract_Edit_Model& model, QWidget* parent);

  TAlignment Alignment() const { return model_.Alignment; }
  void Set_Alignment(TAlignment a);
  bool ShowAsPanel() const { return model_.ShowAsPanel; }
  void Set_ShowAsPanel(bool v);
  bool MoveOnEnter() const { return model_.MoveOnEnter; }
  void Set_MoveOnEnter(bool v) { model_.MoveOnEnter = v; }
  bool RequiredField() const { return model_.RequiredField; }
  void Set_RequiredField(bool v) { model_.RequiredField = v; }
  const std::string& RequiredMessage() const { return model_.RequiredMessage; }
  void Set_RequiredMessage(const std::string& v) { model_.RequiredMessage = v; }
  TValidateType ValidateWhen() const { return model_.ValidateWhen; }
  void Set_ValidateWhen(TValidateType v) { model_.ValidateWhen = v; }
  bool AutoSelect() const { return model_.AutoSelect; }
  void Set_AutoSelect(bool v) { model_.AutoSelect = v; }

  std::function<void()> OnChange;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Brings the model's text to the line edit and back.
  void Show_Model_Text();
  void Take_Text();

 private:
  bool Cancel_Button_Active() const;
  TAbstract_Edit_Model& model_;
  bool showing_ = false;
};

class TOXT_Numeric_Edit : public TAbstractEdit {
 public:
  // The decimal separator and the currency come from the application's locale.
  explicit TOXT_Numeric_Edit(QWidget* parent = nullptr);

  TOXT_Numeric_Edit_Model& Model() { return model_; }
  double Number();
  void Set_Number(double x);
  std::string NumberAsText() const { return model_.NumberAsText(); }

 private:
  TOXT_Numeric_Edit_Model model_;
};

}  // namespace qrn
