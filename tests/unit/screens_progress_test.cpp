// The progress indicator, alone and as a conversion run draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "screens/outcome_screens.h"
#include "screens/progress.h"
#include "support/contact_files.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"
#include "support/scripted_terminal.h"

namespace tabvert::screens {
namespace {

using contact::Conversion;
using contact::ConvertRecords;
using contact::FieldMap;

using testing::Bytes;
using testing::CellAt;
using testing::Contact;
using testing::ContactAt;
using testing::CountedTable;
using testing::DbfBuilder;
using testing::kRecordSize;
using testing::MemoryContactFiles;
using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::Padded;
using testing::RowText;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

constexpr const char* kOutputName = "C:\\DATA\\T.KRV";
constexpr std::uint8_t kShade = 0xB2;
constexpr std::uint8_t kBlock = 0xDB;

// The indicator as a test reads it back: the bar's 25 cells and the figure on row 10.
struct Indicator {
  int full = 0;    // leading cells of the full block in colour 15
  int shaded = 0;  // cells of the shade block in colour 14 after them
  // True when the whole of row 8, not just the bar's 25 cells, is blank in colour 15. An undrawn
  // row is blank in colour 7, so a bar that was cleared away differs from one that was not drawn.
  bool bar_gone = false;
  std::string figure;  // row 10 from column 29, trailing blanks removed
};

// Scans the bar from the left, the full blocks first and then the shaded cells from the column
// where the first loop stopped. Another character or colour ends a run, so a gap shows up as a
// count that is too small. At 96% this gives 24 full cells, columns 27 to 50, and one shaded cell
// in 51.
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
  const std::string row = RowTrimmed(cells, 10);
  // Column 29 is index 28 of the row. The size check gives an empty figure for a short row, where
  // substr could otherwise throw.
  indicator.figure = row.size() > 28 ? row.substr(28) : std::string();
  return indicator;
}

// The bar is filled from the rounded percentage, four percent to a cell, and a part of a cell is
// dropped: 3 of 8 is 37.5, shown as 38, and 38 / 4 = 9.5 fills 9 cells. The case 199 of 200 shows
// that rounding comes first, since 99.5 / 4 would fill 24 cells and not 25.
TEST(ShowProgressTest, FillsAQuarterCellPerPercentAndRoundsHalvesToEven) {
  struct Case {
    std::int32_t read;
    std::int32_t total;
    int full;
    std::string figure;
  };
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
    // The call with nothing read lays down the shaded bar, and the second call paints full blocks
    // over its left part. Without the first there would be no shaded cells to count.
    ShowProgress(console, 0, c.total);
    ShowProgress(console, c.read, c.total);
    const Indicator indicator = ReadIndicator(console.screen.cells);
    EXPECT_EQ(indicator.full, c.full) << c.read << "/" << c.total;
    EXPECT_EQ(indicator.shaded, 25 - c.full) << c.read << "/" << c.total;
    EXPECT_EQ(indicator.figure, c.figure) << c.read << "/" << c.total;
    EXPECT_EQ(CellAt(console.screen.cells, 10, 29).attribute, 15);
    EXPECT_EQ(CellAt(console.screen.cells, 10, 50).attribute, 15);
  }
}

// A run has to begin with a call for 0 records read, because a later call adds full blocks but
// does not draw the shaded part.
TEST(ShowProgressTest, TheEmptyBarComesOnlyWithNoRecordsReadAndTheFullOneGoesAway) {
  ScriptedTerminal terminal;
  console::Console console(terminal);
  ShowProgress(console, 5, 10);
  const Indicator half = ReadIndicator(console.screen.cells);
  EXPECT_EQ(half.full, 12);
  EXPECT_EQ(half.shaded, 0);  // never drawn: read was not 0
  // 5 of 10 is 50%, and 50 / 4 = 12.5 fills 12 cells, columns 27 to 38. Column 39 is the first
  // beyond them and still has the colour of the untouched screen.
  EXPECT_EQ(CellAt(console.screen.cells, 8, 39), (terminal::Cell{' ', 7}));

  ShowProgress(console, 10, 10);
  const Indicator done = ReadIndicator(console.screen.cells);
  EXPECT_TRUE(done.bar_gone);
  EXPECT_EQ(RowText(console.screen.cells, 10),
            std::string(28, ' ') + "100% records processed" + std::string(30, ' '));
  EXPECT_EQ(CellAt(console.screen.cells, 10, 1).attribute, 15);
  EXPECT_EQ(CellAt(console.screen.cells, 10, 80).attribute, 15);
}

