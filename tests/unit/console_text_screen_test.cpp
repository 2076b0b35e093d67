/*
 * Checks what the text screen functions leave in the grid, the cursor and the print state, and
 * which keys end a wait, with a scripted terminal in place of a real one. The screen tests pass
 * text, row, column and colour through console_.print, and some calls write back to it, so those
 * fields are checked as well as the cells. Rows and columns count from 1 on 25 rows of 80 cells.
 * The key tests build their own console, as each case needs its own script.
 */
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/keys.h"
#include "console/text_screen.h"
#include "support/scripted_terminal.h"

namespace tabvert::console {
namespace {

using testing::CellAt;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

class TextScreenTest : public ::testing::Test {
 protected:
  void Print(std::string text, int row, int column, int colour) {
    console_.print.text = std::move(text);
    console_.print.row = static_cast<std::int16_t>(row);
    console_.print.column = static_cast<std::int16_t>(column);
    console_.print.colour = static_cast<std::uint16_t>(colour);
    PrintAt(console_);
  }
  // Fills the screen, row 25 included, with 'x' in attribute 14.
  void Fill() { Print(std::string(2000, 'x'), 1, 1, 14); }
  // Only a space in attribute 7 counts as blank, so the cells written by Fill never do.
  int CountBlank() const {
    int blank = 0;
    for (const auto& cell : console_.screen.cells) blank += cell == terminal::Cell{' ', 7};
    return blank;
  }
  const terminal::CellGrid& Cells() const { return console_.screen.cells; }

