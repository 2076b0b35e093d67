#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "screens/structure_screen.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"
#include "support/scripted_terminal.h"

namespace tabvert::screens {
namespace {

using dbf::HeaderCheck;
using dbf::ReadHeader;
using dbf::StructureOf;
using dbf::Table;

using testing::CellAt;
using testing::DbfBuilder;
using testing::MemoryInputFile;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// A field row as it should look: the number from column 1, the name from 10, the type word
// from 29, the length from 42 and, for numbers, the decimals from 50.
std::string FieldRow(const std::string& number, const std::string& name, const std::string& type,
                     const std::string& length, const std::string& decimals = "") {
  std::string row(80, ' ');
  // Each replace puts in a piece of the same length as the one it takes out, so the columns to its
  // right do not move. Empty decimals change nothing.
  row.replace(0, number.size(), number);
  row.replace(9, name.size(), name);
  row.replace(28, type.size(), type);
  row.replace(41, length.size(), length);
  row.replace(49, decimals.size(), decimals);
  // Trailing blanks go because the row is compared with the result of RowTrimmed.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class StructureScreenTest : public ::testing::Test {
 protected:
  // ASSERT ends this function but not the test that called it. After a rejected header pages_ can
  // be empty, so its size needs a check before it is indexed.
  void Show(const DbfBuilder& builder, const std::string& name = "C:\\DATA\\PEOPLE.DBF  ") {
    table_.file = std::make_unique<MemoryInputFile>(builder.Bytes());
    ASSERT_EQ(ReadHeader(table_), HeaderCheck::kAccepted);
    // The callback runs once per page, while the page is still on the screen, and kGoOn lets the
    // drawing continue. The grid is copied because rows 5 to 24 are blank again when ShowStructure
    // returns.
    ShowStructure(console_, StructureOf(table_), name, [this] {
      pages_.push_back(console_.screen.cells);
      return terminal::Flow::kGoOn;
    });
  }

  const terminal::CellGrid& Screen() const { return console_.screen.cells; }

  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  Table table_;
  std::vector<terminal::CellGrid> pages_;  // the screen at each page question
};

TEST_F(StructureScreenTest, DrawsTheHeadingThatStaysAfterThePages) {
  DbfBuilder builder;
  // The year 93 is shown as 1993. The count 1,234,567 takes nine characters but has eight places,
  // so it appears as % followed by its last seven characters, 234,567.
  builder.Date(93, 12, 24).CharacterFields(3).RecordCount(1234567);
  Show(builder);

  EXPECT_EQ(RowTrimmed(Screen(), 1), "Data Base Name   : C:\\DATA\\PEOPLE.DBF");
  EXPECT_EQ(RowTrimmed(Screen(), 2), "Last modification: Friday, Dec 24, 1993");
  EXPECT_EQ(RowTrimmed(Screen(), 3), "Total Fields:        3       Total records: %234,567");
  EXPECT_EQ(RowTrimmed(Screen(), 4), " Field#  Field Name         Type       Length  Dec Plcs");
  EXPECT_EQ(CellAt(Screen(), 1, 1).attribute, 14);
  EXPECT_EQ(CellAt(Screen(), 1, 20).attribute, 15);
  EXPECT_EQ(CellAt(Screen(), 2, 18).attribute, 14);
  EXPECT_EQ(CellAt(Screen(), 2, 20).attribute, 15);
  EXPECT_EQ(CellAt(Screen(), 3, 1).attribute, 14);
  EXPECT_EQ(CellAt(Screen(), 3, 44).attribute, 14);
  EXPECT_EQ(CellAt(Screen(), 4, 1).attribute, 112);
  EXPECT_EQ(CellAt(Screen(), 4, 56).attribute, 112);
  // The heading text ends in column 55 and its bar one blank later, in column 56. Column 57 keeps
  // the colour of the untouched screen.
  EXPECT_EQ(CellAt(Screen(), 4, 57).attribute, 7);
  // The page was cleared from row 5 after its question.
  ASSERT_EQ(pages_.size(), 1u);
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(RowTrimmed(Screen(), row), "") << row;
}

// 999,999 is the largest count that fits the eight places, with one blank before it.
TEST_F(StructureScreenTest, GroupsTheCountsByThousands) {
  DbfBuilder builder;
  builder.CharacterFields(1).RecordCount(999999);
  Show(builder);
  EXPECT_EQ(RowTrimmed(Screen(), 3), "Total Fields:        1       Total records:  999,999");
}

TEST_F(StructureScreenTest, ShowsEachFieldWithItsTypeWordAndDecimalsOnlyForNumbers) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 20)
      .Field("AMOUNT", 'N', 10, 2)
      .Field("BORN", 'D', 8)
      .Field("MEMBER", 'L', 1)
      .Field("NOTES", 'M', 10)
      .Field("CDEC", 'C', 5, 2)  // a decimal byte on a character field is not shown
      .Field("RATE", 'F', 12, 3)
      .Field("STAMP", 'T', 8, 4)
      .Field(std::string("ODD"), '\0', 0, 1)
      .Field("WIDE", 'C', 254);
  Show(builder);

