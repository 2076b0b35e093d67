// The main flow's frame, run in-process against a scripted terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>

#include "app/main_flow.h"
#include "support/dbf_builder.h"
#include "support/main_flow_walk.h"
#include "support/memory_files.h"
#include "support/null_ports.h"
#include "support/scripted_terminal.h"

namespace tabvert::app {
namespace {

using testing::CellAt;
using testing::DbfBuilder;
using testing::MemoryInputFile;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// Drives RunMainFlow with typed keys and checks its ending, the recorded screens and the state of
// the output file. The keys are typed first, the flow then runs to its end, and the checks read
// terminal.waits, the screens at the waits for a key, and terminal.shown, the last screen. The
// fixture offers no table, so its tests get no further than the rejection; the free-standing tests
// use OneTableFiles and go on through the conversion. Screen rows and columns count from 1.
constexpr std::string_view kThere = "Sorry, there isn't a data base file that Tabvert recognizes";
constexpr std::string_view kContinue =
    " Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ";
constexpr std::string_view kAnother = " Convert another dB file to KRV format (Y/N)? ";

class MainFlowTest : public ::testing::Test {
 public:
  // Builds what RowTrimmed should return for a centred text: it starts at column 40 - size / 2, so
  // the 59 characters of kThere get 10 blanks and start at column 11. Blanks at the end are cut,
  // those at the front stay. The text may have at most 79 characters, because the unsigned
  // subtraction wraps from 80 on. Static and public so that tests without the fixture can call it.
  static std::string Centred(std::string_view text) {
    std::string row(static_cast<std::size_t>(40 - text.size() / 2 - 1), ' ');
    row += text;
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

 protected:
  // The keys must be typed before this call. ScriptDone catches a flow that ended early and left
  // keys unread, which the returned ending alone would not show.
  Ending Run() {
    Program program(terminal_, files_, printer_, DefaultSettings());
    const Ending status = RunMainFlow(program);
    EXPECT_TRUE(terminal_.ScriptDone());
    return status;
  }

  ScriptedTerminal terminal_;
  testing::EmptyFileSystem files_;
  testing::OffPrinter printer_;
};

TEST_F(MainFlowTest, NoTableLeadsToTheRejectionWithThereThenTheClosingQuestionAndTheBanner) {
  // Enter at the path prompt, Enter at the rejection, N at the closing question.
  terminal_.Type("\r\rN");
  EXPECT_EQ(Run(), Ending::kBanner);
  ASSERT_EQ(terminal_.waits.size(), 3u);

  const auto& rejection = terminal_.waits[1].cells;
  EXPECT_EQ(RowTrimmed(rejection, 5), Centred(kThere));
  // Column 11, so "there" fills columns 18 to 22, and the checks below take the first and last
  // cell of the word and the cell on either side of the second colour change.
  const int start = static_cast<int>(40 - kThere.size() / 2);
  EXPECT_EQ(CellAt(rejection, 5, start).attribute, 15);      // "Sorry, "
  EXPECT_EQ(CellAt(rejection, 5, start + 7).attribute, 14);  // "there"
  EXPECT_EQ(CellAt(rejection, 5, start + 11).attribute, 14);
  EXPECT_EQ(CellAt(rejection, 5, start + 12).attribute, 15);  // " isn't ..."
  EXPECT_EQ(RowTrimmed(rejection, 24), Centred(kContinue));
  // The prompt has 57 characters and runs from column 12 to column 68. Both ends are blanks, so
  // this checks that the attribute covers the padding too.
  EXPECT_EQ(CellAt(rejection, 24, 12).attribute, 112);
  EXPECT_EQ(CellAt(rejection, 24, 68).attribute, 112);

  const auto& closing = terminal_.waits[2].cells;
  // The rejection and its prompt must be gone before the question is asked.
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(RowTrimmed(closing, row), "") << row;
  EXPECT_EQ(RowTrimmed(closing, 23), Centred(kAnother));
  EXPECT_EQ(CellAt(closing, 23, 40 - static_cast<int>(kAnother.size() / 2)).attribute, 112);

  // No key is awaited at the banner, so it is found in the last screen shown and not among the
  // waits.
  const auto& banner = terminal_.shown;
  EXPECT_EQ(RowTrimmed(banner.cells, 5), Centred("Tabvert Program v 1.01"));
  EXPECT_EQ(CellAt(banner.cells, 5, 30).attribute, 14);
  EXPECT_EQ(RowTrimmed(banner.cells, 7), Centred(DefaultSettings().NoticeLine));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RowTrimmed(banner.cells, 13 + i), Centred(DefaultSettings().MakerLines[i]));
  }
  EXPECT_EQ(RowTrimmed(banner.cells, 23), "");  // the question is gone
  EXPECT_EQ(RowTrimmed(banner.cells, 25), "");
  EXPECT_EQ(banner.cursor.row, 23);
  EXPECT_EQ(banner.cursor.column, 1);
  EXPECT_TRUE(banner.cursor.visible);
}

TEST_F(MainFlowTest, EveryKeyAtTheContinuePromptEndsInTheClosingQuestion) {
  // Q, q, Esc, Y, N and Enter each lead on to the closing question; Y there starts a new cycle.
  terminal_.Type(
      "\rQY"
      "\rqY"
      "\r\x1bY"
      "\rYY"
      "\rNY"
      "\r\rN");
  // Six cycles of three keys make the 18 waits. A key that ended the program at the continue
  // prompt would leave the rest of the script unread.
  EXPECT_EQ(Run(), Ending::kBanner);
  EXPECT_EQ(terminal_.waits.size(), 18u);
}

TEST_F(MainFlowTest, YAtTheClosingQuestionStartsAgainAndOtherKeysEnd) {
  for (const char* keys : {"\r\r\r", "\r\rq", "\r\r\x1b", "\r\rp", "\r\rn"}) {
    SCOPED_TRACE(keys);
    // A terminal of its own for each run keeps the waits countable from zero and leaves the
    // fixture's terminal unused for the Y case below.
    ScriptedTerminal terminal;
    terminal.Type(keys);
    Program program(terminal, files_, printer_, DefaultSettings());
    EXPECT_EQ(RunMainFlow(program), Ending::kBanner);
    EXPECT_EQ(terminal.waits.size(), 3u);
  }
  terminal_.Type("\r\ry\r\rN");
  EXPECT_EQ(Run(), Ending::kBanner);
  EXPECT_EQ(terminal_.waits.size(), 6u);
  // Waits 0 to 2 belong to the first cycle, so 4 is the rejection of the second one.
  EXPECT_EQ(RowTrimmed(terminal_.waits[4].cells, 5), Centred(kThere));
}

// One table, T.DBF, in the current directory, and the contact file held in memory; opening the
// table fails with open_errno when that is set, and its reads from fail_reads_from on.
class OneTableFiles : public testing::MemoryContactFiles {
 public:
  platform::Result<std::vector<std::string>> ListMatches(std::string_view) override {
    return std::vector<std::string>{"T.DBF"};
  }
  platform::Result<bool> Exists(std::string_view name) override { return name == "T.DBF"; }
  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(
      std::string_view name) override {
    if (open_errno != 0) return platform::SystemError(open_errno, std::string(name));
    auto input = std::make_unique<MemoryInputFile>(table);
    input->FailReadsFrom(fail_reads_from);
    return std::unique_ptr<platform::InputFile>(std::move(input));
  }

