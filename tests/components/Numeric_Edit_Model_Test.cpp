/*
 * Tests the numeric edit model with no widget behind it. It checks display formatting by type,
 * fixed or free digits and zero display, and how a locale's separator and currency change the
 * text. It also checks range checking and rounding in Set_Number, which keystrokes Key_Press lets
 * through, and the focus cycle of Enter, Change and Exit with its warnings and required-field
 * exception. Text is what the edit shows; while Focused it holds the raw typed text that Number()
 * parses, and Edit_Text keeps that raw form after leaving.
 */
#include "components/OXT_Edit_Model.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace qrn;

namespace {

// With Currency_Format 3 the money text is the amount, a space, then the currency sign, as
// CommaLocale expects.
TEdit_Locale Comma_Locale() {
  TEdit_Locale l;
  l.Decimal_Separator = ',';
  l.Currency = "\xE2\x82\xAC";  // euro sign
  l.Currency_Format = 3;
  return l;
}

// One formatting case: the settings, the Text set before Set_Number (which decides zdNotBlank and
// zdNever for zero) and the Text expected afterwards.
struct Display_Case {
  double value;
  TDisplayType type;
  bool fixed;
  int digits;
  TZeroDisplay zero;
  std::string text_before;
  std::string expected;
};

}  // namespace

TEST(Numeric_Edit_Model, DisplayFormats) {
  // Money shows two digits even with decFixed off, while a free number drops trailing zeros; very
  // large or small values switch to an exponent form and 1/3 stops at 15 significant digits.
  const Display_Case cases[] = {
      {1234.5, dtNumber, false, 2, zdNotBlank, "", "1234.5"},
      {1234.5, dtNumber, true, 3, zdNotBlank, "", "1234.500"},
      {-0.125, dtNumber, true, 2, zdNotBlank, "", "-0.12"},  // halves to even
      {2.5, dtPercent, false, 2, zdNotBlank, "", "2.5%"},
      {2.5, dtPercent, true, 1, zdNotBlank, "", "2.5%"},
      {1234.5, dtMoney, false, 2, zdNotBlank, "", "$1234.50"},
      {-3, dtMoney, true, 0, zdNotBlank, "", "-$3"},
      {1e20, dtNumber, false, 2, zdNotBlank, "", "1E20"},
      {1e-7, dtNumber, false, 2, zdNotBlank, "", "1E-7"},
      {1.0 / 3.0, dtNumber, false, 2, zdNotBlank, "", "0.333333333333333"},
      {5, dtNumber, true, 256 + 1, zdNotBlank, "", "5.0"},  // the low 8 bits of decDigits
      // Zero: always shown, shown unless the text is empty, never shown.
      {0, dtNumber, true, 2, zdAlways, "", "0.00"},
      {0, dtNumber, true, 2, zdNotBlank, "", ""},
      {0, dtNumber, true, 2, zdNotBlank, "x", "0.00"},
      {0, dtNumber, true, 2, zdNever, "0.00", ""},
  };
  for (const Display_Case& c : cases) {
    TOXT_Numeric_Edit_Model m;
    m.DisplayType = c.type;
    m.decFixed = c.fixed;
    m.decDigits = c.digits;
    m.ZeroDisplay = c.zero;
    m.Text = c.text_before;
    m.Set_Number(c.value);
    if (c.value == 0) m.Reformat();  // writing the number it already has changes nothing
    EXPECT_EQ(m.Text, c.expected) << c.value << " type " << int(c.type);
    // The shown text and NumberAsText come from the same formatting in every case.
    EXPECT_EQ(m.NumberAsText(), m.Format_Display(c.value));
  }
}

TEST(Numeric_Edit_Model, CommaLocale) {
  TOXT_Numeric_Edit_Model m(Comma_Locale());
  m.DisplayType = dtMoney;
  m.Set_Number(1234.5);
  // The shown text uses the comma and two money digits; Edit_Text keeps the raw number with the
  // comma and no currency.
  EXPECT_EQ(m.Text, "1234,50 \xE2\x82\xAC");
  EXPECT_EQ(m.Edit_Text, "1234,5");
  // Typing "2,25" or "2.25" gives the same number, whatever the locale.
  for (const char* typed : {"2,25", "2.25"}) {
    // Number() parses Text while focused, and either separator is read as the decimal point.
    m.Focused = true;
    m.Text = typed;
    EXPECT_DOUBLE_EQ(m.Number(), 2.25) << typed;
  }
  bool move = false;
  m.Text = "1";
  EXPECT_TRUE(m.Key_Press(U',', move));
  EXPECT_FALSE(m.Key_Press(U'.', move));  // not the locale's separator
}

TEST(Numeric_Edit_Model, RangeRoundingAndUnchangedWrites) {
  TOXT_Numeric_Edit_Model m;
  m.RangeCheck = true;
  m.RangeMin = -1;
  m.RangeMax = 10;
  m.Set_Number(5);
  EXPECT_EQ(m.Number(), 5);
  m.Set_Number(10.5);  // refused silently
  EXPECT_EQ(m.Number(), 5);
  m.Set_Number(std::nan(""));  // unordered: outside
  EXPECT_EQ(m.Number(), 5);
  m.Set_Number(-1);
  EXPECT_EQ(m.Number(), -1);
  m.RangeCheck = false;
  // With decRound and one digit, 2.25 lies halfway between 2.2 and 2.3 and rounds to the even 2.2;
  // Round_To_Digits(0, 2.5) follows the same rule to 2.
  m.decRound = true;
  m.decDigits = 1;
  m.Set_Number(2.25);
  EXPECT_DOUBLE_EQ(m.Number(), 2.2);
  EXPECT_DOUBLE_EQ(TOXT_Numeric_Edit_Model::Round_To_Digits(0, 2.5), 2.0);
  EXPECT_TRUE(std::isinf(TOXT_Numeric_Edit_Model::Round_To_Digits(2, INFINITY)));  // unconvertible: unchanged
}