// Runs a conversion through ProgressScreen and reads back the frames the terminal recorded, to pin
// down when the indicator is redrawn: before the first record, after each 25th, and once more at
// the end.
class ConversionProgressTest : public ::testing::Test {
 protected:
  // Converts a one-field table of these records (true = deleted), every frame kept.
  Conversion Convert(const std::vector<bool>& deleted) {
    DbfBuilder builder;
    builder.Field("NAME", 'C', 8);
    for (std::size_t i = 0; i < deleted.size(); ++i) {
      builder.Record({"N" + std::to_string(i)}, deleted[i]);
    }
    dbf::Table table;
    table.file = std::make_unique<testing::MemoryInputFile>(builder.Bytes());
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a Conversion. The run goes on after a rejected header.
    EXPECT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    terminal_.record_frames = true;
    ProgressScreen progress(console_);
    return ConvertRecords(table, FieldMap{0, 4}, files_, "C:\\DATA\\T.KRV",
                          platform::Replacing::kNothing, progress);
  }
  std::vector<Indicator> Frames() const {
    std::vector<Indicator> frames;
    for (const auto& frame : terminal_.frames) frames.push_back(ReadIndicator(frame.cells));
    return frames;
  }

  // console_ is built from terminal_, and members are initialised in the order they are declared,
  // so terminal_ must stay above it.
  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  testing::MemoryContactFiles files_;
};

// The frames come at 0, 25 and 26 records read. 25 of 26 is 96.15%, shown as 96, and 96 / 4 = 24
// leaves one shaded cell.
TEST_F(ConversionProgressTest, TwentySixRecordsShowNoughtThenNinetySixThenTheFigureAlone) {
  const Conversion conversion = Convert(std::vector<bool>(26, false));
  EXPECT_EQ(conversion.RecordsTransferred, 26);
  const std::vector<Indicator> frames = Frames();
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
  // Row 10 holds the figure and is left out. Row 8 is included, so this also checks that no bar is
  // left in the last frame.
  for (int row = 5; row <= 24; ++row) {
    if (row != 10) {
      EXPECT_EQ(RowTrimmed(last, row), "") << row;
    }
  }
}

// The 25th record brings the regular redraw and the end of the run brings another, both at 25 of
// 25. The second is not dropped as a repeat.
TEST_F(ConversionProgressTest, TwentyFiveRecordsDrawTheFinishedStateTwice) {
  Convert(std::vector<bool>(25, false));
  const std::vector<Indicator> frames = Frames();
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
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].shaded, 25);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  EXPECT_TRUE(frames[1].bar_gone);
  EXPECT_EQ(frames[1].figure, "100% records processed");
}

// With no records there is no frame at all. The heading is drawn on the console without being
// shown as a frame, so this test reads console_.screen instead. The output is still committed,
// with no bytes in it.
TEST_F(ConversionProgressTest, NoRecordsShowTheHeadingAndNoIndicator) {
  const Conversion conversion = Convert({});
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_TRUE(terminal_.frames.empty());
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 4), "Field Name  Data");
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 8), "");
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 10), "");
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
}

// Deleted records count as read but not as transferred, so 3 of 3 gives 100% with 0 transferred.
// Three records do not reach the redraw step of 25, which leaves the first and last frames.
TEST_F(ConversionProgressTest, AllDeletedRunsToOneHundredAndLeavesAnEmptyFile) {
  const Conversion conversion = Convert({true, true, true});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  const std::vector<Indicator> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].figure, "  0% records processed");
  EXPECT_EQ(frames[1].figure, "100% records processed");
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
}