  std::vector<std::uint8_t> table;
  int open_errno = 0;
  // The default lies beyond the end of any table, so no read fails until a test sets an offset.
  std::uint64_t fail_reads_from = std::numeric_limits<std::uint64_t>::max();
};

// Every way the main flow's files can fail shows what failed, by name, and why, and counts
// nothing as transferred.
TEST(MainFlowFailureTest, EachFailureNamesTheFileAndTheReasonAndTransfersNothing) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"}).Record({"TWO"}).Record({"THREE"});
  // Taken from the builder so that the failing offset below follows the header's real length.
  const std::size_t first_record = builder.LayoutHeaderLength();
  struct Case {
    const char* what;
    std::function<void(OneTableFiles&)> inject;
    std::string first_row;
    std::string second_row;
    bool mapped;  // the failure comes after the structure screen and the mapping
  };
  // Failures before the mapping show the file and the reason on two rows; later ones put both on
  // the first row and add that nothing was written. The write limit of 262 bytes is the size of
  // one contact, so it is reached after the first of three. The last offset skips one record of 7
  // bytes, the deletion flag and NAME, and falls 3 bytes into the second.
  const std::vector<Case> cases = {
      {"open", [](OneTableFiles& files) { files.open_errno = EACCES; }, "Cannot open T.DBF",
       "Permission denied", false},
      {"header read", [](OneTableFiles& files) { files.fail_reads_from = 0; }, "Cannot read T.DBF",
       "Input/output error", false},
      {"create", [](OneTableFiles& files) { files.create_errno = EROFS; },
       "Cannot create T.KRV: Read-only file system", "No contact file was written.", true},
      {"write", [](OneTableFiles& files) { files.file.FailWritesPast(262); },
       "Cannot write T.KRV: No space left on device", "No contact file was written.", true},
      {"commit", [](OneTableFiles& files) { files.file.FailCommit(); },
       "Cannot write T.KRV: Input/output error", "No contact file was written.", true},
      {"read in the middle",
       [first_record](OneTableFiles& files) { files.fail_reads_from = first_record + 7 + 3; },
       "Cannot read T.DBF: Input/output error", "No contact file was written.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New files for each case, so that an injected failure cannot carry over into the next one.
    OneTableFiles files;
    files.table = builder.Bytes();
    c.inject(files);
    ScriptedTerminal terminal;
    // Path prompt, pick list, then (structure screen, mapping) the problem, the closing question.
    terminal.Type(c.mapped ? testing::KeysToTheMapping() + "4\r\rN" : "\r\r\rN");
    testing::OffPrinter printer;
    Program program(terminal, files, printer, DefaultSettings());
    EXPECT_EQ(RunMainFlow(program), Ending::kBanner);
    EXPECT_TRUE(terminal.ScriptDone());
    // Guards the subtraction below, which would wrap with fewer than two waits.
    ASSERT_GE(terminal.waits.size(), 2u);
    // The closing question is the last wait in the short and the long script alike, so counting
    // from the end finds the problem screen in both.
    const auto& problem = terminal.waits[terminal.waits.size() - 2].cells;
    EXPECT_EQ(RowTrimmed(problem, 5), MainFlowTest::Centred(c.first_row));
    EXPECT_EQ(RowTrimmed(problem, 7), MainFlowTest::Centred(c.second_row));
    EXPECT_EQ(RowTrimmed(problem, 24), MainFlowTest::Centred("Press <Enter> to Continue"));
    for (const auto& wait : terminal.waits) {
      EXPECT_EQ(RowTrimmed(wait.cells, 22).find("Total records"), std::string::npos);
    }
    EXPECT_FALSE(files.file.committed);
  }
}

// Q at the notice that the window is too small ends the program from wherever it comes: no
// further screen, no banner, and a conversion under way stops and keeps nothing.
TEST(MainFlowQuitTest, QuitAtTheSizeNoticeEndsTheProgramFromEveryScreen) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6);
  for (int i = 0; i < 60; ++i) builder.Record({"N" + std::to_string(i)});
  struct Case {
    const char* where;
    const char* keys;  // typed before the quit
    std::size_t waits;
    bool committed;
  };
  // The expected waits equal the number of keys typed before the quit; the wait that the quit
  // itself ends is not counted. During the conversion no key is awaited, so the quit has to be
  // noticed while it draws. Once the totals have been shown the file is committed, and a later
  // quit does not take it back.
  const std::vector<Case> cases = {
      {"path prompt", "", 0, false},
      {"pick list", "\r", 1, false},
      {"print question of the structure page", "\r\r", 2, false},
      {"request to switch the printer on", "\r\rY", 3, false},
      {"mapping prompt", "\r\r\r4", 4, false},
      {"conversion, which only draws", "\r\r\r4\r", 5, false},
      {"closing question", "\r\r\r4\r\r", 6, true},
      {"second path prompt", "\r\r\r4\r\rY", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    OneTableFiles files;
    files.table = builder.Bytes();
    ScriptedTerminal terminal;
    terminal.Type(c.keys).Quit();
    testing::OffPrinter printer;
    Program program(terminal, files, printer, DefaultSettings());
    EXPECT_EQ(RunMainFlow(program), Ending::kQuitAtTheNotice);
    EXPECT_EQ(terminal.waits.size(), c.waits);
    EXPECT_EQ(terminal.presents_after_quit, 0);  // the program went on to nothing
    EXPECT_NE(RowTrimmed(terminal.shown.cells, 5), MainFlowTest::Centred("Tabvert Program v 1.01"));
    // The totals come only after a finished run.
    EXPECT_EQ(std::any_of(terminal.waits.begin(), terminal.waits.end(),
                          [](const auto& wait) {
                            return RowTrimmed(wait.cells, 22).find("Total records") !=
                                   std::string::npos;
                          }),
              c.committed);
    EXPECT_EQ(files.file.committed, c.committed);
    // A finished run writes 60 contacts of 262 bytes, 15,720 in all. For a stopped run this asks
    // only that the size differs from that.
    EXPECT_EQ(files.file.bytes.size() == 60 * 262, c.committed) << files.file.bytes.size();
  }
}

// Counts in the program's sentences are whole and grouped, however wide.
TEST(MainFlowFailureTest, CountsInSentencesAreWholeAndGrouped) {
  OneTableFiles files;
  DbfBuilder builder;
  // The header claims far more records than the two that follow it, which brings up the sentence
  // with both counts.
  builder.Field("NAME", 'C', 6).Record({"ONE"}).Record({"TWO"}).RecordCount(2'147'483'647);
  files.table = builder.Bytes();
  ScriptedTerminal terminal;
  terminal.Type(testing::KeysToTheMapping() + "4\r\rN");
  testing::OffPrinter printer;
  Program program(terminal, files, printer, DefaultSettings());
  EXPECT_EQ(RunMainFlow(program), Ending::kBanner);
  ASSERT_GE(terminal.waits.size(), 2u);
  const auto& totals = terminal.waits[terminal.waits.size() - 2].cells;
  EXPECT_EQ(RowTrimmed(totals, 20),
            MainFlowTest::Centred("The header announced 2,147,483,647 records; the file held 2."));
  // A wrong count in the header is reported but does not stop the contact file from being kept.
  EXPECT_TRUE(files.file.committed);
}

}  // namespace
}  // namespace tabvert::app