TEST(Numeric_Edit_Model, KeyFilter) {
  struct Key_Case {
    std::string text;
    int caret;
    char32_t ch;
    bool move_on_enter;
    bool passes;
    bool moves;
  };
  // A digit passes; a decimal point passes only if none is there yet; a minus passes only at caret
  // 0 with none in the text; backspace (8) and escape (27) pass; Enter (13) never passes but sets
  // move when MoveOnEnter is on; letters, accented ones too, are refused.
  const Key_Case cases[] = {
      {"", 0, U'7', false, true, false},     {"12", 2, U'a', false, false, false},
      {"12", 2, U'.', false, true, false},   {"1.2", 3, U'.', false, false, false},
      {"", 0, U'-', false, true, false},     {"12", 1, U'-', false, false, false},
      {"-12", 0, U'-', false, false, false}, {"12", 2, 8, false, true, false},
      {"12", 2, 27, false, true, false},     {"12", 2, 13, true, false, true},
      {"12", 2, 13, false, false, false},    {"12", 2, U'\u00E9', false, false, false},
  };
  for (const Key_Case& c : cases) {
    TOXT_Numeric_Edit_Model m;
    m.MoveOnEnter = c.move_on_enter;
    m.Text = c.text;
    m.Caret = c.caret;
    bool move = false;
    EXPECT_EQ(m.Key_Press(c.ch, move), c.passes) << c.text << " " << uint32_t(c.ch);
    EXPECT_EQ(move, c.moves) << c.text << " " << uint32_t(c.ch);
  }
}

TEST(Numeric_Edit_Model, EnterAndExitCycle) {
  TOXT_Numeric_Edit_Model m;
  m.decFixed = true;
  m.Set_Number(3.5);
  EXPECT_EQ(m.Text, "3.50");
  m.Focused = true;
  // Enter swaps the formatted "3.50" for the raw "3.5" and asks for the text to be selected.
  m.Enter();
  EXPECT_EQ(m.Text, "3.5");  // the raw text while focused
  EXPECT_TRUE(m.Select_All);
  m.Text = "7.25";
  m.Change();
  // The argument says whether a Cancel button is active; with none, the typed text is checked and
  // taken.
  EXPECT_EQ(m.Exit(false), TExit_Result::Left);
  m.Focused = false;
  EXPECT_EQ(m.Text, "7.25");
  EXPECT_EQ(m.Edit_Text, "7.25");
  EXPECT_DOUBLE_EQ(m.Number(), 7.25);
  // Program-written text (the window's counter) is replaced by Edit_Text on the next enter.
  m.Text = "3/10";
  m.Focused = true;
  m.Enter();
  EXPECT_EQ(m.Text, "7.25");
  // An empty edit with zdAlways shows "0" on enter.
  TOXT_Numeric_Edit_Model z;
  z.ZeroDisplay = zdAlways;
  z.Enter();
  EXPECT_EQ(z.Text, "0");
}

TEST(Numeric_Edit_Model, InvalidTextWarnsAndKeepsTheNumber) {
  TOXT_Numeric_Edit_Model m;
  std::vector<std::string> warnings;
  m.Show_Warning = [&](const std::string& t) { warnings.push_back(t); };
  m.Set_Number(4);
  m.Focused = true;
  m.Enter();
  // The trailing minus makes the text invalid, so Exit warns once, stays in the edit and keeps
  // both the text and the modified flag.
  m.Text = "4-";
  m.Change();
  EXPECT_EQ(m.Exit(false), TExit_Result::Refused);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Invalid entry. Please enter a number.");
  EXPECT_EQ(m.Edit_Text, "4-");
  EXPECT_TRUE(m.Modified);
  m.Focused = false;
  EXPECT_EQ(m.Number(), 4);  // a failed update is ignored
  // Validation while typing selects the text.
  m.ValidateWhen = vwChanged;
  m.Focused = true;
  m.Text = "-";
  EXPECT_TRUE(m.Change());
  // With a Cancel button active nothing is checked.
  EXPECT_EQ(m.Exit(true), TExit_Result::Cancelled);
  // The second warning came from the Change above under vwChanged; Exit(true) checked nothing.
  EXPECT_EQ(warnings.size(), 2u);
}

TEST(Numeric_Edit_Model, RequiredFieldAndEmptyText) {
  TOXT_Numeric_Edit_Model m;
  // With RequiredField, an empty text makes Exit throw EFieldNeeded carrying RequiredMessage
  // instead of warning.
  m.RequiredField = true;
  m.RequiredMessage = "A value is needed.";
  m.Set_Number(9);
  m.Focused = true;
  m.Text = "";
  try {
    m.Exit(false);
    FAIL() << "no EFieldNeeded";
  } catch (const EFieldNeeded& e) {
    EXPECT_EQ(e.Message(), "A value is needed.");
  }
  m.ValidateWhen = vwNever;  // no requirement then; an empty text is 0
  EXPECT_EQ(m.Exit(false), TExit_Result::Left);
  EXPECT_EQ(m.Number(), 0);
  EXPECT_EQ(m.Text, "");
}
