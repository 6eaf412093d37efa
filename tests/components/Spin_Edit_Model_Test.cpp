/*
 * Tests the spin edit model: how typed text reads as a value, clamping when focus leaves, how many
 * OnFinalChange calls each action gives, the unlimited range when min equals max, and the key
 * filter. The Spin fixture counts final changes and beeps, and reports loading through its flag.
 */
#include "components/OXT_Spin_Edit_Model.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/Beep_Unit.h"

using namespace qrn;

namespace {

struct Spin {
  TSpin_Edit_Model core;
  int finals = 0;
  int beeps = 0;
  bool loading = false;
  Spin(int32_t min, int32_t max) {
    core.OnFinalChange = [this] { ++finals; };
    core.Is_Loading = [this] { return loading; };
    core.Set_MinValue(min);
    core.Set_MaxValue(max);
    // The sink captures this, so the destructor swaps in an empty one before the Spin goes away.
    Set_Beep_Sink([this](unsigned type) {
      EXPECT_EQ(type, 0u);
      ++beeps;
    });
  }
  ~Spin() { Set_Beep_Sink({}); }
  void Type(const std::string& s) { core.Write_Text(s); }
};

}  // namespace

TEST(SpinEditModel, TheTextIsTheValue) {
  Spin s(5, 50);
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"17", 17},
               {"  -3", -3},
               {"+8", 8},
               {"$1A", 26},
               {"", 5},
               {"-", 5},
               {".", 5},
               {"1.5", 5},
               {"abc", 5},
               {"2147483648", 5},
               {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) {
    s.Type(c.text);
    EXPECT_EQ(s.core.Get_Value(), c.value) << '"' << c.text << '"';
  }
  // Reading never rewrites the text, and out-of-range text reads as typed until the control is left.
  s.Type("250");
  EXPECT_EQ(s.core.Get_Value(), 250);
  EXPECT_EQ(s.core.Text(), "250");
  EXPECT_EQ(s.finals, 0);
}

TEST(SpinEditModel, ClampingOnLeave) {
  Spin s(1, 100);
  s.core.Set_Value(5);
  s.finals = 0;
  s.core.Focus_Enter();
  EXPECT_EQ(s.core.Enter_Value, 5);
  s.Type("250");
  // Exit clamps 250 to 100 and fires once, because 100 differs from the entry value 5.
  s.core.Focus_Exit();
  EXPECT_EQ(s.core.Text(), "100");
  EXPECT_EQ(s.finals, 1);
  // Leaving without a change fires nothing; neither does a clamp back to the entry value.
  s.core.Focus_Enter();
  s.core.Focus_Exit();
  s.Type("900");
  // Enter_Value is still 100 from the second Focus_Enter, so clamping 900 back to 100 fires
  // nothing.
  s.core.Focus_Exit();
  EXPECT_EQ(s.finals, 1);
  EXPECT_EQ(s.core.Text(), "100");
}

TEST(SpinEditModel, FinalChangeCounts) {
  const struct {
    const char* what;
    std::function<void(Spin&)> act;
    int finals;
    int beeps;
    const char* text;
  } cases[] = {
      {"Set_Value", [](Spin& s) { s.core.Set_Value(7); }, 1, 0, "7"},
      {"Set_Value unchanged", [](Spin& s) { s.core.Set_Value(5); }, 1, 0, "5"},
      {"Set_Value clamped", [](Spin& s) { s.core.Set_Value(1000); }, 1, 0, "100"},
      {"Set_Value while loading",
       [](Spin& s) {
         s.loading = true;
         s.core.Set_Value(9);
       },
       0, 0, "9"},
      {"up click", [](Spin& s) { s.core.Up_Click(); }, 2, 0, "6"},
      {"down click", [](Spin& s) { s.core.Down_Click(); }, 2, 0, "4"},
      {"up click at the maximum",
       [](Spin& s) {
         s.core.Set_Value(100);
         s.finals = 0;
         s.core.Up_Click();
       },
       2, 0, "100"},
      {"up click read-only",
       [](Spin& s) {
         // A read-only click beeps once, leaves the text at 5, and still counts one final.
         s.core.ReadOnly = true;
         s.core.Up_Click();
       },
       1, 1, "5"},
      {"Enter", [](Spin& s) { s.core.Enter_Pressed(); }, 1, 0, "5"},
      {"Set_MinValue rewrites silently", [](Spin& s) { s.core.Set_MinValue(10); }, 0, 0, "10"},
      {"Set_MaxValue rewrites silently", [](Spin& s) { s.core.Set_MaxValue(3); }, 0, 0, "3"},
      {"typing", [](Spin& s) { s.Type("42"); }, 0, 0, "42"},
  };
  for (const auto& c : cases) {
    Spin s(1, 100);
    s.core.Set_Value(5);
    s.finals = 0;
    c.act(s);
    EXPECT_EQ(s.finals, c.finals) << c.what;
    EXPECT_EQ(s.beeps, c.beeps) << c.what;
    EXPECT_EQ(s.core.Text(), c.text) << c.what;
  }
}

TEST(SpinEditModel, UnlimitedRangeWhenMinEqualsMax) {
  Spin s(0, 0);
  // With min = max = 0 nothing clamps.
  s.core.Set_Value(500);
  EXPECT_EQ(s.core.Text(), "500");
  s.core.Set_Value(-70000);
  EXPECT_EQ(s.core.Get_Value(), -70000);
  // Steps saturate at the ends of the 32-bit range instead of wrapping.
  s.core.Set_Value(INT32_MAX);
  // Steps saturate: INT32_MAX + 10 stays INT32_MAX.
  s.core.Set_Increment(10);
  s.core.Up_Click();
  EXPECT_EQ(s.core.Get_Value(), INT32_MAX);
  s.core.Set_Value(INT32_MIN);
  s.core.Down_Click();
  EXPECT_EQ(s.core.Get_Value(), INT32_MIN);
}

TEST(SpinEditModel, KeyFilter) {
  Spin s(0, 0);
  const struct {
    char32_t ch;
    bool editable, not_editable;
  } cases[] = {{U'0', true, false},      {U'9', true, false},  {U'+', true, false},  {U'-', true, false},
               {U'.', true, false},      {U',', false, false}, {U'a', false, false}, {U' ', false, false},
               {8, true, false},         {13, false, false},   {3, true, true},      {22, true, true},
               {U'\u00e4', false, false}};
  for (const auto& c : cases) {
    s.core.EditorEnabled = true;
    EXPECT_EQ(s.core.Is_Valid_Char(c.ch), c.editable) << unsigned(c.ch);
    s.core.EditorEnabled = false;
    EXPECT_EQ(s.core.Is_Valid_Char(c.ch), c.not_editable) << unsigned(c.ch);
  }
  s.core.EditorEnabled = true;
  EXPECT_FALSE(s.core.Key_Press(U'x'));
  EXPECT_TRUE(s.core.Key_Press(U'4'));
  // The one beep comes from the rejected 'x'.
  EXPECT_EQ(s.beeps, 1);
  // The decimal separator setting decides which of '.' and ',' is accepted.
  s.core.Decimal_Separator = U',';
  EXPECT_TRUE(s.core.Is_Valid_Char(U','));
  EXPECT_FALSE(s.core.Is_Valid_Char(U'.'));
  EXPECT_TRUE(s.core.Can_Cut_Paste());
  s.core.ReadOnly = true;
  EXPECT_FALSE(s.core.Can_Cut_Paste());
}