// Whole runs under the indicator: what the contact file holds beside what the screen showed.
class ConvertRecordsOnScreenTest : public ::testing::Test {
 protected:
  // Keeps the table in the fixture so that a test can look at it after the run, as the one without
  // fields does with FieldCount. ReadHeader comes first because the conversion works from what it
  // fills in.
  Conversion Convert(Bytes table_bytes, const FieldMap& map) {
    table_.file = std::make_unique<MemoryInputFile>(std::move(table_bytes));
    table_.name = "C:\\DATA\\T.DBF";
    EXPECT_EQ(dbf::ReadHeader(table_), dbf::HeaderCheck::kAccepted);
    terminal_.record_frames = true;
    ProgressScreen progress(console_);
    return ConvertRecords(table_, map, files_, kOutputName, platform::Replacing::kNothing,
                          progress);
  }
  // The figure of the last progress frame, or empty when there was none.
  std::string LastFigure() const {
    if (terminal_.frames.empty()) return {};
    const std::string row = RowTrimmed(terminal_.frames.back().cells, 10);
    return row.size() > 28 ? row.substr(28) : std::string();
  }

  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  dbf::Table table_;
  MemoryContactFiles files_;
};

TEST_F(ConvertRecordsOnScreenTest, ATableCutShortConvertsOnlyTheRecordsItHolds) {
  struct Case {
    const char* what;
    std::int32_t announced;
    std::size_t cut;  // bytes removed from the end of the built file
    bool end_marker;
    std::int32_t held;
    std::int64_t left_over;  // bytes of a record cut short, which is no record
    const char* last;        // what the last contact's company holds
  };
  // Three records of 1 + 6 bytes follow the header.
  const std::vector<Case> cases = {
      {"the last record cut inside", 3, 3 + 1, true, 2, 4, "TWO"},
      {"two more announced, marker kept", 5, 0, true, 3, 0, "THREE"},
      {"two more announced, no marker", 5, 0, false, 3, 0, "THREE"},
      {"the last record cut after its flag", 3, 6 + 1, true, 2, 1, "TWO"},
      {"the last record gone entirely", 3, 7 + 1, true, 2, 0, "TWO"},
      {"a piece after the records announced", 2, 3 + 1, true, 2, 0, "TWO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTerminal terminal;
    terminal.record_frames = true;
    console::Console console(terminal);
    MemoryContactFiles files;
    DbfBuilder builder;
    builder.Field("NAME", 'C', 6).RecordCount(c.announced);
    builder.Record({"ONE"}).Record({"TWO"}).Record({"THREE"});
    if (!c.end_marker) builder.NoEndOfFileMarker();
    Bytes bytes = builder.Bytes();
    bytes.resize(bytes.size() - c.cut);

    dbf::Table table;
    table.file = std::make_unique<MemoryInputFile>(bytes);
    ASSERT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    ProgressScreen progress(console);
    const Conversion conversion = ConvertRecords(table, FieldMap{0, 4}, files, kOutputName,
                                                 platform::Replacing::kNothing, progress);

    EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
    EXPECT_EQ(conversion.records_announced, c.announced);
    EXPECT_EQ(conversion.records_held, c.held);
    EXPECT_EQ(conversion.bytes_left_over, c.left_over);
    EXPECT_EQ(conversion.RecordsTransferred, c.held);
    ASSERT_EQ(files.file.bytes.size(), kRecordSize * static_cast<std::size_t>(c.held));
    const Contact last = ContactAt(files.file.bytes, static_cast<std::size_t>(c.held - 1));
    EXPECT_EQ(last.Number(), c.held);
    EXPECT_EQ(last.Text(16, 30), Padded(c.last, 30));
    // The indicator counts what was read, so it ends at 100.
    const std::string row = RowTrimmed(terminal.frames.back().cells, 10);
    EXPECT_EQ(row.substr(std::min<std::size_t>(28, row.size())), "100% records processed");
  }
}

// Each record is a flag byte alone, two live and one deleted. The live ones are not transferred
// either, yet all three are read, so the figure reaches 100%.
TEST_F(ConvertRecordsOnScreenTest, ATableWithoutFieldsTransfersNothing) {
  DbfBuilder builder;
  builder.RawRecord(" ").RawRecord(" ").RawRecord("*");
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0});
  EXPECT_EQ(table_.FieldCount, 0);
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
  EXPECT_EQ(LastFigure(), "100% records processed");
}

TEST_F(ConvertRecordsOnScreenTest, AFailedWriteStopsAtOnceAndKeepsNothing) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6);
  for (int i = 0; i < 60; ++i) builder.Record({"N" + std::to_string(i)});
  files_.file.FailWritesPast(2 * kRecordSize);
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kWriting);
  EXPECT_EQ(platform::Describe(conversion.failure.error),
            "C:\\DATA\\T.KRV: No space left on device");
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(files_.file.writes, 3);  // the third record failed; nothing was tried after it
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
  // The indicator never went past its first state.
  EXPECT_EQ(LastFigure(), "  0% records processed");
}

