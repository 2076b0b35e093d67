// The progress indicator, alone and as a conversion run draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "contact/convert_records.h"
#include "contact/progress.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"
#include "support/scripted_terminal.h"

namespace tabvert::contact {
namespace {

using testing::CellAt;
using testing::DbfBuilder;
using testing::MemoryOutputFile;
using testing::RowText;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// Bar cells are compared by byte and colour together, so a block of the right shape in the wrong
// colour counts as missing.
constexpr std::uint8_t kShade = 0xB2;
constexpr std::uint8_t kBlock = 0xDB;

// The indicator as a test reads it back: the bar's 25 cells and the figure on row 10.
struct Indicator {
  int full = 0;    // leading cells of the full block in colour 15
  int shaded = 0;  // cells of the shade block in colour 14 after them
  // True only if all 80 cells of row 8 are blanks in colour 15. A row nobody has drawn on holds
  // blanks in colour 7, so a bar that never appeared is not mistaken for one that was cleared.
  bool bar_gone = false;
  std::string figure;  // row 10 from column 29, trailing blanks removed
};

// Both counts come from one walk over columns 27 to 51: the shade loop goes on from the column
// where the block loop stopped. A gap, a wrong colour or a shade before a block ends the walk
// early, which shows as full and shaded adding up to less than 25.
Indicator ReadIndicator(const terminal::CellGrid& cells) {
  Indicator indicator;
  int column = 27;
  for (; column <= 51 && CellAt(cells, 8, column) == terminal::Cell{kBlock, 15}; ++column) {
    ++indicator.full;
  }
  for (; column <= 51 && CellAt(cells, 8, column) == terminal::Cell{kShade, 14}; ++column) {
    ++indicator.shaded;
  }
  indicator.bar_gone = true;
  for (int c = 1; c <= 80; ++c) {
    indicator.bar_gone = indicator.bar_gone && CellAt(cells, 8, c) == terminal::Cell{' ', 15};
  }
  // Only trailing blanks are cut, so the padding in front of a short percentage stays part of the
  // figure. The length test is needed because substr throws when the row is shorter than 28
  // characters, as an undrawn row is.
  const std::string row = RowTrimmed(cells, 10);
  indicator.figure = row.size() > 28 ? row.substr(28) : std::string();
  return indicator;
}

TEST(ShowProgressTest, FillsAQuarterCellPerPercentAndRoundsHalvesToEven) {
  struct Case {
    std::int32_t read;
    std::int32_t total;
    int full;
    std::string figure;
  };
  // The percentage is rounded first and then divided by four, dropping the rest. 7 of 8 is 87.5,
  // which rounds to 88 and gives 22 cells, where 87.5 / 4 would give only 21. Likewise 3 of 8
  // becomes 38, and 38 / 4 = 9.5 gives 9 cells.
  const std::vector<Case> cases = {
      {25, 26, 24, " 96% records processed"},  // 96.15
      {1, 8, 3, " 12% records processed"},     // 12.5 goes down to the even 12
      {3, 8, 9, " 38% records processed"},     // 37.5 goes up to the even 38
      {5, 8, 15, " 62% records processed"},
      {7, 8, 22, " 88% records processed"},
      {2, 3, 16, " 67% records processed"},
      {1, 30000, 0, "  0% records processed"},
      // 99.5 rounds to 100: the bar is full but stays, as the percentage is below 100.
      {199, 200, 25, "100% records processed"},
      // Counts beyond 16 bits keep their figures.
      {40000, 80000, 12, " 50% records processed"},
      // Exactly 29.5 % at a figure the run shows (every 25th record), for each such total up
      // to 32,767: the quotient in single precision would fall just short and show 29.
      {1475, 5000, 7, " 30% records processed"},
      {2950, 10000, 7, " 30% records processed"},
      {4425, 15000, 7, " 30% records processed"},
      {5900, 20000, 7, " 30% records processed"},
      {7375, 25000, 7, " 30% records processed"},
      {8850, 30000, 7, " 30% records processed"},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    console::Console console(terminal);
    // The call with 0 read draws the 25 shaded cells, and the next call only fills some of them.
    // Without it the shaded count would be 0 in each case.
    ShowProgress(console, 0, c.total);
    ShowProgress(console, c.read, c.total);
    const Indicator indicator = ReadIndicator(console.screen.cells);
    EXPECT_EQ(indicator.full, c.full) << c.read << "/" << c.total;
    EXPECT_EQ(indicator.shaded, 25 - c.full) << c.read << "/" << c.total;
    EXPECT_EQ(indicator.figure, c.figure) << c.read << "/" << c.total;
    // The figure is 22 characters wide, so columns 29 and 50 are its first and last cells.
    EXPECT_EQ(CellAt(console.screen.cells, 10, 29).attribute, 15);
    EXPECT_EQ(CellAt(console.screen.cells, 10, 50).attribute, 15);
  }
}

TEST(ShowProgressTest, TheEmptyBarComesOnlyWithNoRecordsReadAndTheFullOneGoesAway) {
  ScriptedTerminal terminal;
  console::Console console(terminal);
  // Starts in the middle on purpose, with no earlier call for 0 records. 50 / 4 gives 12 blocks in
  // columns 27 to 38, so column 39 must still hold the untouched screen's blank in colour 7.
  ShowProgress(console, 5, 10);
  const Indicator half = ReadIndicator(console.screen.cells);
  EXPECT_EQ(half.full, 12);
  EXPECT_EQ(half.shaded, 0);  // never drawn: read was not 0
  EXPECT_EQ(CellAt(console.screen.cells, 8, 39), (terminal::Cell{' ', 7}));

  ShowProgress(console, 10, 10);
  const Indicator done = ReadIndicator(console.screen.cells);
  EXPECT_TRUE(done.bar_gone);
  // The finished figure takes the whole row: 28 blanks, 22 characters and 30 blanks make 80, all
  // in colour 15, unlike the running figure, which is checked only at its own two ends.
  EXPECT_EQ(RowText(console.screen.cells, 10),
            std::string(28, ' ') + "100% records processed" + std::string(30, ' '));
  EXPECT_EQ(CellAt(console.screen.cells, 10, 1).attribute, 15);
  EXPECT_EQ(CellAt(console.screen.cells, 10, 80).attribute, 15);
}

class ConversionProgressTest : public ::testing::Test {
 protected:
  // Converts a one-field table of these records (true = deleted), every frame kept.
  Conversion Convert(const std::vector<bool>& deleted) {
    // Frames() and files_ hold the results after this returns; the table itself lives only as long
    // as the call. A test should call it once, since frames and output stay in the fixture's
    // members.
    DbfBuilder builder;
    builder.Field("NAME", 'C', 8);
    for (std::size_t i = 0; i < deleted.size(); ++i) {
      builder.Record({"N" + std::to_string(i)}, deleted[i]);
    }
    dbf::Table table;
    table.file = std::make_unique<testing::MemoryInputFile>(builder.Bytes());
    // The header has to be read before the conversion, which works from the table it fills in.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    terminal_.record_frames = true;
    // The map is indexed by table field number from 1, so entry 0 is a filler and NAME goes to
    // contact field 4.
    return ConvertRecords(console_, table, FieldMap{0, 4}, files_, "C:\\DATA\\T.KRV");
  }
  std::vector<Indicator> Frames() const {
    std::vector<Indicator> frames;
    for (const auto& frame : terminal_.frames) frames.push_back(ReadIndicator(frame.cells));
    return frames;
  }

