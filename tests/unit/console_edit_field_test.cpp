// The line editor driven by scripted keys: what each key does to the field's cells, how the edit
// ends, the cursor while editing and after, and the resume modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/edit_field.h"
#include "console/keys.h"
#include "support/scripted_terminal.h"

namespace tabvert::console {
namespace {

using terminal::CursorShape;
using terminal::KeyPair;
using testing::CellAt;
using testing::ScriptedTerminal;

// A script of keys: characters by themselves, keys without one by their scan code.
struct Keys {
  // The cast keeps characters above 127, such as 0xE4, positive. Returning the object itself lets
  // calls be chained into one script.
  Keys& Type(std::string_view text) {
    for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
    return *this;
  }
  // Character 0 marks a key without a character. Scan(0) gives a pair of zeros, which the table
  // below uses for Ctrl+Break.
  Keys& Scan(std::uint8_t scan_code) {
    keys.push_back({0, scan_code});
    return *this;
  }
  std::vector<KeyPair> keys;
};

// Starts a script on a temporary; the result is a copy, made before the temporary goes away.
Keys Type(std::string_view text) {
  return Keys{}.Type(text);
}
Keys Scan(std::uint8_t scan_code) {
  return Keys{}.Scan(scan_code);
}

constexpr std::int16_t kRow = 6;
// Columns count from 1. The widest field placed here has 28 cells and so ends in column 75, clear
// of the row's end at 80.
constexpr std::int16_t kColumn = 48;

class EditFieldTest : public ::testing::Test {
 protected:
  EditFieldArguments Field(std::string text, bool numbers_only = false, bool capitals = false) {
    EditFieldArguments field;
    field.text = std::move(text);
    field.numbers_only = numbers_only;
    field.capitals = capitals;
    // Differs from the editing colour, so that a cell's attribute tells whether it was drawn
    // during the edit or after it.
    field.done_colour = 15;
    field.editing_colour = 112;
    field.row = kRow;
    field.column = kColumn;
    return field;
  }
  // Queues the whole script before the edit starts, and the edit must end on exactly the last key.
  // Ending sooner leaves keys over, which ScriptDone reports; going on longer means waiting on an
  // empty script, which throws. The field carries the arguments in and the results out.
  void Run(EditFieldArguments& field, const Keys& keys) {
    for (const KeyPair& key : keys.keys) terminal_.Press(key);
    EXPECT_EQ(EditField(console_, field), terminal::Flow::kGoOn);
    EXPECT_TRUE(terminal_.ScriptDone()) << "the edit ended before the script did";
  }
  // The cursor's place within the field, counted from 1.
  int CursorCell() const { return console_.screen.cursor.column - kColumn + 1; }
  const terminal::CellGrid& Cells() const { return console_.screen.cells; }