  ASSERT_EQ(pages_.size(), 1u);
  const terminal::CellGrid& page = pages_[0];
  EXPECT_EQ(RowTrimmed(page, 5), FieldRow("    1", "NAME", "Character", " 20"));
  EXPECT_EQ(RowTrimmed(page, 6), FieldRow("    2", "AMOUNT", "Numeric", " 10", "  2"));
  EXPECT_EQ(RowTrimmed(page, 7), FieldRow("    3", "BORN", "Date", "  8"));
  EXPECT_EQ(RowTrimmed(page, 8), FieldRow("    4", "MEMBER", "Logical", "  1"));
  EXPECT_EQ(RowTrimmed(page, 9), FieldRow("    5", "NOTES", "Memo", " 10"));
  EXPECT_EQ(RowTrimmed(page, 10), FieldRow("    6", "CDEC", "Character", "  5"));
  EXPECT_EQ(RowTrimmed(page, 11), FieldRow("    7", "RATE", "Float", " 12", "  3"));
  // Letters without a word of their own never borrow the word of the row above.
  EXPECT_EQ(RowTrimmed(page, 12), FieldRow("    8", "STAMP", "Unknown (T)", "  8"));
  EXPECT_EQ(RowTrimmed(page, 13), FieldRow("    9", "ODD", "Unknown", "  0"));
  EXPECT_EQ(RowTrimmed(page, 14), FieldRow("   10", "WIDE", "Character", "254"));

  EXPECT_EQ(CellAt(page, 6, 5).attribute, 15);
  EXPECT_EQ(CellAt(page, 6, 10).attribute, 14);
  EXPECT_EQ(CellAt(page, 6, 29).attribute, 15);
  EXPECT_EQ(CellAt(page, 6, 44).attribute, 14);
  EXPECT_EQ(CellAt(page, 6, 52).attribute, 15);
  // Colour 7 in the last decimals column shows that nothing was written there for the character
  // field, not even blanks in colour 15.
  EXPECT_EQ(CellAt(page, 10, 52).attribute, 7);
}

// A long character field shows its whole length; one beyond the three places of the column
// runs on to the right, where a character field has no decimals.
TEST_F(StructureScreenTest, ShowsTheLengthOfALongCharacterField) {
  DbfBuilder builder;
  builder.Field("REMARKS", 'C', 300).Field("AMOUNT", 'N', 6, 1).Field("TEXT", 'C', 1200);
  Show(builder);
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(RowTrimmed(pages_[0], 5), FieldRow("    1", "REMARKS", "Character", "300"));
  EXPECT_EQ(RowTrimmed(pages_[0], 6), FieldRow("    2", "AMOUNT", "Numeric", "  6", "  1"));
  EXPECT_EQ(RowTrimmed(pages_[0], 7), FieldRow("    3", "TEXT", "Character", "1200"));
}

TEST_F(StructureScreenTest, TrimsBlanksAndNulsAroundTheNameOnly) {
  DbfBuilder builder;
  // The explicit lengths carry the NULs into the names, as a plain literal would end at the first
  // one. The NUL between AB and CD must survive the trimming.
  builder.Field(std::string("ABCD\0\0\0\0\0\0\0", 11), 'C', 4)
      .Field(std::string("  AB\0CD", 7), 'C', 4);
  Show(builder);
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(RowTrimmed(pages_[0], 5), FieldRow("    1", "ABCD", "Character", "  4"));
  EXPECT_EQ(RowTrimmed(pages_[0], 6),
            FieldRow("    2", std::string("AB\0CD", 5), "Character", "  4"));
}

// A page has 19 fields, on rows 5 to 23. Field 20 opens the second page: (20 - 1) / 19 = 1, on row
// 5 + 19 % 19 = 5. A table without fields asks no question and leaves pages_ empty.
TEST_F(StructureScreenTest, PutsNineteenFieldsOnAPageAndEndsEveryPageWithTheQuestion) {
  struct Case {
    int fields;
    std::size_t pages;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 1}, Case{19, 1}, Case{20, 2}, Case{38, 2}, Case{39, 3}}) {
    SCOPED_TRACE(c.fields);
    pages_.clear();
    DbfBuilder builder;
    builder.CharacterFields(c.fields);
    Show(builder);
    EXPECT_EQ(pages_.size(), c.pages);
    EXPECT_EQ(RowTrimmed(Screen(), 3).substr(0, 22),
              "Total Fields: " + std::string(8 - std::to_string(c.fields).size(), ' ') +
                  std::to_string(c.fields));
    // Field i is on row 5 + (i - 1) % 19 of page (i - 1) / 19.
    for (int i = 1; i <= c.fields; ++i) {
      const std::string number = std::to_string(i);
      EXPECT_EQ(
          RowTrimmed(pages_[static_cast<std::size_t>((i - 1) / 19)], 5 + (i - 1) % 19),
          FieldRow(std::string(5 - number.size(), ' ') + number, "F" + number, "Character", " 10"));
    }
    // The last page has nothing below its last field.
    if (c.pages > 0) {
      const int last_row = 5 + (c.fields - 1) % 19;
      for (int row = last_row + 1; row <= 24; ++row) {
        EXPECT_EQ(RowTrimmed(pages_.back(), row), "") << row;
      }
    }
  }
}

// The number of fields follows from the header length as length / 32 - 1, rounded down: 63 gives
// 0, 64 gives 1, and 96 gives 2 just as 97 does, so the last byte of a full header is not needed
// for the count.
TEST_F(StructureScreenTest, ShowsTheFieldsOfAHeaderLengthThatCountsNoneOrOne) {
  struct Case {
    std::int16_t header_length;
    std::size_t pages;
  };
  for (const Case& c :
       {Case{33, 0}, Case{63, 0}, Case{64, 1}, Case{65, 1}, Case{97, 1}, Case{96, 1}}) {
    SCOPED_TRACE(c.header_length);
    pages_.clear();
    DbfBuilder builder;
    builder.CharacterFields(2).HeaderLength(c.header_length);
    Show(builder);
    EXPECT_EQ(pages_.size(), c.pages);
    if (c.pages == 0) continue;
    EXPECT_EQ(RowTrimmed(pages_[0], 5).substr(0, 11), "    1    F1");
    EXPECT_EQ(RowTrimmed(pages_[0], 6).substr(0, 11).empty(), c.header_length < 96);
  }
}

}  // namespace
}  // namespace tabvert::screens
