#pragma once
// Display-free logic of the one-line edits: the abstract edit's key filter, enter and exit rules, and the
// numeric edit's number behind the text (formatting, rounding, range check, validation).

#include <cstdint>
#include <functional>
#include <string>

#include "base/Exception_Unit.h"
#include "components/OXT_Control_Panel_Model.h"

namespace qrn {

class EFieldNeeded : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidEntry : public Exception {
 public:
  using Exception::Exception;
};

enum TValidateType : uint8_t { vwOnExit, vwChanged, vwNever };
enum TDisplayType : uint8_t { dtNumber, dtMoney, dtPercent };
enum TZeroDisplay : uint8_t { zdAlways, zdNotBlank, zdNever };

// The locale's number settings the edit formats with (taken when the edit is created).
struct TEdit_Locale {
  char Decimal_Separator = '.';
  std::string Currency = "$";
  int Currency_Decimals = 2;
  int Currency_Format = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
};

// What leaving the edit did.
enum class TExit_Result { Left, Cancelled, Refused };

class TAbstract_Edit_Model {
 public:
  virtual ~TAbstract_Edit_Model() = default;

  bool MoveOnEnter = false;
  TAlignment Alignment = taRightJustify;
  std::string Edit_Text;
  bool RequiredField = false;
  std::string RequiredMessage;
  TValidateType ValidateWhen = vwOnExit;
  bool ShowAsPanel = false;
  bool AutoSelect = true;
  bool Allowed_Chars[256] = {};

  // The edit's text and state, kept in step by the widget.
  std::string Text;
  bool Focused = false;
  bool Modified = false;
  int Caret = 0;
  // Set by Enter when the whole text is to be selected.
  bool Select_All = false;

  // The focus arrives: the raw text is shown.
  virtual void Enter();
  // A typed character (8 backspace, 27 escape, 13 Enter); false when it is swallowed. `Move_Focus`
  // is set when Enter moves the focus on.
  virtual bool Key_Press(char32_t ch, bool& Move_Focus);
  // The text changed; true when the whole text should be selected (a failed check while typing).
  bool Change();
  // The focus leaves. `Cancel_Active`: the form's active control is a Cancel button (no check then).
  // Throws EFieldNeeded for an empty required edit (the focus is to come back).
  TExit_Result Exit(bool Cancel_Active);
  virtual bool Validate() = 0;

 protected:
  virtual void Exit_Done() {}
  bool Allowed(char32_t ch) const { return ch < 256 && Allowed_Chars[ch]; }
};

class TOXT_Numeric_Edit_Model : public TAbstract_Edit_Model {
 public:
  explicit TOXT_Numeric_Edit_Model(const TEdit_Locale& locale = TEdit_Locale());

  double RangeMax = 0, RangeMin = 0;
  bool RangeCheck = false;
  TDisplayType DisplayType = dtNumber;
  TZeroDisplay ZeroDisplay = zdNotBlank;
  int32_t decDigits = 2;
  bool decFixed = false;
  bool decRound = false;
  // Shows the warning box of a failed validation ("Invalid entry. Please enter a number.").
  std::function<void(const std::string&)> Show_Warning;

  const TEdit_Locale& Locale() const { return locale_; }

  double Number();
  void Set_Number(double x);
  std::string NumberAsText() const { return Format_Display(number_); }

  void Enter() override;
  bool Key_Press(char32_t ch, bool& Move_Focus) override;
  bool Validate() override;

  std::string Format_Edit(double v) const;
  std::string Format_Display(double v) const;
  static double Round_To_Digits(int32_t digits, double v);
  bool Check_Range(double v) const;
  // Throws EInvalidEntry when the text is not a number.
  void Set_Number_From_Text(const std::string& text);
  // False (the number and the modified flag unchanged) when the text is not a number; `error` gets why.
  bool Update_Number(std::string* error = nullptr);
  void Reformat();

 protected:
  void Exit_Done() override { Reformat(); }

 private:
  std::string Localised(std::string text) const;
  TEdit_Locale locale_;
  double number_ = 0;
};

}  // namespace qrn
