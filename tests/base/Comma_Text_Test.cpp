/*
 * Join quotes any item that is empty or holds a blank, comma or quote, and doubles the inner
 * quotes. Split accepts commas or blanks between items, trims blanks around them and ends an
 * unterminated quote at the end of the text.
 */
#include "base/Comma_Text_Unit.h"

#include <gtest/gtest.h>

using namespace qrn;
using List = std::vector<std::string>;

TEST(CommaText, Join) {
  EXPECT_EQ(Join_Comma_Text({}), "");
  EXPECT_EQ(Join_Comma_Text({""}), "\"\"");
  EXPECT_EQ(Join_Comma_Text({"a", "b"}), "a,b");
  EXPECT_EQ(Join_Comma_Text({"/data/my scan/1.dcm", "x"}), "\"/data/my scan/1.dcm\",x");
  EXPECT_EQ(Join_Comma_Text({"a,b"}), "\"a,b\"");
  EXPECT_EQ(Join_Comma_Text({"say \"hi\""}), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(Join_Comma_Text({"a", "", "b"}), "a,,b");
}

TEST(CommaText, Split) {
  struct Case {
    const char* in;
    List out;
  };
  const Case cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"  a ,  b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unterminated", {"unterminated"}},
      {"\"\"", {""}},
      {"\"a\"b", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split_Comma_Text(c.in), c.out) << c.in;
}

TEST(CommaText, RoundTrip) {
  const List lists[] = {
      {"/tmp/a.dcm"},
      {"/tmp/with blank/a.dcm", "/tmp/quote\"d.dcm", "/tmp/comma,name.dcm"},
      {"x", "", "y"},
      {""},
  };
  // Each list must come back unchanged, even a single empty item: it joins to a pair of quotes,
  // because empty text splits to no items at all.
  for (const List& l : lists) EXPECT_EQ(Split_Comma_Text(Join_Comma_Text(l)), l);
}
