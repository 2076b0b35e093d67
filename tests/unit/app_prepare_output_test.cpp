// Clearing the way for the contact file, over a real directory: the warning and its answers,
// the companions deleted without asking, and files that cannot be deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "app/prepare_output.h"
#include "platform/posix_file_system.h"
#include "screens/selection.h"
#include "support/scripted_terminal.h"
#include "support/temporary_directory.h"

namespace tabvert::app {
namespace {

using testing::CellAt;
using testing::RowText;
using testing::RowTrimmed;

// Counts the bells rung before the program first waited for a key.
class Terminal : public testing::ScriptedTerminal {
 public:
  terminal::KeyWait NextKey(int timeout_ms) override {
    // A timeout of 0 only polls and is no wait. The count is taken once, while it is still -1, so
    // bells rung later do not change it.
    if (timeout_ms != 0 && bells_before_wait < 0) bells_before_wait = bells;
    return ScriptedTerminal::NextKey(timeout_ms);
  }
  int bells_before_wait = -1;
};

// Unlinking a name that ends in refused fails, as it would for a file the user may not delete
// (permissions do not stop the superuser, so the failure is made here).
class RefusingCalls : public platform::SystemCalls {
 public:
  int Unlink(const char* path) override {
    // The check for empty is needed because ends_with is true for an empty suffix, which would
    // refuse every deletion.
    if (!refused.empty() && std::string_view(path).ends_with(refused)) {
      errno = EPERM;
      return -1;
    }
    return SystemCalls::Unlink(path);
  }
  // Compared with its case. A leading slash makes it match a whole file name and not just the end
  // of a longer one.
  std::string refused;
};

// The text starts at column 40 - size / 2: 20 characters get 29 blanks and start at column 30.
// More than 79 characters would make the unsigned subtraction wrap, so longer lines are checked
// with CentredRun.
std::string Centred(std::string_view text) {
  std::string row(static_cast<std::size_t>(40 - text.size() / 2 - 1), ' ');
  row += text;
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class PrepareOutputTest : public ::testing::Test {
 protected:
  // None of these four may ever be deleted: they share either the base name or the extension with
  // the files that are cleared, but not both.
  PrepareOutputTest() {
    directory_.WriteFile("people.dbf", "table");
    directory_.WriteFile("people.bak", "backup");
    directory_.WriteFile("people.txt", "notes");
    directory_.WriteFile("other.KRV", "another table's contacts");
    SetNames("~\\");
  }

  void SetNames(const std::string& data_path) {
    selection_.DataPath = data_path;
    selection_.TableName = data_path + "people.dbf  ";
    selection_.TableFile = data_path + "people.dbf";
    selection_.BasePath = data_path + "people";
    selection_.OutputName = selection_.BasePath + ".KRV";
    selection_.SelectionState = screens::Choice::kTableChosen;
  }

  PrepareOutcome Run() {
    console::Console console(terminal_);
    const PrepareOutcome outcome = PrepareOutput(console, *files_, selection_);
    EXPECT_TRUE(terminal_.ScriptDone());
    // The console ends with this function, so its last screen is copied for the checks that
    // follow.
    screen_ = console.screen.cells;
    return outcome;
  }

  // Directory order is unspecified; sorting makes the list comparable with kUntouched, which must
  // itself stay sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names = directory_.Names();
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TemporaryDirectory directory_;
  std::shared_ptr<RefusingCalls> calls_ = std::make_shared<RefusingCalls>();
  std::unique_ptr<platform::FileSystem> files_ =
      platform::MakePosixFileSystem(calls_, directory_.path());
  Terminal terminal_;
  screens::Selection selection_;
  terminal::CellGrid screen_{};
};

const std::vector<std::string> kUntouched = {"other.KRV", "people.bak", "people.dbf", "people.txt"};

TEST_F(PrepareOutputTest, WithNothingToDeleteShowsNothingAndGoesOn) {
  EXPECT_EQ(Run(), PrepareOutcome::kGoOn);
  EXPECT_TRUE(terminal_.waits.empty());
  EXPECT_EQ(terminal_.bells, 0);
  // Compares whole cells, attributes included, so even a screen drawn and cleared again in another
  // colour would show.
  EXPECT_EQ(screen_, terminal::CellGrid{});
  EXPECT_EQ(Names(), kUntouched);
}

TEST_F(PrepareOutputTest, CompanionsGoWithoutAsking) {
  directory_.WriteFile("people.log", "log");
  // The base name differs in case as well as the extension, and the file must still be found.
  directory_.WriteFile("PEOPLE.NOT", "notes");
  EXPECT_EQ(Run(), PrepareOutcome::kGoOn);
  EXPECT_TRUE(terminal_.waits.empty());
  EXPECT_EQ(terminal_.bells, 0);
  EXPECT_EQ(screen_, terminal::CellGrid{});
  EXPECT_EQ(Names(), kUntouched);
}

TEST_F(PrepareOutputTest, AnExistingContactFileIsDeletedWhenTheUserAgrees) {
  directory_.WriteFile("people.krv", "old contacts");  // found whatever its case
  directory_.WriteFile("people.LOG", "log");
  directory_.WriteFile("people.Not", "notes");
  terminal_.Type("y");
  EXPECT_EQ(Run(), PrepareOutcome::kGoOn);

  ASSERT_EQ(terminal_.waits.size(), 1u);
  const terminal::CellGrid& warning = terminal_.waits[0].cells;
  // The warning shows the name from the selection, not the lower-case one found on disk.
  const std::string row5 = "~\\people.KRV exists!";
  const std::string row7 = "You MUST delete the current ~\\people.KRV before you continue";
  const std::string row23 = " Delete this file (Y/N)? ";
  EXPECT_EQ(RowTrimmed(warning, 5), Centred(row5));
  EXPECT_EQ(CellAt(warning, 5, 40 - static_cast<int>(row5.size() / 2)).attribute, 14);
  EXPECT_EQ(RowTrimmed(warning, 7), Centred(row7));
  EXPECT_EQ(CellAt(warning, 7, 40 - static_cast<int>(row7.size() / 2)).attribute, 14);
  // The untrimmed row is used so that the blanks at both ends of the prompt are compared too.
  EXPECT_EQ(RowText(warning, 23).substr(40 - row23.size() / 2 - 1, row23.size()), row23);
  EXPECT_EQ(CellAt(warning, 23, 40 - static_cast<int>(row23.size() / 2)).attribute, 112);
  for (const int row : {1, 4, 6, 8, 22, 24}) EXPECT_EQ(RowTrimmed(warning, row), "") << row;
  EXPECT_EQ(terminal_.bells, 1);
  // The one bell has to ring before the wait, not after the answer.
  EXPECT_EQ(terminal_.bells_before_wait, 1);

  for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowTrimmed(screen_, row), "") << row;
  EXPECT_EQ(Names(), kUntouched);
}

TEST_F(PrepareOutputTest, AnyOtherAnswerRefusesAndDeletesNothing) {
  for (const std::string_view key : {"N", "n", "\r", "\x1b", "Q", "P"}) {
    SCOPED_TRACE(key);
    directory_.WriteFile("people.KRV", "old contacts");
    directory_.WriteFile("people.LOG", "log");
    // Drops the waits and keys of the previous answer, so that the count of one wait holds for
    // each key.
    terminal_ = Terminal();
    terminal_.Type(key);
    EXPECT_EQ(Run(), PrepareOutcome::kRefused);
    EXPECT_EQ(terminal_.waits.size(), 1u);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowTrimmed(screen_, row), "") << row;
    EXPECT_TRUE(directory_.Holds("people.KRV"));
    EXPECT_TRUE(directory_.Holds("people.LOG"));
  }
}

TEST_F(PrepareOutputTest, AContactFileThatCannotBeDeletedIsReportedAndStopsTheCycle) {
  directory_.WriteFile("people.KRV", "old contacts");
  directory_.WriteFile("people.LOG", "log");
  calls_->refused = "/people.KRV";
  // Y agrees to the deletion and Enter leaves the problem screen.
  terminal_.Type("Y\r");
  EXPECT_EQ(Run(), PrepareOutcome::kFailed);
  ASSERT_EQ(terminal_.waits.size(), 2u);
  const terminal::CellGrid& problem = terminal_.waits[1].cells;
  EXPECT_EQ(RowTrimmed(problem, 5), Centred("Cannot delete ~\\people.KRV"));
  EXPECT_EQ(RowTrimmed(problem, 7), Centred("Operation not permitted"));
  EXPECT_TRUE(directory_.Holds("people.KRV"));
  // The companion is still there, so nothing more is deleted once the contact file has failed.
  EXPECT_TRUE(directory_.Holds("people.LOG"));
}

TEST_F(PrepareOutputTest, ACompanionThatCannotBeDeletedIsReportedAndStopsTheCycle) {
  directory_.WriteFile("people.log", "log");
  directory_.WriteFile("people.not", "notes");
  // The refusal matches the name on disk, while the message below shows the extension in upper
  // case.
  calls_->refused = "/people.log";
  terminal_.Type("\r");
  EXPECT_EQ(Run(), PrepareOutcome::kFailed);
  ASSERT_EQ(terminal_.waits.size(), 1u);
  EXPECT_EQ(RowTrimmed(terminal_.waits[0].cells, 5), Centred("Cannot delete ~\\people.LOG"));
  EXPECT_EQ(RowTrimmed(terminal_.waits[0].cells, 7), Centred("Operation not permitted"));
  EXPECT_EQ(terminal_.bells, 0);
  EXPECT_TRUE(directory_.Holds("people.log"));
  // The first failure ends the work, so the second companion is not tried.
  EXPECT_TRUE(directory_.Holds("people.not"));
}

// The text that PrintCentred puts on a row, read on over the row's ends as it was written.
std::string CentredRun(const terminal::CellGrid& cells, int row, std::size_t length) {
  // The index of the first cell, counted from 0 over the whole grid of 80 columns. For row 7 and
  // 89 characters it is 480 + 39 - 44 = 475, five cells before the row begins; the text then fills
  // row 7 and ends four cells into row 8.
  const int start = (row - 1) * 80 + 39 - static_cast<int>(length / 2);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(cells.at(static_cast<std::size_t>(start) + i).character));
  }
  return text;
}