// A run only draws; Q at the size notice meanwhile stops it where it is, and nothing is kept.
TEST_F(ConvertRecordsOnScreenTest, QuitAtTheSizeNoticeStopsTheRunAndKeepsNothing) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6);
  for (int i = 0; i < 60; ++i) builder.Record({"N" + std::to_string(i)});
  terminal_.QuitAtPresent(2);  // the frame after the first 25 records
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kStopped);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(files_.file.writes, 25);  // nothing was written after the quit
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
  EXPECT_EQ(terminal_.frames.size(), 2u);
  EXPECT_EQ(LastFigure(), " 42% records processed");
}

// The table has 32,768 live records and 50 deleted ones. They are counted before the output is
// created, so a quit at this stage leaves creates at 0.
TEST_F(ConvertRecordsOnScreenTest, QuitWhileALargeTableIsCountedCreatesNothing) {
  terminal_.QuitAtPresent(1);  // "Working..."
  const Conversion conversion = Convert(CountedTable(32'768 + 50, 50), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kStopped);
  EXPECT_EQ(files_.creates, 0);
  EXPECT_EQ(terminal_.frames.size(), 1u);
}

// 32,768 is one more than the highest number a contact can have, so this is the smallest live
// count that is refused.
TEST_F(ConvertRecordsOnScreenTest, MoreLiveRecordsThanAContactFileCanNumberWriteNothing) {
  const Conversion conversion = Convert(CountedTable(32'768 + 50, 50), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kTooLarge);
  EXPECT_EQ(conversion.live_records, 32'768);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(files_.creates, 0);
  // The count is on the screen while the records are counted.
  ASSERT_FALSE(terminal_.frames.empty());
  EXPECT_EQ(RowTrimmed(terminal_.frames.front().cells, 24), "    Working...");
}

// The limit applies to live records, so a table of 35,767 passes when 3,000 of them are deleted.
// The percentage and the redraw step must therefore cope with more than 32,767 records read.
TEST_F(ConvertRecordsOnScreenTest, ManyRecordsConvertInFullWhenAtMost32767AreLive) {
  const Conversion conversion = Convert(CountedTable(32'767 + 3'000, 3'000), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 32'767);
  ASSERT_EQ(files_.file.bytes.size(), 32'767 * kRecordSize);
  const Contact last = ContactAt(files_.file.bytes, 32'766);
  EXPECT_EQ(last.Number(), 32'767);
  EXPECT_EQ(last.Text(16, 30), Padded("x", 30));
  // "Working..." while counting, one frame first, one per 25 records read, one at the end; the
  // figures count every record.
  ASSERT_EQ(terminal_.frames.size(), 2u + (32'767 + 3'000) / 25 + 1);
  // Frame 0 is the counting message, frame 1 shows 0 read and frame 1 + k shows 25 * k. 35,767 /
  // 50 is 715, so this frame stands at 17,875 read, 49.98%, shown as 50.
  const std::string half = RowTrimmed(terminal_.frames[1 + (32'767 + 3'000) / 50].cells, 10);
  EXPECT_EQ(half.substr(28), " 50% records processed");
  EXPECT_EQ(LastFigure(), "100% records processed");
}

TEST(ShortTableNoteTest, CountsWithTheRightNounAndSaysNothingForAWholeTable) {
  struct Case {
    std::int32_t announced;
    std::int32_t held;
    const char* note;
  };
  for (const Case& c :
       {Case{1, 0, "The header announced 1 record; the file held 0."},
        Case{5, 2, "The header announced 5 records; the file held 2."},
        Case{40'000, 1, "The header announced 40,000 records; the file held 1."}, Case{3, 3, ""}}) {
    Conversion conversion;
    conversion.records_announced = c.announced;
    conversion.records_held = c.held;
    EXPECT_EQ(ShortTableNote(conversion), c.note) << c.announced << " announced";
  }
}

TEST(LeftOverNoteTest, CountsTheBytesOfARecordCutShort) {
  struct Case {
    std::int64_t bytes;
    const char* note;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "1 byte after the last whole record was left out."},
                        Case{1'234, "1,234 bytes after the last whole record were left out."}}) {
    EXPECT_EQ(LeftOverNote(c.bytes), c.note) << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace tabvert::screens