  ScriptedTerminal terminal_;
  // Must stay below terminal_: members are built in declaration order, and this one takes the
  // terminal.
  Console console_{terminal_};
};

TEST_F(TextScreenTest, PrintAtRunsOnIntoTheNextRowAndNeverOutsideTheScreen) {
  // Columns 75 to 80 hold six characters, so the other four open row 2.
  Print("ABCDEFGHIJ", 1, 75, 15);
  EXPECT_EQ(RowTrimmed(Cells(), 1).substr(74), "ABCDEF");
  EXPECT_EQ(RowTrimmed(Cells(), 2), "GHIJ");
  EXPECT_EQ(CellAt(Cells(), 2, 4).attribute, 15);

  Print("XYZ", 1, -1, 14);  // starts two cells before the screen
  EXPECT_EQ(CellAt(Cells(), 1, 1).character, 'Z');
  Print("123", 25, 79, 14);  // runs off the end
  // Columns 79 and 80 take '1' and '2'; the '3' has no cell left and is dropped.
  EXPECT_EQ(CellAt(Cells(), 25, 80).character, '2');

  const auto before = Cells();
  Print("", 3, 3, 14);
  EXPECT_EQ(Cells(), before);
  // Control bytes are stored as characters.
  Print(std::string("\r\n\t\0", 4), 5, 1, 7);
  // The text was built with an explicit length of 4; without it the string would end at the NUL
  // and column 4 would keep its old cell.
  EXPECT_EQ(CellAt(Cells(), 5, 2).character, '\n');
  EXPECT_EQ(CellAt(Cells(), 5, 4).character, 0);
}

TEST_F(TextScreenTest, PrintCentredSetsTheColumnAndPrintsOnlyOnAPositiveRow) {
  struct Case {
    std::string text;
    int row;
    int colour;
    int column;
    int colour_after;
    bool printed;
  };
  // The column is 40 less half the length, rounded down: 57 characters give 40 - 28 = 12, and both
  // 2 and 3 give 39. Colours 0 and 1 turn into 7. Column and colour are set even when the row is
  // not positive and nothing is printed.
  const Case cases[] = {
      {" Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ", 24, 112, 12, 112, true},
      {"a", 3, 14, 40, 14, true},
      {"ab", 3, 0, 39, 7, true},
      {"abc", 3, 1, 39, 7, true},
      {"hidden", 0, 14, 37, 14, false},
      {"hidden", -4, 14, 37, 14, false},
      {std::string(80, 'w'), 2, 15, 0, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text left by the case before would make a hidden one look printed.
    console_.screen.cells.fill(terminal::Cell{});
    console_.print.text = c.text;
    console_.print.row = static_cast<std::int16_t>(c.row);
    console_.print.colour = static_cast<std::uint16_t>(c.colour);
    PrintCentred(console_);
    EXPECT_EQ(console_.print.column, c.column);
    EXPECT_EQ(console_.print.colour, c.colour_after);
    EXPECT_EQ(CountBlank() != 2000, c.printed);
    if (!c.printed) {
      EXPECT_EQ(console_.print.row, 0);
    }
  }
  // The 80-character text begins in the last cell of the row above.
  EXPECT_EQ(CellAt(Cells(), 1, 80).character, 'w');
  EXPECT_EQ(CellAt(Cells(), 2, 79).character, 'w');

  console_.print.text = "Q?";
  console_.print.row = 5;
  console_.print.colour = 112;
  PrintCentredOnRow23(console_);
  EXPECT_EQ(console_.print.row, 23);
  // Two characters start at column 39, which is offset 38 in the row's string.
  EXPECT_EQ(RowTrimmed(Cells(), 23).substr(38), "Q?");
}

TEST_F(TextScreenTest, ClearFromRowBlanksUpToTheFirstCellOfTheStatusLine) {
  struct Case {
    int row;
    int blanks;
  };
  // Blanks are 80 for each row from the given one to 24, plus one cell of row 25: row 4 gives 21 *
  // 80 + 1 = 1681.
  for (const Case c : {Case{1, 1921}, Case{4, 1681}, Case{24, 81}, Case{25, 1}}) {
    SCOPED_TRACE(c.row);
    Fill();
    // With both locks off the two five-cell indicators are blanks in attribute 7, which the count
    // below relies on.
    terminal_.locks = {terminal::LockState::kOff, terminal::LockState::kOff};
    console_.print.row = static_cast<std::int16_t>(c.row);
    ClearFromRow(console_);
    // The lock indicators are redrawn as blanks too: ten more cells.
    EXPECT_EQ(CountBlank(), c.blanks + 10);
    EXPECT_EQ(CellAt(Cells(), 25, 2).character, 'x');
    // Column 74 is the gap between the indicators, and column 80 lies past the second.
    EXPECT_EQ(CellAt(Cells(), 25, 74).character, 'x');
    EXPECT_EQ(CellAt(Cells(), 25, 80).character, 'x');
    EXPECT_EQ(console_.print.row, 0);
    EXPECT_EQ(console_.print.column, 1);
    EXPECT_EQ(console_.print.colour, 7);
  }
  Fill();
  ClearScreen(console_);
  EXPECT_EQ(CountBlank(), 1931);
  // With the row left at 0, a centred text that follows prints nothing.
  console_.print.text = "nothing";
  PrintCentred(console_);
  EXPECT_EQ(CountBlank(), 1931);
}

TEST_F(TextScreenTest, BlankRowKeepsTheRowAndReadScreenCharReadsBack) {
  Fill();
  console_.print.row = 24;
  BlankRow(console_);
  EXPECT_EQ(console_.print.row, 24);
  EXPECT_EQ(RowTrimmed(Cells(), 24), "");
  // The last argument picks what is read: 0 gives the character, and 1 or 5 the attribute.
  EXPECT_EQ(ReadScreenChar(console_, 24, 80, 0), 32);
  EXPECT_EQ(ReadScreenChar(console_, 24, 80, 1), 7);
  EXPECT_EQ(ReadScreenChar(console_, 23, 1, 0), 'x');
  EXPECT_EQ(ReadScreenChar(console_, 23, 1, 5), 14);
  BlankRow23(console_);
  EXPECT_EQ(console_.print.row, 23);
  EXPECT_EQ(RowTrimmed(Cells(), 23), "");

  // Attribute 0 over the whole screen really is written, row 25 included.
  Print(std::string(2000, ' '), 1, 1, 0);
  // PrintCentred would have turned this colour into 7.
  EXPECT_EQ(ReadScreenChar(console_, 25, 80, 1), 0);
}

TEST_F(TextScreenTest, CursorVisibilityKeepsItsShapeAndPosition) {
  SetCursorShape(console_, terminal::CursorShape::kLowerHalf);
  SetCursorPosition(console_, 23, 1);
  HideCursor(console_);
  EXPECT_FALSE(console_.screen.cursor.visible);
  ShowCursor(console_);
  EXPECT_EQ(console_.screen.cursor,
            (terminal::Cursor{23, 1, terminal::CursorShape::kLowerHalf, true}));
}

TEST_F(TextScreenTest, LockIndicatorsFollowTheHostAndShowUnknownAsOff) {
  struct Case {
    terminal::LockStates locks;
    std::string caps;
    int caps_attribute;
    std::string num;
    int num_attribute;
  };
  using terminal::LockState;
  const Case cases[] = {
      {{LockState::kOn, LockState::kOff}, " CAP ", 112, "     ", 7},
      {{LockState::kOff, LockState::kOn}, "     ", 7, " NUM ", 112},
      {{LockState::kUnknown, LockState::kUnknown}, "     ", 7, "     ", 7},
  };
  for (const Case& c : cases) {
    // The 'x' cells show that the blanks of an unlit indicator are really written and that columns
    // 74 and 80 are left alone.
    Fill();
    terminal_.locks = c.locks;
    ShowLockIndicators(console_);
    const std::string row = testing::RowText(Cells(), 25);
    EXPECT_EQ(row.substr(68, 5), c.caps);
    EXPECT_EQ(row.substr(74, 5), c.num);
    EXPECT_EQ(CellAt(Cells(), 25, 69).attribute, c.caps_attribute);
    EXPECT_EQ(CellAt(Cells(), 25, 75).attribute, c.num_attribute);
    EXPECT_EQ(row[73], 'x');
    EXPECT_EQ(row[79], 'x');
  }
}

TEST(WaitForKeyTest, AcceptsOnlyTheSixAnswersAndFoldsSmallLetters) {
  struct Case {
    std::string typed;
    std::int16_t result;
    // False when keys remain in the script: the wait for "YN" takes the 'Y' and leaves the 'N'.
    bool script_done;
  };
  const Case cases[] = {
      {"y", 'Y', true},
      {"q", 'Q', true},
      {"p", 'P', true},
      {"n", 'N', true},
      {"\r", 13, true},
      {"\x1b", 27, true},
      {" 1a\b{xY", 'Y', true},  // ignored keys first, {
                                // (123) folds to 91
      {"YN", 'Y', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedTerminal terminal;
    terminal.Type(c.typed);
    Console console(terminal);
    // Shown first, so that the check below proves the wait hides it.
    ShowCursor(console);
    EXPECT_EQ(WaitForKey(console).key, c.result);
    EXPECT_FALSE(console.screen.cursor.visible);
    EXPECT_EQ(terminal.ScriptDone(), c.script_done);
  }
}

TEST(WaitForKeyTest, IgnoresKeysWithoutACharacterAndRedrawsTheLocksOnEveryWakeUp) {
  ScriptedTerminal terminal;
  terminal.PressScan(kScanUp).PressScan(kScanF1).Idle().Idle().Type("\r");
  Console console(terminal);
  EXPECT_EQ(WaitForKey(console).key, 13);
  // One wait each for the two scan keys, the two idle wake-ups and Enter.
  EXPECT_EQ(terminal.waits.size(), 5u);
  // A lock switched on while the program waits shows at the next wake-up.
  terminal.locks.caps_lock = terminal::LockState::kOn;
  terminal.Idle().Type("N");
  EXPECT_EQ(WaitForKey(console).key, 'N');
  EXPECT_EQ(testing::RowText(terminal.waits.back().cells, 25).substr(68, 5), " CAP ");
}

}  // namespace
}  // namespace tabvert::console
