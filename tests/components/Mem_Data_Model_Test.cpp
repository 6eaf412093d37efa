/*
 * Tests an in-memory table built from three string fields. The tests cover sorting by named fields
 * and reading the sort settings back, stable case-insensitive or byte-order sorting that keeps the
 * current record, values cut to each field's size, exact-match Locate, errors raised as
 * EDatabaseError, and emptying. Fields are added before Open and records are appended after it.
 */
#include "components/OXT_Mem_Data_Model.h"

#include <gtest/gtest.h>

using namespace qrn;

namespace {

// Builds an open table whose rows give their values in field order (ID, NAME, VALUE); a row
// shorter than three leaves the rest empty.
TOXT_Mem_Data Table_Of(const std::vector<std::vector<std::string>>& rows) {
  TOXT_Mem_Data t;
  t.Add_Field("ID", 9, "", false);
  t.Add_Field("NAME", 40, "Name");
  t.Add_Field("VALUE", 8, "Value");
  t.Open();
  for (const auto& r : rows) t.Append_Record(r);
  return t;
}

std::vector<std::string> Column(const TMem_Table& t, const char* field) {
  std::vector<std::string> out;
  for (size_t r = 0; r < t.Record_Count(); ++r) out.push_back(t.Value(r, field));
  return out;
}

}  // namespace

TEST(MemData, SortFieldNamesReadTheLastSort) {
  TOXT_Mem_Data t = Table_Of({{"2", "b", "x"}, {"1", "a", "y"}});
  EXPECT_EQ(t.Sort_Field_Names(), "");
  EXPECT_FALSE(t.Sort_Descending());
  // The second argument turns on case-insensitive order and the third descending order; field
  // names are separated by semicolons.
  t.Sort_On_Fields("NAME;VALUE", true, true);
  EXPECT_EQ(t.Sort_Field_Names(), "NAME;VALUE");
  EXPECT_TRUE(t.Sort_Descending());
  t.Sort_On_Fields("value", false, false);  // the field's own name is recorded
  EXPECT_EQ(t.Sort_Field_Names(), "VALUE");
  EXPECT_FALSE(t.Sort_Descending());
}

TEST(MemData, SortOrdersIgnoringCaseStablyAndKeepsTheCurrentRecord) {
  TOXT_Mem_Data t = Table_Of({{"1", "beta", "1"}, {"2", "Alpha", "2"}, {"3", "alpha", "3"}, {"4", "BETA", "4"}});
  t.Set_Rec_No(3);  // "BETA"
  t.Sort_On_Fields("NAME", true, false);
  // Ignoring case the keys are Alpha, alpha, beta, BETA, so IDs 2 and 3 come first in the order
  // they were added, then 1 and 4.
  EXPECT_EQ(Column(t, "ID"), (std::vector<std::string>{"2", "3", "1", "4"}));  // equal keys keep their order
  EXPECT_EQ(t.Value(size_t(t.Rec_No()), "ID"), "4");
  t.Sort_On_Fields("NAME", false, false);  // byte order: upper case first
  EXPECT_EQ(Column(t, "NAME"), (std::vector<std::string>{"Alpha", "BETA", "alpha", "beta"}));
  t.Sort_On_Fields("NAME;ID", true, true);
  // Descending on NAME then ID: the beta group comes first with ID 4 before 1, then alpha with 3
  // before 2.
  EXPECT_EQ(Column(t, "ID"), (std::vector<std::string>{"4", "1", "3", "2"}));
}

TEST(MemData, ValuesAreCutToTheFieldSize) {
  TOXT_Mem_Data t = Table_Of({{"0008,0060", std::string(50, 'n'), "123456789"}, {"short"}});
  EXPECT_EQ(t.Value(0, "NAME").size(), 40u);
  EXPECT_EQ(t.Value(0, "VALUE"), "12345678");
  EXPECT_EQ(t.Value(1, "VALUE"), "");  // missing values are empty
}

TEST(MemData, LocateFindsTheFirstExactMatch) {
  TOXT_Mem_Data t = Table_Of({{"1", "a", "x"}, {"2", "b", "x"}});
  EXPECT_TRUE(t.Locate("VALUE", "x"));
  EXPECT_EQ(t.Rec_No(), 0);
  // The match is case-sensitive, and a failed Locate leaves the current record where it was.
  EXPECT_FALSE(t.Locate("VALUE", "X"));
  EXPECT_EQ(t.Rec_No(), 0);
}

TEST(MemData, ErrorsAreRaisedNotIgnored) {
  TOXT_Mem_Data t = Table_Of({{"1", "a", "x"}});
  EXPECT_THROW(t.Sort_On_Fields("NOPE", true, false), EDatabaseError);
  EXPECT_EQ(t.Sort_Field_Names(), "");  // a failed sort leaves the last sort as it was
  EXPECT_THROW(t.Add_Field("LATE", 4), EDatabaseError);
  t.Close();
  // After Close the table has no records, and appending throws instead of adding one.
  EXPECT_THROW(t.Append_Record({"2"}), EDatabaseError);
  EXPECT_EQ(t.Record_Count(), 0u);
}

TEST(MemData, EmptyTableHasNoCurrentRecord) {
  TOXT_Mem_Data t = Table_Of({{"1"}, {"2"}});
  int changes = 0;
  t.OnData_Changed = [&] { ++changes; };
  t.Empty_Table();
  EXPECT_EQ(t.Rec_No(), -1);
  EXPECT_EQ(changes, 1);
  t.Sort_On_Fields("ID", true, false);  // sorting nothing is fine
  EXPECT_EQ(t.Sort_Field_Names(), "ID");
}