  // Declared before console_, which is built from it: members are constructed in the order of
  // their declaration.
  ScriptedTerminal terminal_;
  Console console_{terminal_};
};

TEST_F(EditFieldTest, KeysEditTheFieldAndEndIt) {
  struct Case {
    const char* name;
    std::string text;
    bool numbers_only;
    bool capitals;
    Keys keys;
    std::string expected_text;
    // The place of the last cell that is not blank: "A C " has length 3, blank inside included,
    // and a blank field has 0.
    int length;
    // The character of the key that ended the edit, or minus the scan code for a key without one.
    int exit_key;
    int cursor_cell;
  };
  // A character typed into the last cell ends the edit, with the cursor still on that cell: "12"
  // in two cells exits with '2'. End goes one past the text but not past the field: cell 3 for "AB
  // ", 4 for "ABCD". Inserting X at cell 2 of "ABCD" pushes D out and gives "AXBC". Backspace at
  // cell 3 takes B away and moves to cell 2, while on the first cell it ends the edit. The
  // numbers-only row has seven cells for six accepted characters, so that Enter and not the last
  // 'e' ends it.
  const Case cases[] = {
      {"numbers end on the last cell", "  ", 1, 0, Type("12"), "12", 2, '2', 2},
      {"number then Enter", "  ", 1, 0, Type("5\r"), "5 ", 1, 13, 2},
      {"Enter on a blank field", "  ", 1, 0, Type("\r"), "  ", 0, 13, 1},
      {"Esc keeps what was typed", "    ", 0, 0, Type("ab\x1B"), "ab  ", 2, 27, 3},
      {"Backspace on the first cell", "ABCD", 0, 0, Type("\b"), "ABCD", 4, 8, 1},
      {"overwrite", "ABCD", 0, 0, Scan(kScanRight).Type("X\r"), "AXCD", 4, 13, 3},
      {"insert loses the last cell", "ABCD", 0, 0, Scan(kScanRight).Scan(kScanInsert).Type("X\r"),
       "AXBC", 4, 13, 3},
      {"insert on the last cell ends", "ABCD", 0, 0, Scan(kScanEnd).Scan(kScanInsert).Type("X"),
       "ABCX", 4, 'X', 4},
      {"Delete", "ABCD", 0, 0, Scan(kScanRight).Scan(kScanDelete).Type("\r"), "ACD ", 3, 13, 2},
      {"Delete on the last cell", "ABCD", 0, 0, Scan(kScanEnd).Scan(kScanDelete).Type("\r"), "ABC ",
       3, 13, 4},
      {"Backspace", "ABCD", 0, 0, Scan(kScanRight).Scan(kScanRight).Type("\b\r"), "ACD ", 3, 13, 2},
      {"End after the text", "AB  ", 0, 0, Scan(kScanEnd).Type("\r"), "AB  ", 2, 13, 3},
      {"End on a full field", "ABCD", 0, 0, Scan(kScanEnd).Type("\r"), "ABCD", 4, 13, 4},
      {"End on a blank field", "    ", 0, 0, Scan(kScanRight).Scan(kScanEnd).Type("\r"), "    ", 0,
       13, 1},
      {"End past a blank inside", "A C ", 0, 0, Scan(kScanEnd).Type("\r"), "A C ", 3, 13, 4},
      {"Home", "ABCD", 0, 0, Scan(kScanEnd).Scan(kScanHome).Type("x\r"), "xBCD", 4, 13, 2},
      {"Left and Right move", "ABCD", 0, 0,
       Scan(kScanRight).Scan(kScanRight).Scan(kScanLeft).Type("x\r"), "AxCD", 4, 13, 3},
      {"Alt+C clears", "ABCD", 0, 0, Scan(kScanEnd).Scan(kScanAltC).Type("\r"), "    ", 0, 13, 1},
      {"Alt+R restores, cursor stays", "ABCD", 0, 0, Type("xy").Scan(kScanAltR).Type("\r"), "ABCD",
       4, 13, 3},
      {"Alt+R after Alt+C", "AB  ", 0, 1, Scan(kScanAltC).Scan(kScanAltR).Type("\r"), "AB  ", 2, 13,
       1},
      {"capitals convert the initial text", "c:\\db  ", 0, 1, Type("\r"), "C:\\DB  ", 5, 13, 1},
      {"capitals convert typed letters only", "    ", 0, 1, Type("a\xE4z\r"), "A\xE4Z ", 3, 13, 4},
      {"capitals convert a restored text", "ab", 0, 1, Type("x").Scan(kScanAltR).Type("\r"), "AB",
       2, 13, 2},
      {"no capitals", "ab  ", 0, 0, Type("x\r"), "xb  ", 2, 13, 2},
      {"numbers only refuse others", "       ", 1, 0, Type("Aa 1-+.Ee\r"), "1-+.Ee ", 6, 13, 7},
      {"numbers only with capitals", "  ", 1, 1, Type("e\r"), "E ", 1, 13, 2},
      {"Left on the first cell", "ABCD", 0, 0, Scan(kScanLeft), "ABCD", 4, -75, 1},
      {"Right on the last cell", "ABCD", 0, 0, Scan(kScanEnd).Scan(kScanRight), "ABCD", 4, -77, 4},
      {"Ctrl+A ends", "ABCD", 0, 0, Type("\x01"), "ABCD", 4, 1, 1},
      {"Tab ends", "ABCD", 0, 0, Type("\t"), "ABCD", 4, 9, 1},
      {"Ctrl+Break ends with 0", "ABCD", 0, 0, Scan(0), "ABCD", 4, 0, 1},
      {"one cell: a character ends", " ", 0, 0, Type("q"), "q", 1, 'q', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one console. Insert mode from one row does not reach the next, because the
    // editor gives back the cursor shape it found, and each Field starts a new edit.
    EditFieldArguments field = Field(c.text, c.numbers_only, c.capitals);
    Run(field, c.keys);
    EXPECT_EQ(field.text, c.expected_text);
    EXPECT_EQ(field.length, c.length);
    EXPECT_EQ(field.exit_key, c.exit_key);
    EXPECT_EQ(CursorCell(), c.cursor_cell);
    EXPECT_EQ(console_.screen.cursor.row, kRow);
    // The text comes back from the cells, which keep it in the done colour.
    for (std::size_t i = 0; i < c.expected_text.size(); ++i) {
      const terminal::Cell cell = CellAt(Cells(), kRow, kColumn + static_cast<int>(i));
      // Compared as unsigned, since a plain char may be negative for 0xE4.
      EXPECT_EQ(cell.character, static_cast<std::uint8_t>(c.expected_text[i]));
      EXPECT_EQ(cell.attribute, 15);
    }
  }
}

TEST_F(EditFieldTest, KeysWithoutACharacterEndWithMinusTheirScanCode) {
  // 134 does not fit a signed byte: passed through one it would turn into -122, and the exit key
  // into 122 instead of -134.
  for (const int scan : {72, 80, 73, 81, 59, 68, 15, 134}) {
    SCOPED_TRACE(scan);
    EditFieldArguments field = Field("12");
    // Right moves to cell 2 first, so the check on the cursor shows that the ending key left it
    // where it was.
    Run(field, Scan(kScanRight).Scan(static_cast<std::uint8_t>(scan)));
    EXPECT_EQ(field.exit_key, -scan);
    EXPECT_EQ(field.text, "12");
    EXPECT_EQ(CursorCell(), 2);
  }
}

TEST_F(EditFieldTest, TheLastOfTwentyEightCellsEndsThePathPrompt) {
  EditFieldArguments field = Field(std::string(28, ' '), 0, 1);
  const std::string typed = "c:\\a\\bcdefghijklmnopqrstuvwx";
  // The script must fill the field exactly: one character less and the edit would wait for more,
  // one more and a key would be left over.
  ASSERT_EQ(typed.size(), 28u);
  Run(field, Type(typed));
  // The exit key is the converted character, although a small 'x' was typed.
  EXPECT_EQ(field.exit_key, 'X');
  EXPECT_EQ(field.text, "C:\\A\\BCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(field.length, 28);
  EXPECT_EQ(console_.screen.cursor.column, kColumn + 27);
}

TEST_F(EditFieldTest, TheCellsAreTheTextWhileEditing) {
  // Dots in another colour set the surroundings apart from the blanks that the editor writes
  // itself.
  console_.screen.cells.fill({'.', 7});
  EditFieldArguments field = Field("ab  ", false, true);
  field.editing_colour = 112;
  Run(field, Type("x").Scan(kScanAltC).Type("\r"));

  // The terminal records the screen at each wait for a key, so waits[i] shows it before key i is
  // handled. Three keys make three waits.
  ASSERT_EQ(terminal_.waits.size(), 3u);
  const auto& first = terminal_.waits[0].cells;
  // The initial text is already in capitals and in the editing colour before the first key.
  EXPECT_EQ(CellAt(first, kRow, kColumn), (terminal::Cell{'A', 112}));
  EXPECT_EQ(CellAt(first, kRow, kColumn + 3), (terminal::Cell{' ', 112}));
  // Nothing outside the field is touched.
  EXPECT_EQ(CellAt(first, kRow, kColumn - 1), (terminal::Cell{'.', 7}));
  EXPECT_EQ(CellAt(first, kRow, kColumn + 4), (terminal::Cell{'.', 7}));
  EXPECT_EQ(CellAt(terminal_.waits[1].cells, kRow, kColumn), (terminal::Cell{'X', 112}));
  // This cell held 'B' until Alt+C, so the blank here comes from clearing and not from typing.
  EXPECT_EQ(CellAt(terminal_.waits[2].cells, kRow, kColumn + 1), (terminal::Cell{' ', 112}));

  EXPECT_EQ(CellAt(Cells(), kRow, kColumn), (terminal::Cell{' ', 15}));
  EXPECT_EQ(CellAt(Cells(), kRow, kColumn + 4), (terminal::Cell{'.', 7}));
}

TEST_F(EditFieldTest, TheCursorIsVisibleOnTheCurrentCellInTheModesShape) {
  console_.screen.cursor.visible = false;
  EditFieldArguments field = Field("ABCD");
  // The second Insert switches back to overwriting.
  Run(field, Scan(kScanRight).Scan(kScanInsert).Scan(kScanInsert).Type("\r"));

  ASSERT_EQ(terminal_.waits.size(), 4u);
  // One shape for each wait: before Right, before the first Insert, before the second, and before
  // Enter. Only the third falls within insert mode.
  const CursorShape shapes[] = {CursorShape::kUnderline, CursorShape::kUnderline,
                                CursorShape::kLowerHalf, CursorShape::kUnderline};
  for (std::size_t i = 0; i < 4; ++i) {
    const terminal::Cursor& cursor = terminal_.waits[i].cursor;
    EXPECT_TRUE(cursor.visible) << i;
    EXPECT_EQ(cursor.shape, shapes[i]) << i;
    EXPECT_EQ(cursor.row, kRow);
    // Right moves to the second cell after the first wait; Insert does not move the cursor, so the
    // other waits find it there.
    EXPECT_EQ(cursor.column, kColumn + (i == 0 ? 0 : 1)) << i;
  }
  // The shape found is given back; the cursor stays where editing ended, and visible.
  EXPECT_EQ(console_.screen.cursor.shape, CursorShape::kDefault);
  EXPECT_TRUE(console_.screen.cursor.visible);
  EXPECT_EQ(CursorCell(), 2);
}

TEST_F(EditFieldTest, AVisibleLowerHalfCursorStartsInInsertMode) {
  console_.screen.cursor.shape = CursorShape::kLowerHalf;
  EditFieldArguments field = Field("ABCD");
  Run(field, Scan(kScanRight).Type("X\r"));
  // Overwriting would have given "AXCD", so the shape found at the start did choose the mode, with
  // no Insert key pressed.
  EXPECT_EQ(field.text, "AXBC");
  EXPECT_EQ(terminal_.waits[0].cursor.shape, CursorShape::kLowerHalf);
  EXPECT_EQ(console_.screen.cursor.shape, CursorShape::kLowerHalf);

  // Hidden, the same shape means overwrite; the editor shows the cursor all the same.
  console_.screen.cursor.visible = false;
  // The waits of the first run would otherwise still be in front, and waits[0] would show the
  // wrong edit.
  terminal_.waits.clear();
  field = Field("ABCD");
  Run(field, Scan(kScanRight).Type("X\r"));
  EXPECT_EQ(field.text, "AXCD");
  EXPECT_EQ(terminal_.waits[0].cursor.shape, CursorShape::kUnderline);
  EXPECT_TRUE(terminal_.waits[0].cursor.visible);
  // The shape found is given back although this edit was made with an underline.
  EXPECT_EQ(console_.screen.cursor.shape, CursorShape::kLowerHalf);
}

TEST_F(EditFieldTest, AnEmptyTextChangesNothing) {
  // A hidden cursor in an unusual shape, so that a reset to the defaults or a call that shows it
  // would be noticed.
  console_.screen.cursor = {3, 4, CursorShape::kLowerHalf, false};
  const auto screen_before = console_.screen.cells;
  EditFieldArguments field = Field("");
  // A value that an empty text could not produce, so that writing the length would show.
  field.length = 7;
  EXPECT_EQ(EditField(console_, field),
            terminal::Flow::kGoOn);  // the script is empty: a wait would throw
  EXPECT_EQ(field.exit_key, 0);
  EXPECT_EQ(field.length, 7);
  EXPECT_EQ(field.text, "");
  EXPECT_EQ(console_.screen.cells, screen_before);
  EXPECT_EQ(console_.screen.cursor, (terminal::Cursor{3, 4, CursorShape::kLowerHalf, false}));
  // No field is set up, so there is nothing for a later resume to go on with.
  EXPECT_FALSE(console_.editor.set_up);

  // A field whose first cell is off the screen likewise.
  field = Field("AB");
  field.row = 26;
  EXPECT_EQ(EditField(console_, field), terminal::Flow::kGoOn);
  EXPECT_EQ(field.text, "AB");
  EXPECT_EQ(console_.screen.cells, screen_before);
}

TEST_F(EditFieldTest, AFieldRunningPastTheRowIsEditedUpToColumn80) {
  EditFieldArguments field = Field("abcdefghij");
  // Columns 75 to 80 leave six cells for ten characters. The sixth one typed, 'Z', falls on the
  // last cell and ends the edit; "ghij" has no cells and comes back as it was.
  field.column = 75;
  Run(field, Type("UVWXYZ"));
  EXPECT_EQ(field.exit_key, 'Z');
  EXPECT_EQ(field.text, "UVWXYZghij");
  // The next row is still at its default, so the text did not wrap.
  EXPECT_EQ(CellAt(Cells(), kRow + 1, 1), (terminal::Cell{}));
}

TEST_F(EditFieldTest, ResumeGoesOnWithThePreviousField) {
  EditFieldArguments first = Field("ABCD", false, true);
  // Leaves the field with the cursor on cell 3 and insert mode on, the state that the resumed edit
  // must find again.
  Run(first, Scan(kScanRight).Scan(kScanRight).Scan(kScanInsert).Type("\t"));
  ASSERT_EQ(first.exit_key, 9);

  // Place, width, mode, capitals and cursor come from the first call; the colours, the
  // numbers-only option and the text to restore from this one.
  console_.screen.cursor.shape = CursorShape::kUnderline;
  EditFieldArguments again = Field("zz", true, false);
  again.start = EditStart::kResume;
  // Row 1 and column 1 are not where the field is, so using them would draw in the wrong place;
  // the check on cell (1, 1) below looks for that.
  again.row = 1;
  again.column = 1;
  again.editing_colour = 14;
  again.done_colour = 7;
  terminal_.waits.clear();
  // At cell 3 of "ABCD" the 'E' goes in before 'C', and 'D' is lost at the end.
  Run(again, Type("xe\r"));
  EXPECT_EQ(again.text, "ABEC");  // the x is refused, the e converted and inserted
  EXPECT_EQ(again.exit_key, 13);
  EXPECT_EQ(again.length, 4);
  // The old place in the new colour: the first field's position and text, with the second call's
  // editing colour.
  EXPECT_EQ(CellAt(terminal_.waits[0].cells, kRow, kColumn), (terminal::Cell{'A', 14}));
  EXPECT_EQ(terminal_.waits[0].cursor.shape, CursorShape::kLowerHalf);
  EXPECT_EQ(terminal_.waits[0].cursor.column, kColumn + 2);
  EXPECT_EQ(CellAt(Cells(), kRow, kColumn + 3), (terminal::Cell{'C', 7}));
  EXPECT_EQ(CellAt(Cells(), 1, 1), (terminal::Cell{}));
  // The shape found when the field was set up comes back, not the one found now.
  EXPECT_EQ(console_.screen.cursor.shape, CursorShape::kDefault);
}

TEST_F(EditFieldTest, ResumeAtAColumnClampsItToTheField) {
  struct Case {
    // A column of the screen, not a cell of the field. The field covers columns 48 to 51, so 49 is
    // cell 2, 43 and 0 are raised to cell 1, and 88 is lowered to cell 4.
    int column;
    int cursor_cell;
  };
  const Case cases[] = {{kColumn + 1, 2}, {kColumn - 5, 1}, {0, 1}, {kColumn + 40, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EditFieldArguments first = Field("ABCD");
    // Sets the field up afresh for each row, so that there is one to resume; Tab ends it without
    // changing the text.
    Run(first, Type("\t"));
    EditFieldArguments again = Field("ABCD");
    again.start = EditStart::kResumeAtColumn;
    again.column = static_cast<std::int16_t>(c.column);
    terminal_.waits.clear();
    Run(again, Type("\r"));
    // Checked at the first wait, before Enter is handled, so the cursor is placed by the start
    // mode and not by a key.
    EXPECT_EQ(terminal_.waits[0].cursor.column, kColumn + c.cursor_cell - 1);
    EXPECT_EQ(CursorCell(), c.cursor_cell);
  }
}

TEST_F(EditFieldTest, StartModesOtherThanResumeSetUpANewField) {
  // No field yet: a resume starts one from the arguments.
  EditFieldArguments field = Field("ab", false, true);
  field.start = EditStart::kResume;
  Run(field, Type("\r"));
  EXPECT_EQ(field.text, "AB");
  EXPECT_EQ(CellAt(Cells(), kRow, kColumn).character, 'A');

  // A new start sets up a new field even when there is one to resume.
  field = Field("cd");
  field.row = 3;
  Run(field, Type("\r"));
  // The small 'c' on row 3 shows that neither the row nor the capitals of the earlier field were
  // kept.
  EXPECT_EQ(CellAt(Cells(), 3, kColumn).character, 'c');
  EXPECT_EQ(console_.screen.cursor.row, 3);
}

}  // namespace
}  // namespace tabvert::console
