// The pick list: how the arrow keys move the highlight and scroll, what is drawn, and which key
// ends the list with which code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "screens/pick_list.h"
#include "support/scripted_terminal.h"

namespace tabvert::screens {
namespace {

using testing::CellAt;
using testing::RowText;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// Arrow keys spelled D, U, R and L, each applied to the position in turn.
PickPosition Apply(PickPosition position, int count, std::string_view arrows) {
  // Every result is the start of the next move, so a string of arrows is one continuous walk from
  // the given position.
  for (char arrow : arrows) {
    const std::uint8_t scan = arrow == 'D'   ? console::kScanDown
                              : arrow == 'U' ? console::kScanUp
                              : arrow == 'R' ? console::kScanRight
                                             : console::kScanLeft;
    // An arrow that cannot move still has to give a position, the unchanged one; an empty result
    // is kept for keys that are not arrows.
    const std::optional<PickPosition> moved = MoveHighlight(position, count, scan);
    EXPECT_TRUE(moved.has_value());
    if (moved) position = *moved;
  }
  return position;
}

std::string Repeat(std::string_view arrows, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += arrows;
  return all;
}

// The list shows 35 slots, five columns of seven, and top is the number of the entry in the first
// slot. Up and Down move by 1, Left and Right by 7, both held between the first and the last
// entry. When the highlight would leave the view, top moves by 7, so the columns keep their
// contents and shift sideways as a whole.
TEST(PickMoveTest, ArrowsMoveTheHighlightAndScrollByAColumn) {
  struct Case {
    const char* name;
    int count;
    PickPosition start;
    std::string arrows;
    PickPosition expected;
  };
  // Down from 35 of 36 leaves the view 1 to 35, so top becomes 8. Right from 33 of 40 would reach
  // 40, also out of view, with the same new top. Left from 10 with top 8 goes to 3 and brings top
  // back to 1. In a list of 100, fifteen times Right runs 1, 8, 15 up to 99 and then stops at 100;
  // top 64 would show only up to 98, so it becomes 71. The empty list has current 0, which no
  // arrow changes.
  const Case cases[] = {
      {"one entry: Down", 1, {1, 1}, "D", {1, 1}},
      {"one entry: Up", 1, {1, 1}, "U", {1, 1}},
      {"one entry: Right", 1, {1, 1}, "R", {1, 1}},
      {"one entry: Left", 1, {1, 1}, "L", {1, 1}},
      {"Down to the end of 35", 35, {1, 1}, Repeat("D", 34), {1, 35}},
      {"35 never scroll on Down", 35, {1, 35}, "DD", {1, 35}},
      {"35 never scroll on Right", 35, {1, 1}, Repeat("R", 6), {1, 35}},
      {"Down from 35 of 36", 36, {1, 35}, "D", {8, 36}},
      {"Up out of the top", 36, {8, 36}, Repeat("U", 29), {1, 7}},
      {"Up stays in view", 36, {8, 36}, Repeat("U", 28), {8, 8}},
      {"Right from 33 of 40", 40, {1, 33}, "R", {8, 40}},
      {"Right to 33 of 40", 40, {1, 1}, Repeat("R", 4) + "DDDD", {1, 33}},
      {"Right stops at the last", 40, {8, 36}, "R", {8, 40}},
      {"Left from 5", 40, {1, 5}, "L", {1, 1}},
      {"Left from 7", 40, {1, 7}, "L", {1, 1}},
      {"Left from 8", 40, {1, 8}, "L", {1, 1}},
      {"Left from 10 with top 8", 40, {8, 10}, "L", {1, 3}},
      {"Left from 15 with top 8", 40, {8, 15}, "L", {8, 8}},
      {"Left from 7 with top 8 resets", 40, {8, 12}, "LL", {1, 1}},
      {"Up at the first", 40, {1, 1}, "U", {1, 1}},
      {"Down at the last", 40, {8, 40}, "D", {8, 40}},
      {"long list: down and back up", 100, {1, 1}, Repeat("D", 99) + Repeat("U", 99), {1, 1}},
      {"long list: down to the end", 100, {1, 1}, Repeat("D", 99), {71, 100}},
      {"long list: right to the end", 100, {1, 1}, Repeat("R", 15), {71, 100}},
      {"empty list", 0, {1, 0}, "DURL", {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PickPosition end = Apply(c.start, c.count, c.arrows);
    EXPECT_EQ(end.top, c.expected.top);
    EXPECT_EQ(end.current, c.expected.current);
  }
  // Keys other than the four arrows give no position at all, which is different from a move that
  // goes nowhere. Scan code 0 is among them because a character key can arrive without a scan
  // code.
  for (const std::uint8_t scan : {console::kScanHome, console::kScanEnd, console::kScanPageUp,
                                  console::kScanPageDown, console::kScanF1, std::uint8_t{0}}) {
    EXPECT_FALSE(MoveHighlight({1, 3}, 40, scan)) << int{scan};
  }
}

TEST(PickMoveTest, TheHighlightStaysVisibleWhateverTheKeys) {
  // A walk over every arrow from every reachable place of a 60-entry list.
  const int count = 60;
  // Positions still to be expanded, taken from the back. The start is not marked as seen, so it
  // may be expanded a second time, which changes nothing in the result.
  std::vector<PickPosition> todo{{1, 1}};
  // The index is top * 60 + current. With both at most 60 it stays at or below 3660, well inside
  // the 6000 elements, and as current is at least 1 no two positions share an index.
  std::vector<bool> seen(static_cast<std::size_t>(count) * 100, false);
  while (!todo.empty()) {
    const PickPosition at = todo.back();
    todo.pop_back();
    for (const std::uint8_t scan :
         {console::kScanDown, console::kScanUp, console::kScanRight, console::kScanLeft}) {
      // Dereferenced without a check: the four arrows are expected to give a position for any
      // place in the list.
      const PickPosition next = *MoveHighlight(at, count, scan);
      // These checks come before the index is computed, and being ASSERTs they leave the test at
      // once, so a position out of range is never used to index seen.
      ASSERT_GE(next.current, 1);
      ASSERT_LE(next.current, count);
      ASSERT_LE(next.top, next.current);
      // The last of the 35 slots shows entry top + 34.
      ASSERT_LE(next.current, next.top + 34);
      // top takes only the values 1, 8, 15 and so on; any other would tear entries out of their
      // columns.
      ASSERT_EQ((next.top - 1) % 7, 0);
      const auto key = static_cast<std::size_t>(next.top * count + next.current);
      if (!seen[key]) {
        seen[key] = true;
        todo.push_back(next);
      }
    }
  }
}

// Padded to the 12 characters of a slot so that it compares equal to screen text. Even
// "T32767.DBF" has only 10, so the resize never cuts.
std::string Name(int number) {
  std::string name = "T" + std::to_string(number) + ".DBF";
  name.resize(12, ' ');
  return name;
}

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(Name(i));
  return names;
}

// The 12 characters of slot k, and its attribute at the first cell.
std::string SlotText(const terminal::CellGrid& cells, int k) {
  // Slots run down each column first. Slot 8 is in row 11 and starts at offset 21, which is column
  // 22. The step of 14 is 12 characters and a gap of two.
  return RowText(cells, 10 + k % 7).substr(static_cast<std::size_t>(7 + 14 * (k / 7)), 12);
}
std::uint8_t SlotAttribute(const terminal::CellGrid& cells, int k) {
  // Starts at 8 where SlotText has 7: CellAt counts columns from 1, substr from 0.
  return CellAt(cells, 10 + k % 7, 8 + 14 * (k / 7)).attribute;
}

// Four different values, none of them the 7 of an untouched cell, so an element drawn in another's
// colour is noticed.
constexpr PickAttributes kColours{.text = 14, .entry = 112, .highlight = 15, .frame = 48};

class PickFromListTest : public ::testing::Test {
 protected:
  // count works both ways: it goes in as the number of entries and comes back as the number of the
  // highlighted one. value() throws if there is no exit code, which fails the test.
  std::int16_t Pick(const std::vector<std::string>& entries, std::int16_t& count) {
    const std::int16_t exit_code = PickFromList(console_, entries, count, kColours).value();
    EXPECT_TRUE(terminal_.ScriptDone());
    return exit_code;
  }
  const terminal::CellGrid& Cells() const { return console_.screen.cells; }

  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
};

TEST_F(PickFromListTest, DrawsTheFrameTheLinesAndTheFirstPage) {
  // Dots make untouched cells visible; on a blank screen, text drawn too wide with blanks would
  // not be noticed.
  console_.screen.cells.fill({'.', 7});
  terminal_.Type("\r");
  std::int16_t count = 7;
  EXPECT_EQ(Pick(Names(7), count), 13);
  EXPECT_EQ(count, 1);

  ASSERT_EQ(terminal_.waits.size(), 1u);
  const terminal::CellGrid& shown = terminal_.waits[0].cells;
  // The text starts in column 7. The dots on either side show that exactly its 15 characters were
  // written.
  EXPECT_EQ(RowText(shown, 7).substr(5, 17), ".7 file(s) found.");
  EXPECT_EQ(CellAt(shown, 7, 7).attribute, 14);
  // "Filename : " takes columns 7 to 17, the padded name 18 to 29. The name is drawn to its full
  // 12 characters, so the next dot is in column 30.
  EXPECT_EQ(RowText(shown, 19).substr(6, 24), "Filename : T1.DBF      .");
  EXPECT_EQ(CellAt(shown, 19, 7).attribute, 14);
  EXPECT_EQ(CellAt(shown, 19, 18).attribute, 14);
  EXPECT_EQ(RowText(shown, 24).substr(3, 51),
            ".Use cursor keys to select file then press <ENTER>.");
  EXPECT_EQ(CellAt(shown, 24, 5).attribute, 14);

  // The 70 columns between the corners in columns 6 and 77.
  const std::string rule(70, '\xC4');
  EXPECT_EQ(RowText(shown, 9),
            "....."
            "\xDA" +
                rule +
                "\xBF"
                "...");
  EXPECT_EQ(RowText(shown, 17),
            "....."
            "\xC0" +
                rule +
                "\xD9"
                "...");
  for (int column = 6; column <= 77; ++column) {
    EXPECT_EQ(CellAt(shown, 9, column).attribute, 48);
    EXPECT_EQ(CellAt(shown, 17, column).attribute, 48);
  }
  for (int row = 10; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(CellAt(shown, row, 5), (terminal::Cell{'.', 7}));
    EXPECT_EQ(CellAt(shown, row, 6), (terminal::Cell{0xB3, 48}));
    EXPECT_EQ(CellAt(shown, row, 77), (terminal::Cell{0xB3, 48}));
    EXPECT_EQ(CellAt(shown, row, 78), (terminal::Cell{'.', 7}));
    // Between the slots the inside of the frame is blank in the entry colour.
    for (int column : {7, 20, 21, 76}) {
      // Column 7 lies before the first slot, 20 and 21 between the first two slots, and 76 after
      // the last slot, which ends in column 75.
      EXPECT_EQ(CellAt(shown, row, column), (terminal::Cell{' ', 112})) << column;
    }
  }

  EXPECT_EQ(SlotText(shown, 0), Name(1));
  EXPECT_EQ(SlotAttribute(shown, 0), 15);
  for (int k = 1; k < 7; ++k) {
    EXPECT_EQ(SlotText(shown, k), Name(k + 1));
    EXPECT_EQ(SlotAttribute(shown, k), 112);
  }
  // Seven entries fill just the first column; the other 28 slots are still painted, blank in the
  // entry colour.
  for (int k = 7; k < 35; ++k) {
    EXPECT_EQ(SlotText(shown, k), std::string(12, ' ')) << k;
    EXPECT_EQ(SlotAttribute(shown, k), 112) << k;
  }
}

TEST_F(PickFromListTest, ScrollingRedrawsTheSlotsAndTheEcho) {
  // Right goes from 1 to 8 and 28 times Down reaches 36; the last six have nowhere to go and must
  // not end the list.
  terminal_.PressScan(console::kScanRight);
  for (int i = 0; i < 34; ++i) terminal_.PressScan(console::kScanDown);
  terminal_.Type("\x1b");
  std::int16_t count = 36;
  EXPECT_EQ(Pick(Names(36), count), 27);
  EXPECT_EQ(count, 36);

  // After Right the highlight is on entry 8, in the second column.
  const terminal::CellGrid& second = terminal_.waits[1].cells;
  // The slot the highlight left has to be drawn again in the entry colour, or two entries would
  // look selected.
  EXPECT_EQ(SlotAttribute(second, 0), 112);
  EXPECT_EQ(SlotAttribute(second, 7), 15);
  EXPECT_EQ(RowText(second, 19).substr(17, 12), Name(8));

  // Down from entry 35 scrolled by one column: slots 0 to 28 show entries 8 to 36.
  for (int k = 0; k <= 28; ++k) {
    EXPECT_EQ(SlotText(Cells(), k), Name(8 + k)) << k;
    EXPECT_EQ(SlotAttribute(Cells(), k), k == 28 ? 15 : 112) << k;
  }
  // Before the scroll these slots held entries 30 to 35, so they must be blanked and not merely
  // skipped.
  for (int k = 29; k < 35; ++k) EXPECT_EQ(SlotText(Cells(), k), std::string(12, ' ')) << k;
  EXPECT_EQ(RowText(Cells(), 19).substr(17, 12), Name(36));
  // The lines drawn once stay as they were.
  EXPECT_EQ(RowText(Cells(), 7).substr(6, 15), "36 file(s) foun");
}

TEST_F(PickFromListTest, AnyOtherKeyEndsTheListWithItsCode) {
  struct Case {
    terminal::KeyPair key;
    int exit_code;
  };
  // A key with a character ends the list with that character's code and its scan code is ignored:
  // Enter is {13, 28} and gives 13. With character 0 the result is the negative scan code, -71 for
  // {0, 71}. Codes above 127 stay positive, so 0xE1 gives 225 and cannot be mistaken for an
  // extended key.
  const Case cases[] = {
      {{'\r', 28}, 13}, {{0x1B, 1}, 27},
      {{'a', 0}, 'a'},  {{'7', 0}, '7'},
      {{' ', 57}, 32},  {{'\t', 15}, 9},
      {{'\b', 14}, 8},  {{0xE1, 0}, 0xE1},
      {{0, 71}, -71},   {{0, 73}, -73},
      {{0, 79}, -79},   {{0, 81}, -81},
      {{0, 59}, -59},   {{0, console::kScanDelete}, -83},
      {{0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_code);
    ScriptedTerminal terminal;
    console::Console console(terminal);
    // Down comes first so that the returned count of 2 shows the highlighted entry is reported
    // whichever key ends the list.
    terminal.PressScan(console::kScanDown).Press(c.key);
    std::int16_t count = 40;
    EXPECT_EQ(PickFromList(console, Names(40), count, kColours), c.exit_code);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(terminal.ScriptDone());
  }
}

TEST_F(PickFromListTest, LeavesTheCursorAndThePrintVariablesAlone) {
  // Values the list would hardly set by chance. The cursor is compared at each key wait too, so
  // moving it and putting it back before the return would also fail.
  console_.screen.cursor = {3, 9, terminal::CursorShape::kUnderline, false};
  console_.print = {"page", 5, 6, 14};
  terminal_.PressScan(console::kScanDown).Type("\r");
  std::int16_t count = 3;
  Pick(Names(3), count);
  for (const auto& wait : terminal_.waits) {
    EXPECT_EQ(wait.cursor, (terminal::Cursor{3, 9, terminal::CursorShape::kUnderline, false}));
  }
  EXPECT_EQ(console_.screen.cursor,
            (terminal::Cursor{3, 9, terminal::CursorShape::kUnderline, false}));
  EXPECT_EQ(console_.print.text, "page");
  EXPECT_EQ(console_.print.row, 5);
  EXPECT_EQ(console_.print.column, 6);
  EXPECT_EQ(console_.print.colour, 14);
}

TEST_F(PickFromListTest, EntriesAreShownAsTwelveCharacters) {
  terminal_.PressScan(console::kScanDown).Type("\r");
  std::int16_t count = 3;
  // The 16-character name is cut to 12. Its slot ends in column 19, so a blank in column 20 shows
  // that nothing spilled into the gap.
  Pick({"ABCDEFGHIJKLMNOP", "SHORT", "LAST.DBF    "}, count);
  EXPECT_EQ(SlotText(Cells(), 0), "ABCDEFGHIJKL");
  EXPECT_EQ(CellAt(Cells(), 10, 20), (terminal::Cell{' ', 112}));
  EXPECT_EQ(SlotText(Cells(), 1), "SHORT       ");
  // The echo of a short name covers all of the longer one it replaced.
  EXPECT_EQ(RowText(Cells(), 19).substr(17, 12), "SHORT       ");
}

TEST_F(PickFromListTest, TheCountLineShowsEveryDigit) {
  // All three fit the 16-bit count. They grow from run to run on the same console, so each line
  // covers the shorter one before it.
  for (const int total : {1, 1234, 12345}) {
    SCOPED_TRACE(total);
    terminal_.Type("\r");
    std::int16_t count = static_cast<std::int16_t>(total);
    Pick(Names(total), count);
    const std::string expected = std::to_string(total) + " file(s) found";
    EXPECT_EQ(RowText(Cells(), 7).substr(6, expected.size()), expected);
  }
}

// More names than the list can hold: both the count line and a line under the frame say so;
// with no more than it holds, row 18 stays empty.
TEST_F(PickFromListTest, MoreNamesThanShownAreToldOnTheCountLineAndUnderTheFrame) {
  terminal_.Type("\r");
  // The largest value a 16-bit count can hold; the 40,000 names found are therefore passed as an
  // argument of their own.
  std::int16_t count = 32'767;
  PickFromList(console_, Names(32'767), count, kColours, 40'000);
  EXPECT_EQ(RowText(Cells(), 7).substr(6, 28), "32767 of 40000 file(s) found");
  EXPECT_EQ(RowTrimmed(Cells(), 18), std::string(25, ' ') + "32,767 of 40,000 tables shown");
  EXPECT_EQ(CellAt(Cells(), 18, 26).attribute, kColours.highlight);

  // A new console, because row 18 of the fixture's screen already carries the line that must be
  // absent here.
  ScriptedTerminal terminal;
  console::Console console(terminal);
  terminal.Type("\r");
  count = 3;
  PickFromList(console, Names(3), count, kColours, 3);
  EXPECT_EQ(RowText(console.screen.cells, 7).substr(6, 15), "3 file(s) found");
  EXPECT_EQ(RowTrimmed(console.screen.cells, 18), "");
}

TEST_F(PickFromListTest, ACountBeyondTheEntriesGivenIsCutToThem) {
  terminal_.PressScan(console::kScanRight).Type("\r");
  // The count is larger than the vector, so it must be cut before any entry is read. Right then
  // goes from 1 to 3, the last real entry, and not to 8.
  std::int16_t count = 50;
  EXPECT_EQ(Pick(Names(3), count), 13);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(RowText(Cells(), 7).substr(6, 15), "3 file(s) found");
  EXPECT_EQ(SlotText(Cells(), 3), std::string(12, ' '));

  // No entries at all: nothing is highlighted and the arrows do nothing.
  terminal_.PressScan(console::kScanDown).PressScan(console::kScanLeft).Type("x");
  // With no entries the highlight is 0, and that is what comes back in count. Slot 0 still showed
  // the first name from the run before, so its blanks prove that it was redrawn.
  count = 0;
  EXPECT_EQ(Pick({}, count), 'x');
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SlotText(Cells(), 0), std::string(12, ' '));
}

}  // namespace
}  // namespace tabvert::screens
