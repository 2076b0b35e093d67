// The field mapping dialog, driven with keys through the real line editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/dbf_table.h"
#include "screens/map_fields.h"
#include "support/scripted_terminal.h"

namespace tabvert::screens {
namespace {

using contact::FieldMap;

using testing::CellAt;
using testing::RowText;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// Each test builds a table that carries only field descriptors, queues key presses, runs MapFields
// over it and compares the outcome, the field map and the drawn cells. The scripted terminal keeps
// a snapshot of cells and cursor for each key wait, so what was on display during a prompt is read
// from waits, while console_.screen shows what is left after the return. Keys have to be queued
// before MapFields is called, because the dialog reads them while it runs. Table, descriptors and
// map share one numbering from 1, with element 0 belonging to no field.
dbf::Table TableWithFields(const std::vector<std::string>& names) {
  dbf::Table table;
  table.FieldCount = static_cast<std::int16_t>(names.size());
  // One more than the number of fields: descriptors are filled from index 1, so "NAME" alone needs
  // a vector of two.
  table.FieldDescriptors.resize(names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto& name = table.FieldDescriptors[i + 1].name;
    // Bytes are copied by count, so a NUL inside a name is kept, and a name longer than the
    // descriptor's array is cut instead of running past it.
    std::copy_n(names[i].begin(), std::min(names[i].size(), name.size()), name.begin());
    table.FieldDescriptors[i + 1].type = 'C';
    table.FieldDescriptors[i + 1].length = 10;
  }
  return table;
}

class MapFieldsTest : public ::testing::Test {
 protected:
  MapOutcome Map(const std::vector<std::string>& names) {
    const dbf::Table table = TableWithFields(names);
    const MapOutcome outcome = MapFields(console_, table, map_);
    // Fails when the dialog ended with keys still queued, for instance if an entry was taken as
    // complete one key too early.
    EXPECT_TRUE(terminal_.ScriptDone());
    return outcome;
  }
  ScriptedTerminal& Keys() { return terminal_; }