TEST_F(PrepareOutputTest, ALongNameIsShownWholeAndRunsOnIntoTheRowsAround) {
  const std::string folder = "a_rather_long_directory_name";
  directory_.WriteFile(folder + "/people.KRV", "old contacts");
  SetNames("~\\" + folder + "\\");
  terminal_.Type("N");
  EXPECT_EQ(Run(), PrepareOutcome::kRefused);
  const terminal::CellGrid& warning = terminal_.waits.at(0).cells;
  EXPECT_EQ(RowTrimmed(warning, 5), Centred(selection_.OutputName + " exists!"));
  const std::string row7 =
      "You MUST delete the current " + selection_.OutputName + " before you continue";
  // Makes sure the name is long enough for the line to leave its row; otherwise the check below
  // would prove nothing.
  ASSERT_GT(row7.size(), 80u);
  EXPECT_EQ(CentredRun(warning, 7, row7.size()), row7);
}

TEST_F(PrepareOutputTest, ANameSoLongThatTheLinesWouldMeetIsCutFromTheLeft) {
  const std::string folder(140, 'f');
  directory_.WriteFile(folder + "/people.KRV", "old contacts");
  SetNames("~\\" + folder + "\\");
  terminal_.Type("N");
  EXPECT_EQ(Run(), PrepareOutcome::kRefused);
  const terminal::CellGrid& warning = terminal_.waits.at(0).cells;
  // With 129 characters kept, the name takes 132. The line of row 5 then has 140 characters in
  // cells 289 to 428, and that of row 7 has 180 starting at cell 429, so they just touch. One more
  // character would make them overlap.
  const std::string shown =
      "..." + selection_.OutputName.substr(selection_.OutputName.size() - 129);
  const std::string row5 = shown + " exists!";
  const std::string row7 = "You MUST delete the current " + shown + " before you continue";
  EXPECT_EQ(CentredRun(warning, 5, row5.size()), row5);
  EXPECT_EQ(CentredRun(warning, 7, row7.size()), row7);
}

}  // namespace
}  // namespace tabvert::app
