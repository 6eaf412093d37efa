/*
 * Keeps a spin edit's integer value as the text read and written through Read_Text and Write_Text.
 * The value is clamped to min and max and stepped by the increment. Typed characters are filtered,
 * and OnFinalChange fires on steps, on Enter, and on leaving the focus with a changed value.
 */
#include "components/OXT_Spin_Edit_Model.h"

#include "base/Beep_Unit.h"
#include "base/Numeric_Unit.h"

namespace qrn {

TSpin_Edit_Model::TSpin_Edit_Model() {
  Read_Text = [this] { return own_text_; };
  Write_Text = [this](const std::string& s) { own_text_ = s; };
}

int32_t TSpin_Edit_Model::Check_Value(int64_t v) const {
  // Equal limits mean no limit. Otherwise with min 0 and max 10, 15 becomes 10.
  if (min_ != max_) {
    if (v < min_) return min_;
    if (v > max_) return max_;
  }
  return Clamp_To_Int32(v);
}

int32_t TSpin_Edit_Model::Get_Value() const {
  int32_t v = 0;
  // Text that doesn't parse reads as MinValue.
  return Try_Str_To_Int(Text(), v) ? v : min_;
}

void TSpin_Edit_Model::Set_Value(int64_t v) {
  Write_Text(std::to_string(Check_Value(v)));
  if (!(Is_Loading && Is_Loading())) Final_Change();
}

void TSpin_Edit_Model::Set_MinValue(int32_t v) {
  if (v == min_) return;
  min_ = v;
  // The current text is clamped again against the new limit.
  Write_Text(std::to_string(Check_Value(Get_Value())));
}

void TSpin_Edit_Model::Set_MaxValue(int32_t v) {
  if (v == max_) return;
  max_ = v;
  Write_Text(std::to_string(Check_Value(Get_Value())));
}

void TSpin_Edit_Model::Up_Click() {
  if (ReadOnly)
    Message_Beep(0);
  else
    Set_Value(int64_t(Get_Value()) + increment_);
  Final_Change();
}

void TSpin_Edit_Model::Down_Click() {
  if (ReadOnly)
    Message_Beep(0);
  else
    Set_Value(int64_t(Get_Value()) - increment_);
  Final_Change();
}

bool TSpin_Edit_Model::Is_Valid_Char(char32_t ch) const {
  // Control characters below 32 pass, except carriage return.
  bool ok = ch == U'+' || ch == U'-' || (ch >= U'0' && ch <= U'9') || ch == Decimal_Separator || (ch < 32 && ch != 13);
  // With the editor disabled, backspace and all printable characters are refused.
  if (!EditorEnabled && (ch == 8 || ch >= 32)) ok = false;
  return ok;
}

bool TSpin_Edit_Model::Key_Press(char32_t ch) {
  if (Is_Valid_Char(ch)) return true;
  Message_Beep(0);
  return false;
}

void TSpin_Edit_Model::Focus_Exit() {
  const int32_t v = Get_Value();
  if (Check_Value(v) != v) Write_Text(std::to_string(Check_Value(v)));
  // Fires only when the value differs from the one stored by Focus_Enter.
  if (Get_Value() != Enter_Value) Final_Change();
}

}  // namespace qrn