  // Has to be declared before console_, which is built from it; members are initialised in the
  // order of declaration.
  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  // Three non-zero entries make stale values visible: after a table with one field the map must be
  // {0, 6}, neither longer nor with a 7 left in it.
  FieldMap map_{7, 7, 7};  // whatever an earlier table left
};

// The expected numbers also show how a half-numeric entry is read: "1." and "1E" give 1 from their
// leading digit, "E5" has none and gives 0, and 22 lies past 21, the last number listed, so it
// gives 0 as well.
TEST_F(MapFieldsTest, TypedEntriesBecomeTargetNumbersOrNought) {
  struct Case {
    const char* entry;  // what the two cells hold, for the failure message
    std::vector<terminal::KeyPair> keys;
    std::int16_t target;
  };
  const auto type = [](std::string_view text) {
    std::vector<terminal::KeyPair> keys;
    for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
    return keys;
  };
  // An extended key has character 0 and is told apart by its scan code, the reverse of the typed
  // characters above.
  const terminal::KeyPair right{0, console::kScanRight};
  // "05" ends the entry as its second digit fills the last cell, "5 " by Right on the last
  // cell; letters cannot be typed into the field; 1 and 18 are taken (storing then leaves the
  // record unchanged).
  const std::vector<Case> cases = {
      {"5", type("5\r"), 5},        {"05", type("05"), 5},  {"5 ", {{'5', 0}, right}, 5},
      {" 7", {right, {'7', 0}}, 7}, {"", type("\r"), 0},    {"0", type("0\r"), 0},
      {"22", type("22"), 0},        {"-1", type("-1"), 0},  {"E5", type("E5"), 0},
      {"1.", type("1."), 1},        {"1E", type("1E"), 1},  {"21", type("21"), 21},
      {"1", type("1\r"), 1},        {"18", type("18"), 18}, {"ab5", type("ab5\r"), 5},
  };

  // Terminal, console and map are new for each entry, so neither cells nor targets of one case can
  // make the next one pass.
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    for (const terminal::KeyPair& key : c.keys) terminal.Press(key);
    console::Console console(terminal);
    FieldMap map;
    EXPECT_EQ(MapFields(console, TableWithFields({"NAME"}), map), MapOutcome::kMapped) << c.entry;
    EXPECT_EQ(map, (FieldMap{0, c.target})) << c.entry;
    EXPECT_TRUE(terminal.ScriptDone()) << c.entry;
  }
}

TEST_F(MapFieldsTest, ListsTheOfferedFieldsInTwoColumns) {
  Keys().Type("\r");
  Map({"NAME"});
  // The first snapshot is needed here because the list is cleared again before MapFields returns.
  const auto& cells = terminal_.waits.at(0).cells;
  EXPECT_EQ(RowTrimmed(cells, 4), "KRV Field Names:");
  EXPECT_EQ(CellAt(cells, 4, 1).attribute, 112);
  EXPECT_EQ(CellAt(cells, 4, 16).attribute, 112);
  EXPECT_EQ(CellAt(cells, 4, 17).attribute, 7);

  const std::vector<std::string> left = {" 2 - Category",
                                         " 3 - ID Number",
                                         " 4 - Company Name",
                                         " 5 - First Name",
                                         " 6 - Last Name",
                                         " 7 - Title",
                                         " 8 - Street1",
                                         " 9 - Street2",
                                         "10 - City",
                                         "11 - State",
                                         "12 - Zip Code",
                                         "13 - Phone1 (\?\?\?-\?\?\?-\?\?\?\?)",
                                         "14 - Phone2 (\?\?\?-\?\?\?-\?\?\?\?)",
                                         "15 - Fax No. (\?\?\?-\?\?\?-\?\?\?\?)",
                                         "16 - User1 (1 - 9999)",
                                         "17 - User2 (1 - 9999)"};
  const std::vector<std::string> right = {"19 - LinkID", "20 - User3 (1 - 9999)",
                                          "21 - User4 (1 - 999999999)"};
  for (int row = 5; row <= 20; ++row) {
    const std::size_t i = static_cast<std::size_t>(row - 5);
    std::string expected = "    " + left[i];
    if (i < right.size()) {
      // Padding to 29 characters makes the right-hand text start in column 30. The left entries of
      // rows 5 to 7 are shorter than that, so the resize cuts nothing.
      expected.resize(29, ' ');
      expected += right[i];
    }
    EXPECT_EQ(RowTrimmed(cells, row), expected) << row;
    for (int column = 5; column < 5 + static_cast<int>(left[i].size()); ++column) {
      EXPECT_EQ(CellAt(cells, row, column).attribute, 15) << row << "," << column;
    }
  }
  // Field 21's text has 26 characters and starts in column 30, so it ends in column 55.
  EXPECT_EQ(CellAt(cells, 7, 30 + 25).attribute, 15);  // the last character of field 21's line
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(RowTrimmed(cells, row), "") << row;
}

TEST_F(MapFieldsTest, AnElevenCharacterNamePutsTheEntryInColumnsFiftyTwoAndFiftyThree) {
  Keys().Type("4\r").Type("12");
  ASSERT_EQ(Map({"COMPANYNAME", "Z"}), MapOutcome::kMapped);
  EXPECT_EQ(map_, (FieldMap{0, 4, 12}));
  // "4" and Enter are the first two waits; "1" and "2" are the other two, as the second digit ends
  // the entry without Enter. The prompt for "Z" is therefore first seen in waits[2].
  ASSERT_EQ(terminal_.waits.size(), 4u);  // one wait per key

  const auto& first = terminal_.waits[0];
  const std::string prompt = "Enter NUMBER (of Field Name) for COMPANYNAME:";
  // Starting in column 5, 45 characters end in column 49. Two blanks follow and the two entry
  // cells are 52 and 53. For "Z" the prompt has 35 characters, ends in column 39 and puts the
  // cells at 42 and 43.
  ASSERT_EQ(prompt.size(), 45u);
  EXPECT_EQ(RowText(first.cells, 24), "    " + prompt + std::string(31, ' '));
  EXPECT_EQ(CellAt(first.cells, 24, 5).attribute, 14);
  EXPECT_EQ(CellAt(first.cells, 24, 49).attribute, 14);
  EXPECT_EQ(CellAt(first.cells, 24, 51).attribute, 7);
  EXPECT_EQ(CellAt(first.cells, 24, 52).attribute, 112);
  EXPECT_EQ(CellAt(first.cells, 24, 53).attribute, 112);
  EXPECT_EQ(CellAt(first.cells, 24, 54).attribute, 7);
  EXPECT_EQ(first.cursor.row, 24);
  EXPECT_EQ(first.cursor.column, 52);

  // The shorter prompt of the next field leaves nothing of the longer one behind.
  const auto& second = terminal_.waits[2];
  EXPECT_EQ(RowTrimmed(second.cells, 24), "    Enter NUMBER (of Field Name) for Z:");
  EXPECT_EQ(CellAt(second.cells, 24, 42).attribute, 112);
  EXPECT_EQ(CellAt(second.cells, 24, 43).attribute, 112);
  EXPECT_EQ(second.cursor.column, 42);

  // After the last field everything from row 4 down is gone.
  for (int row = 4; row <= 24; ++row) EXPECT_EQ(RowTrimmed(console_.screen.cells, row), "") << row;
}

TEST_F(MapFieldsTest, NamesAreTrimmedOfBlanksAndNuls) {
  Keys().Type("\r");
  // The explicit length of 4 takes the NUL into the string; without it the constructor would stop
  // after " AB".
  Map({std::string(" AB\0", 4)});
  EXPECT_EQ(RowTrimmed(terminal_.waits.at(0).cells, 24),
            "    Enter NUMBER (of Field Name) for AB:");
}

TEST_F(MapFieldsTest, EscOnTheFirstPromptQuitsAndLeavesWorking) {
  Keys().Type("5\x1b");
  EXPECT_EQ(Map({"A", "B", "C"}), MapOutcome::kQuit);
  EXPECT_EQ(terminal_.waits.size(), 2u);  // no second prompt
  // The map already has its full size, element 0 and three fields, when Esc is pressed on the
  // first prompt. The fields never asked about hold 0 and not the 7 from before.
  EXPECT_EQ(map_.size(), 4u);
  EXPECT_EQ(map_[2], 0);
  EXPECT_EQ(map_[3], 0);
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 24), "    Working...");
  EXPECT_EQ(CellAt(console_.screen.cells, 24, 5).attribute, 7);
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 4), "KRV Field Names:");  // not cleared
}

TEST_F(MapFieldsTest, OneFieldGetsOnePromptAndTheSameNumberMayGoToSeveralFields) {
  Keys().Type("6\r");
  EXPECT_EQ(Map({"LAST"}), MapOutcome::kMapped);
  EXPECT_EQ(map_, (FieldMap{0, 6}));
  EXPECT_EQ(terminal_.waits.size(), 2u);

  // Snapshots pile up over calls on the same terminal, so they are dropped before the second run.
  terminal_.waits.clear();
  Keys().Type("4\r").Type("4\r");
  EXPECT_EQ(Map({"A", "B"}), MapOutcome::kMapped);
  EXPECT_EQ(map_, (FieldMap{0, 4, 4}));
}

TEST_F(MapFieldsTest, NoFieldsAskNothingAndClearTheList) {
  EXPECT_EQ(Map({}), MapOutcome::kMapped);
  // Only element 0 remains: the map shrinks to the table even when there is nothing to ask.
  EXPECT_EQ(map_, FieldMap{0});
  EXPECT_TRUE(terminal_.waits.empty());
  for (int row = 4; row <= 24; ++row) EXPECT_EQ(RowTrimmed(console_.screen.cells, row), "") << row;
}

}  // namespace
}  // namespace tabvert::screens
