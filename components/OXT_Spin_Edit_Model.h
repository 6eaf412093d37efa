#pragma once
// Display-free logic of the spin edit: the value is the edit's text; clamping, steps, the key filter,
// the focus rules and when OnFinalChange fires.

#include <cstdint>
#include <functional>
#include <string>

namespace qrn {

class TSpin_Edit_Model {
 public:
  TSpin_Edit_Model();

  // The edit's text. The widget points these at its line edit; by default the model keeps its own.
  std::function<std::string()> Read_Text;
  std::function<void(const std::string&)> Write_Text;
  // True while the owning form loads.
  std::function<bool()> Is_Loading;
  std::function<void()> OnFinalChange;

  bool ReadOnly = false;
  bool EditorEnabled = true;
  char32_t Decimal_Separator = U'.';
  int32_t Enter_Value = 0;

  std::string Text() const { return Read_Text(); }

  // Clamped to [MinValue, MaxValue] unless both are equal (no limit then).
  int32_t Check_Value(int64_t v) const;
  // The text as an integer; MinValue when it is not one.
  int32_t Get_Value() const;
  void Set_Value(int64_t v);
  int32_t Get_MinValue() const { return min_; }
  void Set_MinValue(int32_t v);
  int32_t Get_MaxValue() const { return max_; }
  void Set_MaxValue(int32_t v);
  int32_t Get_Increment() const { return increment_; }
  void Set_Increment(int32_t v) { increment_ = v; }

  void Up_Click();
  void Down_Click();
  // The key filter for typed characters.
  bool Is_Valid_Char(char32_t ch) const;
  // A typed character: false (after a beep) when it is refused.
  bool Key_Press(char32_t ch);
  // Enter pressed (after the key-down handler left it Enter).
  void Enter_Pressed() { Final_Change(); }
  // Cut and paste are allowed only in an editable, writable edit.
  bool Can_Cut_Paste() const { return EditorEnabled && !ReadOnly; }

  void Focus_Enter() { Enter_Value = Get_Value(); }
  void Focus_Exit();

 private:
  void Final_Change() {
    if (OnFinalChange) OnFinalChange();
  }
  std::string own_text_ = "0";
  int32_t min_ = 0, max_ = 0, increment_ = 1;
};

}  // namespace qrn
