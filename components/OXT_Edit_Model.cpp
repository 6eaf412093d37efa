// The edits' key filter, enter and exit rules, and the numeric edit's number behind its text.

#include "components/OXT_Edit_Model.h"

#include <algorithm>

#include "base/Numeric_Unit.h"

namespace qrn {

namespace {

// The widget maps both Return and Enter to 13; backspace and escape always pass the base filter.
constexpr char32_t kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr char kInvalid_Number[] = "Please enter a number.";

}  // namespace

// ---- the abstract edit ----

void TAbstract_Edit_Model::Enter() {
  // The edit shows Edit_Text instead of the display form; Edit_Text was saved at the last Exit or
  // by an unfocused Set_Number.
  Text = Edit_Text;
  Select_All = AutoSelect;
}

// A character passes when it is backspace, escape or marked in Allowed_Chars, so code points of
// 256 and above never pass. Enter with MoveOnEnter is swallowed.
bool TAbstract_Edit_Model::Key_Press(char32_t ch, bool& Move_Focus) {
  Move_Focus = false;
  if (MoveOnEnter && ch == kEnter) {
    Move_Focus = true;
    return false;
  }
  return ch == kBackspace || ch == kEscape || Allowed(ch);
}

bool TAbstract_Edit_Model::Change() {
  Modified = true;
  // Validate runs here only for vwChanged on a focused edit; its failure asks the widget to select
  // the whole text.
  return ValidateWhen == vwChanged && Focused && !Validate();
}

TExit_Result TAbstract_Edit_Model::Exit(bool Cancel_Active) {
  // The text is kept before any check, so even a refused or cancelled exit brings the typed text
  // back at the next Enter.
  Edit_Text = Text;
  if (Cancel_Active) return TExit_Result::Cancelled;
  // vwNever skips only this required check; Validate below runs whatever ValidateWhen says.
  if (ValidateWhen != vwNever && Text.empty() && RequiredField) throw EFieldNeeded(RequiredMessage);
  if (Validate()) {
    Exit_Done();
    return TExit_Result::Left;
  }
  Edit_Text = Text;
  return TExit_Result::Refused;
}

// ---- the numeric edit ----

TOXT_Numeric_Edit_Model::TOXT_Numeric_Edit_Model(const TEdit_Locale& locale) : locale_(locale) {
  // Only digits, minus and the locale's separator pass. In a point locale a typed comma is
  // refused, although Set_Number_From_Text would read it.
  for (char c = '0'; c <= '9'; ++c) Allowed_Chars[uint8_t(c)] = true;
  Allowed_Chars[uint8_t('-')] = true;
  Allowed_Chars[uint8_t(locale_.Decimal_Separator)] = true;
}

std::string TOXT_Numeric_Edit_Model::Localised(std::string text) const {
  std::replace(text.begin(), text.end(), '.', locale_.Decimal_Separator);
  return text;
}

std::string TOXT_Numeric_Edit_Model::Format_Edit(double v) const {
  std::string s = Format_General(v, 15);
  // Exponents as "1E20" and "1E-5".
  const size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string exponent = s.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    // Leading zeros of the exponent go, but one digit stays: "05" gives "5" and "00" gives "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    s = s.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  return Localised(s);
}

std::string TOXT_Numeric_Edit_Model::Format_Display(double v) const {
  const int digits = decDigits & 0xFF;
  if (DisplayType == dtMoney) {
    // The amount is formatted without sign and the minus goes before everything. With "$" and
    // format 2, -12.5 at two decimals reads "-$ 12.50".
    const std::string amount = Localised(Format_Fixed(v < 0 ? -v : v, decFixed ? digits : locale_.Currency_Decimals));
    std::string s;
    switch (locale_.Currency_Format) {
      case 1: s = amount + locale_.Currency; break;
      case 2: s = locale_.Currency + " " + amount; break;
      case 3: s = amount + " " + locale_.Currency; break;
      default: s = locale_.Currency + amount; break;
    }
    return v < 0 ? "-" + s : s;
  }
  const std::string s = decFixed ? Localised(Format_Fixed(v, digits)) : Format_Edit(v);
  return DisplayType == dtPercent ? s + "%" : s;
}

double TOXT_Numeric_Edit_Model::Round_To_Digits(int32_t digits, double v) {
  // Rounds by printing with 0 to 255 decimals and reading the text back, with commas read as
  // points. If reading fails, v comes back unrounded.
  std::string s = Format_Fixed(v, std::clamp(digits, 0, 255));
  std::replace(s.begin(), s.end(), ',', '.');
  double r = 0;
  return Try_Str_To_Real(s, r) ? r : v;
}

bool TOXT_Numeric_Edit_Model::Check_Range(double v) const { return RangeMin <= v && v <= RangeMax; }

void TOXT_Numeric_Edit_Model::Set_Number(double x) {
  // With RangeCheck, an out-of-range value is dropped silently and the number and text stay
  // unchanged.
  if (x == number_) return;
  if (RangeCheck && !Check_Range(x)) return;
  number_ = decRound ? Round_To_Digits(decDigits, x) : x;
  // A focused edit shows the edit form at once. An unfocused one shows the display form and keeps
  // the edit form for the next Enter.
  if (Focused) {
    Text = Format_Edit(number_);
  } else {
    Reformat();
    Edit_Text = Format_Edit(number_);
  }
}

void TOXT_Numeric_Edit_Model::Set_Number_From_Text(const std::string& text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  if (!Try_Str_To_Real(s, v)) throw EInvalidEntry(kInvalid_Number);
  Set_Number(v);
}

bool TOXT_Numeric_Edit_Model::Update_Number(std::string* error) {
  try {
    // Empty text counts as zero, with no range check or rounding.
    if (Text.empty())
      number_ = 0;
    else
      Set_Number_From_Text(Text);
  } catch (const Exception& e) {
    if (error) *error = e.Message();
    return false;
  }
  Modified = false;
  return true;
}

double TOXT_Numeric_Edit_Model::Number() {
  // The text is parsed again only when it can differ from number_. A failed parse quietly keeps
  // the old number.
  if (Focused || Modified) Update_Number();
  return number_;
}

bool TOXT_Numeric_Edit_Model::Validate() {
  std::string error;
  if (Update_Number(&error)) return true;
  if (Show_Warning) Show_Warning("Invalid entry. " + error);
  return false;
}

void TOXT_Numeric_Edit_Model::Reformat() {
  if (number_ != 0) {
    Text = Format_Display(number_);
    return;
  }
  // Under zdNotBlank, zero is shown only where some text already was.
  switch (ZeroDisplay) {
    case zdAlways: Text = Format_Display(0); break;
    case zdNotBlank:
      if (!Text.empty()) Text = Format_Display(0);
      break;
    case zdNever: Text.clear(); break;
  }
}

void TOXT_Numeric_Edit_Model::Enter() {
  TAbstract_Edit_Model::Enter();
  // An empty edit with zdAlways starts as a selected "0"; otherwise decRound replaces the raw text
  // with the rounded number.
  if (Text.empty() && ZeroDisplay == zdAlways) {
    Text = "0";
    Select_All = true;
  } else if (decRound) {
    Text = Format_Edit(number_);
  }
}

bool TOXT_Numeric_Edit_Model::Key_Press(char32_t ch, bool& Move_Focus) {
  Move_Focus = false;
  if (ch == char32_t(uint8_t(locale_.Decimal_Separator)) && Text.find(locale_.Decimal_Separator) != std::string::npos)
    return false;
  // Minus is allowed only once and only at the start, judged by the Caret the widget took before
  // this key.
  if (ch == U'-' && (Text.find('-') != std::string::npos || Caret != 0)) return false;
  return TAbstract_Edit_Model::Key_Press(ch, Move_Focus);
}

}  // namespace qrn