  // Declared before console_, which is constructed from it: members are initialised in the order
  // of declaration.
  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  testing::MemoryContactFiles files_;
};

TEST_F(ConversionProgressTest, TwentySixRecordsShowNoughtThenNinetySixThenTheFigureAlone) {
  const Conversion conversion = Convert(std::vector<bool>(26, false));
  EXPECT_EQ(conversion.RecordsTransferred, 26);
  const std::vector<Indicator> frames = Frames();
  // One frame for the start, one at record 25 and one at the end. 25 of 26 is 96.15 %, so 96 / 4 =
  // 24 cells are full and one is still shaded.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].full, 0);
  EXPECT_EQ(frames[0].shaded, 25);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  EXPECT_EQ(frames[1].full, 24);
  EXPECT_EQ(frames[1].shaded, 1);
  EXPECT_EQ(frames[1].figure, " 96% records processed");
  EXPECT_TRUE(frames[2].bar_gone);
  EXPECT_EQ(frames[2].figure, "100% records processed");
  // The heading stays above the indicator, and nothing else is drawn.
  const auto& last = terminal_.frames.back().cells;
  EXPECT_EQ(RowTrimmed(last, 4), "Field Name  Data");
  EXPECT_EQ(CellAt(last, 4, 1).attribute, 112);
  // Row 8 is included, so the bar must have left nothing behind; row 10 is skipped because the
  // final figure stays there.
  for (int row = 5; row <= 24; ++row) {
    if (row != 10) {
      EXPECT_EQ(RowTrimmed(last, row), "") << row;
    }
  }
}

TEST_F(ConversionProgressTest, TwentyFiveRecordsDrawTheFinishedStateTwice) {
  Convert(std::vector<bool>(25, false));
  const std::vector<Indicator> frames = Frames();
  // Record 25 is due for a drawing as a 25th record and already gives 25 / 25 = 100 %; the end of
  // the run then draws the same state again.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(frames[i].bar_gone);
    EXPECT_EQ(frames[i].figure, "100% records processed");
  }
}

TEST_F(ConversionProgressTest, OneRecordGoesFromTheEmptyBarToOneHundred) {
  Convert({false});
  const std::vector<Indicator> frames = Frames();
  // With fewer than 25 records nothing is drawn between the start and the end.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].shaded, 25);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  EXPECT_TRUE(frames[1].bar_gone);
  EXPECT_EQ(frames[1].figure, "100% records processed");
}

TEST_F(ConversionProgressTest, NoRecordsShowTheHeadingAndNoIndicator) {
  const Conversion conversion = Convert({});
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  // No frame was kept, so the checks below read the console's own screen instead. The output is
  // still committed, with no bytes in it.
  EXPECT_TRUE(terminal_.frames.empty());
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 4), "Field Name  Data");
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 8), "");
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 10), "");
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
}

TEST_F(ConversionProgressTest, AllDeletedRunsToOneHundredAndLeavesAnEmptyFile) {
  const Conversion conversion = Convert({true, true, true});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  // Deleted records count as read but not as transferred, so the figure reaches 100 % although no
  // contact is written.
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  const std::vector<Indicator> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  EXPECT_EQ(frames[1].figure, "100% records processed");
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
}

}  // namespace
}  // namespace tabvert::contact
