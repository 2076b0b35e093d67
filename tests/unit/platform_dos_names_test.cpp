// DOS-style names: how a typed name splits into where it starts and its components, and which
// names are tables.
#include <gtest/gtest.h>

#include <string_view>

#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::platform {
namespace {

using Start = DosName::Start;

TEST(DosNameTest, SplitsIntoStartAndComponents) {
  struct Case {
    std::string_view name;
    // When false, "~" is an ordinary component: "~\A" then starts at kCurrent with "~" and "A",
    // where a known home would take the "~" as kHome.
    bool home_known;
    DosName expected;
  };
  // Either slash separates and empty components vanish, so "\\A//B\" leaves A and B under the
  // root. A drive needs a letter: "C:DB" starts at the root even without a slash, while "1:" stays
  // a component. Trailing blanks go but inner ones stay, and "." and ".." are kept unresolved.
  const Case cases[] = {
      {"", true, {Start::kCurrent, {}}},
      {"   ", true, {Start::kCurrent, {}}},
      {"A.DBF", true, {Start::kCurrent, {"A.DBF"}}},
      {"DIR\\A.DBF       ", true, {Start::kCurrent, {"DIR", "A.DBF"}}},
      {"MY DIR\\A B.DBF", true, {Start::kCurrent, {"MY DIR", "A B.DBF"}}},
      {"C:\\DB\\", true, {Start::kRoot, {"DB"}}},
      {"c:", true, {Start::kRoot, {}}},
      {"C:\\", true, {Start::kRoot, {}}},
      {"C:DB", true, {Start::kRoot, {"DB"}}},
      {"C:/DB/\\", true, {Start::kRoot, {"DB"}}},
      {"\\\\A//B\\", true, {Start::kRoot, {"A", "B"}}},
      {"/home/USER/OLD/DATA\\", true, {Start::kRoot, {"home", "USER", "OLD", "DATA"}}},
      {"..\\X\\.\\Y", true, {Start::kCurrent, {"..", "X", ".", "Y"}}},
      {"~", true, {Start::kHome, {}}},
      {"~\\OLD/DATA\\", true, {Start::kHome, {"OLD", "DATA"}}},
      {"~X\\", true, {Start::kCurrent, {"~X"}}},
      {"~\\A", false, {Start::kCurrent, {"~", "A"}}},
      {"1:\\A", true, {Start::kCurrent, {"1:", "A"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitDosName(c.name, c.home_known), c.expected) << c.name;
  }
}

TEST(DosNameTest, MatchesTableNamesInAnyCase) {
  EXPECT_TRUE(HasDbfExtension("a.dbf"));
  EXPECT_TRUE(HasDbfExtension("B.DBF"));
  EXPECT_TRUE(HasDbfExtension(".hidden.DbF"));
  // The extension has to end the name, and its dot is required: the two names after this one end
  // in "dbf" without it.
  EXPECT_FALSE(HasDbfExtension("a.dbf.bak"));
  EXPECT_FALSE(HasDbfExtension("adbf"));
  EXPECT_FALSE(HasDbfExtension("dbf"));
  EXPECT_TRUE(format::EqualIgnoringAsciiCase("People.DBF", "pEOPLE.dbf"));
  // The comparison trims nothing, so ten characters never equal eleven.
  EXPECT_FALSE(format::EqualIgnoringAsciiCase("people.dbf", "people.dbf "));
  EXPECT_FALSE(format::EqualIgnoringAsciiCase("\xC9.DBF", "\xE9.DBF"));  // only ASCII letters fold
}

// Only the last component has an extension: a dot in a folder's name is not one.
TEST(DosNameTest, WithoutExtensionCutsOnlyTheLastComponent) {
  struct Case {
    std::string_view name;
    std::string_view base;
  };
  const Case cases[] = {
      {"CUSTOMER.DBF", "CUSTOMER"},
      {"a.b.dbf", "a.b"},
      {".hidden.dbf", ".hidden"},
      {"OUT", "OUT"},
      {"dir.d/OUT", "dir.d/OUT"},
      {"data.d/TABLE", "data.d/TABLE"},
      {"data.d/TABLE.DBF", "data.d/TABLE"},
      {"C:\\OLD.V1\\PEOPLE", "C:\\OLD.V1\\PEOPLE"},
      {"OLD.V1\\PEOPLE.DBF", "OLD.V1\\PEOPLE"},
      {"a.d/b.c\\x.y.z", "a.d/b.c\\x.y"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutExtension(c.name), c.base) << c.name;
}

}  // namespace
}  // namespace tabvert::platform
