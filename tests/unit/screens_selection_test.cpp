// The names of table selection: the sort order of the list and the names derived from a choice.
#include <gtest/gtest.h>

#include "screens/selection.h"

namespace tabvert::screens {
namespace {

std::vector<std::string> SortedEntries(const std::vector<std::string>& names) {
  std::vector<std::string> entries;
  for (const ListedTable& table : MakeNameList(names)) entries.push_back(table.entry);
  return entries;
}

std::string Entry(std::string name) {
  name.resize(12, ' ');
  return name;
}

TEST(SelectNamesTest, SortsLettersFoldedAndOtherBytesByUnsignedCode) {
  struct Case {
    std::vector<std::string> names;  // in directory order
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {{"AB.DBF", "A1.DBF", "A.DBF", "A-B.DBF"}, {"A-B.DBF", "A.DBF", "A1.DBF", "AB.DBF"}},
      {{"ABC.DBF", "AB.DBF", "AB-C.DBF"}, {"AB-C.DBF", "AB.DBF", "ABC.DBF"}},
      // a-z compare as capitals, so "a" comes before "[" (91) and "_" (95), not after them.
      {{"_X.DBF", "[X.DBF", "b.dbf", "a.dbf", "Z.DBF"},
       {"a.dbf", "b.dbf", "Z.DBF", "[X.DBF", "_X.DBF"}},
      // Bytes above 127 count unsigned, after every ASCII letter; they are not folded.
      {{"\xE9T.DBF", "\xC9T.DBF", "ZZ.DBF"}, {"ZZ.DBF", "\xC9T.DBF", "\xE9T.DBF"}},
      // The padding blank (32) is below every name character.
      {{"AA.DBF", "A.DBF"}, {"A.DBF", "AA.DBF"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : c.sorted) expected.push_back(Entry(name));
    EXPECT_EQ(SortedEntries(c.names), expected) << c.names.front();
  }
  EXPECT_LT(CompareNames("AB", "ABC"), 0);
  EXPECT_GT(CompareNames("abc", "AB"), 0);
  EXPECT_EQ(CompareNames("people.dbf", "PEOPLE.DBF"), 0);
}

TEST(SelectNamesTest, ListEntriesAreCutToTwelveButKeepTheFullName) {
  const std::vector<ListedTable> list =
      MakeNameList({"customers_2019.dbf", "A.DBF", "customers_2018.dbf", "CUSTOMER.DBF"});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].entry, "A.DBF       ");
  EXPECT_EQ(list[1].entry, "CUSTOMER.DBF");
  // Entries that are equal once cut are ordered by their full names.
  EXPECT_EQ(list[2].entry, "customers_20");
  EXPECT_EQ(list[2].name, "customers_2018.dbf");
  EXPECT_EQ(list[3].entry, "customers_20");
  EXPECT_EQ(list[3].name, "customers_2019.dbf");

  // Names differing only in case keep directory order.
  const std::vector<ListedTable> same = MakeNameList({"b.dbf", "B.DBF", "a.dbf", "b.DBF"});
  ASSERT_EQ(same.size(), 4u);
  EXPECT_EQ(same[0].name, "a.dbf");
  EXPECT_EQ(same[1].name, "b.dbf");
  EXPECT_EQ(same[2].name, "B.DBF");
  EXPECT_EQ(same[3].name, "b.DBF");
}

}  // namespace
}  // namespace tabvert::screens
