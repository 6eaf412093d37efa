#include "components/OXT_IB_Query_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

namespace {

std::vector<std::string> Names(const TMacro_List& list) {
  std::vector<std::string> out;
  for (const TMacro& m : list) out.push_back(m.Name);
  return out;
}

}  // namespace

TEST(IBQueryMacros, MacrosFoundInAPattern) {
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from T where %WHERE order by %ORDER", {"WHERE", "ORDER"}},
      {"select 100%% from T", {}},                 // doubled: the character itself
      {"select '%NOT' from T where %A", {"A"}},    // inside a literal: no macro
      {"select \"%NOT\" from T where %A", {"A"}},  // either quote character
      {"where %'Quoted Name' and %\"Other\"", {"Quoted Name", "Other"}},
      {"where %A,%B;%C)%D.x %E\r%F\n%G", {"A", "B", "C", "D", "E", "F", "G"}},  // every delimiter
      {"where %A and %a", {"A"}},                                               // one macro per name, any case
      {"ends with %", {}},
  };
  for (const auto& c : cases) {
    TMacro_List list;
    Create_Macros(list, c.pattern, '%');
    EXPECT_EQ(Names(list), c.names) << c.pattern;
    for (const TMacro& m : list) EXPECT_EQ(m.Value, "0=0");
  }
}

TEST(IBQueryMacros, ExpansionSplicesValues) {
  const struct {
    std::vector<std::string> pattern;
    std::vector<TMacro> macros;
    const char* expanded;
  } cases[] = {
      {{"select * from T", "order by %ORDER"}, {{"ORDER", "2"}}, "select * from T\norder by 2"},
      // A reference inside a literal hides the later ones.
      {{"where %W and '%W' and x=%W"}, {{"W", "a=1"}}, "where a=1 and '%W' and x=%W"},
      // A reference followed by more name characters hides the later ones.
      {{"where %WX and %W"}, {{"W", "1"}}, "where %WX and %W"},
      // A reference after an odd number of quotes stops the macro.
      {{"where 'it''s' = %W and \"x %W"}, {{"W", "1"}}, "where 'it''s' = 1 and \"x %W"},
      // The last macro first: a value naming an earlier macro is expanded by it.
      {{"%A %B"}, {{"A", "a"}, {"B", "%A"}}, "a a"},
      // A value holding its own reference is spliced once.
      {{"where %W"}, {{"W", "(%W)"}}, "where (%W)"},
      {{"a %% b"}, {}, "a %% b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand_Macro_Values(c.pattern, c.macros, '%'), c.expanded) << c.pattern[0];
}

TEST(IBQueryMacros, RecreateKeepsValuesOfMacrosStillNamed) {
  TMacro_List macros;
  Recreate_Macros(macros, "where %A order by %ORDER", '%');
  macros[0].Value = "x=1";
  macros[1].Value = "3";
  Recreate_Macros(macros, "where %B order by %order", '%');
  ASSERT_EQ(Names(macros), (std::vector<std::string>{"B", "order"}));
  EXPECT_EQ(macros[0].Value, "0=0");
  EXPECT_EQ(macros[1].Value, "3");
}

TEST(IBQueryMacros, AnotherMacroChar) {
  TMacro_List macros;
  Create_Macros(macros, "select '%' || x from T order by #ORDER", '#');
  ASSERT_EQ(Names(macros), (std::vector<std::string>{"ORDER"}));
  macros[0].Value = "1";
  EXPECT_EQ(Expand_Macro_Values({"order by #ORDER"}, macros, '#'), "order by 1");
}

TEST(IBQueryMacros, RecreatedMacrosKeepTheirValueAndKind) {
  TMacro_List macros = {{"A", "x = 1", false}, {"B", "user text", true}, {"GONE", "1", true}};
  Recreate_Macros(macros, "where %A and y = %B and %NEW", '%');
  ASSERT_EQ(macros.size(), 3u);
  EXPECT_EQ(macros[0].Value, "x = 1");
  EXPECT_FALSE(macros[0].Parameter);
  EXPECT_EQ(macros[1].Value, "user text");
  EXPECT_TRUE(macros[1].Parameter);
  EXPECT_EQ(macros[2].Name, "NEW");
  EXPECT_EQ(macros[2].Value, "0=0");
  EXPECT_FALSE(macros[2].Parameter);
}
