// The table selection dialog over a real directory: a path typed at the prompt, the list, a
// choice made with the arrow keys, and the other ways the dialog ends.
#include <gtest/gtest.h>

#include <cctype>

#include "console/keys.h"
#include "platform/posix_file_system.h"
#include "screens/select_table.h"
#include "support/scripted_terminal.h"
#include "support/temporary_directory.h"

namespace tabvert::screens {
namespace {

using dbf::SearchPatternFor;

using testing::CellAt;
using testing::RowText;
using testing::RowTrimmed;

// These 46 characters and one blank put the edit field at column 48, which is index 47 of a row.
// The tests that read the field depend on that.
constexpr std::string_view kPrompt = "Type PATH (e.g. C:\\DB) or <Enter> for current:";
constexpr std::string_view kHelp =
    "Use Cursor Keys to select FILENAME, press <Enter> \xFE <Esc> to Quit";

class SelectTableTest : public ::testing::Test {
 protected:
  // The names probe the list: mixed case in folder and extension, one name longer than 12
  // characters, and two entries that must not appear, a .txt file and a directory named like a
  // table.
  SelectTableTest() {
    directory_.WriteFile("old/Data/people.dbf", "");
    directory_.WriteFile("old/Data/Alpha.DBF", "");
    directory_.WriteFile("old/Data/zeta.dbf", "");
    directory_.WriteFile("old/Data/verylongtablename.dbf", "");
    directory_.WriteFile("old/Data/people.txt", "");
    directory_.MakeDirectory("old/Data/X.DBF");
    directory_.MakeDirectory("empty");
  }

  SelectOutcome Run() {
    selection_.SelectionState = Choice::kSelectionPending;
    const SelectOutcome outcome = SelectTable(console_, *files_, selection_);
    EXPECT_TRUE(terminal_.ScriptDone());
    return outcome;
  }

  void ExpectBlankedInBlack() const {
    for (const terminal::Cell& cell : console_.screen.cells) {
      ASSERT_EQ(cell, (terminal::Cell{' ', 0}));
    }
  }

  testing::TemporaryDirectory directory_;
  // files_ is built from directory_.path() and console_ from terminal_, in the order of
  // declaration, so each must stay below the member it needs. The tests reach the directory as ~.
  std::unique_ptr<platform::FileSystem> files_ =
      platform::MakePosixFileSystem(std::make_shared<platform::SystemCalls>(), directory_.path());
  testing::ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  Selection selection_;
};

TEST_F(SelectTableTest, APathTypedInSmallLettersListsItsTablesSortedAndAChoiceNamesTheFiles) {
  terminal_.Type("~/old/data\r").PressScan(console::kScanDown).Type("\r");
  EXPECT_EQ(Run(), SelectOutcome::kFinished);

  const testing::Snapshot& prompt = terminal_.waits.front();
  EXPECT_EQ(RowTrimmed(prompt.cells, 2), std::string(28, ' ') + "Tabvert Program v 1.01");
  EXPECT_EQ(CellAt(prompt.cells, 2, 29).attribute, 15);
  EXPECT_EQ(RowText(prompt.cells, 6).substr(0, kPrompt.size()), kPrompt);
  EXPECT_EQ(CellAt(prompt.cells, 6, 1).attribute, 15);
  EXPECT_EQ(RowText(prompt.cells, 6).substr(47, 28), std::string(28, ' '));
  EXPECT_EQ(CellAt(prompt.cells, 6, 48).attribute, 112);
  EXPECT_EQ(CellAt(prompt.cells, 6, 75).attribute, 112);
  EXPECT_TRUE(prompt.cursor.visible);
  EXPECT_EQ(prompt.cursor.row, 6);
  EXPECT_EQ(prompt.cursor.column, 48);

  const testing::Snapshot& list = terminal_.waits.back();
  EXPECT_EQ(RowText(list.cells, 6).substr(47, 28), "~/OLD/DATA" + std::string(18, ' '));
  EXPECT_FALSE(list.cursor.visible);
  EXPECT_EQ(RowText(list.cells, 23).substr(7, kHelp.size()), kHelp);
  EXPECT_EQ(CellAt(list.cells, 23, 8).attribute, 14);
  EXPECT_EQ(RowText(list.cells, 10).substr(7, 12), "Alpha.DBF   ");
  EXPECT_EQ(RowText(list.cells, 11).substr(7, 12), "people.dbf  ");
  EXPECT_EQ(RowText(list.cells, 12).substr(7, 12), "verylongtabl");
  EXPECT_EQ(RowText(list.cells, 13).substr(7, 12), "zeta.dbf    ");
  EXPECT_EQ(RowText(list.cells, 14).substr(7, 12), std::string(12, ' '));
  EXPECT_EQ(CellAt(list.cells, 10, 8).attribute, 112);
  EXPECT_EQ(CellAt(list.cells, 11, 8).attribute, 15);  // highlighted after Down
  EXPECT_EQ(CellAt(list.cells, 9, 6).attribute, 112);  // the frame
  EXPECT_EQ(CellAt(list.cells, 7, 7).attribute, 0);    // the count line cannot be seen

  EXPECT_EQ(selection_.SelectionState, Choice::kTableChosen);
  EXPECT_EQ(selection_.DataPath, "~/OLD/DATA\\");
  EXPECT_EQ(selection_.TableName, "~/OLD/DATA\\people.dbf  ");
  EXPECT_EQ(selection_.TableFile, "~/OLD/DATA\\people.dbf");
  EXPECT_EQ(selection_.BasePath, "~/OLD/DATA\\people");
  EXPECT_EQ(selection_.OutputName, "~/OLD/DATA\\people.KRV");
  EXPECT_EQ(files_->Exists(selection_.TableName), true);
  ExpectBlankedInBlack();
}

TEST_F(SelectTableTest, ALongNameIsListedCutButOpenedByItsFullName) {
  terminal_.Type("~\\OLD\\DATA\\\r")
      .PressScan(console::kScanDown)
      .PressScan(console::kScanDown)
      .Type("\r");
  EXPECT_EQ(Run(), SelectOutcome::kFinished);
  EXPECT_EQ(selection_.DataPath, "~\\OLD\\DATA\\");
  EXPECT_EQ(selection_.TableName, "~\\OLD\\DATA\\verylongtabl");
  EXPECT_EQ(selection_.TableFile, "~\\OLD\\DATA\\verylongtablename.dbf");
  EXPECT_EQ(selection_.BasePath, "~\\OLD\\DATA\\verylongtablename");
  EXPECT_EQ(selection_.OutputName, "~\\OLD\\DATA\\verylongtablename.KRV");
  EXPECT_EQ(files_->Exists(selection_.TableFile), true);
  EXPECT_EQ(files_->Exists(selection_.TableName), false);
}

TEST_F(SelectTableTest, TheNextSelectionStartsFromThePathAcceptedBefore) {
  terminal_.Type("~/old/data\r\r");
  ASSERT_EQ(Run(), SelectOutcome::kFinished);
  ASSERT_EQ(selection_.TableName, "~/OLD/DATA\\Alpha.DBF   ");

  // Without the clear, waits.front() would still be the prompt of the first run. The field now
  // starts with the accepted path, 11 characters with its backslash, and 17 blanks.
  terminal_.waits.clear();
  terminal_.Type("\r\r");
  ASSERT_EQ(Run(), SelectOutcome::kFinished);
  EXPECT_EQ(RowText(terminal_.waits.front().cells, 6).substr(47, 28),
            "~/OLD/DATA\\" + std::string(17, ' '));
  EXPECT_EQ(selection_.DataPath, "~/OLD/DATA\\");
  EXPECT_EQ(selection_.TableName, "~/OLD/DATA\\Alpha.DBF   ");
}

TEST_F(SelectTableTest, EscAtThePromptOrInTheListQuitsAndLeavesTheNamesAlone) {
  selection_.TableName = "EARLIER.DBF ";
  terminal_.Type("~/old\x1b");
  EXPECT_EQ(Run(), SelectOutcome::kQuit);
  EXPECT_EQ(selection_.SelectionState, Choice::kSelectionPending);
  EXPECT_EQ(selection_.TableName, "EARLIER.DBF ");
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 2), std::string(28, ' ') + "Tabvert Program v 1.01");

  terminal_.Type("~/old/data\r\x1b");
  EXPECT_EQ(Run(), SelectOutcome::kQuit);
  EXPECT_EQ(selection_.SelectionState, Choice::kSelectionPending);
  EXPECT_EQ(selection_.TableName, "EARLIER.DBF ");
  EXPECT_EQ(RowText(console_.screen.cells, 23).substr(7, kHelp.size()), kHelp);
}

TEST_F(SelectTableTest, AnotherKeyInTheListChoosesNothingAndBlanksTheScreen) {
  selection_.TableName = "EARLIER.DBF ";
  selection_.OutputName = "EARLIER.KRV";
  for (const terminal::KeyPair key : {terminal::KeyPair{'a', 0}, terminal::KeyPair{0, 71}}) {
    terminal_.Type("~/old/data\r").Press(key);
    EXPECT_EQ(Run(), SelectOutcome::kFinished);
    EXPECT_EQ(selection_.SelectionState, Choice::kSelectionPending);
    EXPECT_EQ(selection_.TableName, "EARLIER.DBF ");
    EXPECT_EQ(selection_.OutputName, "EARLIER.KRV");
    ExpectBlankedInBlack();
  }
}

TEST_F(SelectTableTest, AFolderWithoutTablesOrAPathThatIsNoFolderFindsNothing) {
  for (const std::string_view typed : {"~/empty", "~/missing", "~/old/data/people.dbf"}) {
    SCOPED_TRACE(typed);
    terminal_.Type(std::string(typed) + "\r");
    EXPECT_EQ(Run(), SelectOutcome::kFinished);
    EXPECT_EQ(selection_.SelectionState, Choice::kNoTables);
    const terminal::CellGrid& cells = console_.screen.cells;
    EXPECT_EQ(RowTrimmed(cells, 2), std::string(28, ' ') + "Tabvert Program v 1.01");
    std::string upper(typed);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(RowTrimmed(cells, 6), std::string(kPrompt) + " " + upper);
    EXPECT_EQ(RowTrimmed(cells, 23), "");
  }
}

// The pure steps of the prompt: its text, and the path as accepted.

TEST(SelectNamesTest, InitialFieldTextIsThePathPaddedToTheField) {
  const std::string typed28 = "C:\\A\\BCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(typed28.size(), 28u);
  struct Case {
    std::string data_path;
    std::string expected;
  };
  const Case cases[] = {
      {"", std::string(28, ' ')},
      {"C:\\DB\\", "C:\\DB\\" + std::string(22, ' ')},
      {"C:\\A\\BCDEFGHIJKLMNOPQRSTUVW\\", "C:\\A\\BCDEFGHIJKLMNOPQRSTUVW\\"},
      // A full field with the backslash appended starts with what was typed.
      {typed28 + "\\", typed28},
  };
  for (const Case& c : cases) EXPECT_EQ(InitialFieldText(c.data_path), c.expected) << c.data_path;

  // Accepting that text unchanged gives the same DataPath again.
  EXPECT_EQ(NormaliseDataPath(InitialFieldText(typed28 + "\\")), typed28 + "\\");
}

// Blanks and NULs go from both ends, an inner blank stays, and a backslash is added unless the
// path ends in one. The NUL cases pass a length because a plain literal would end at its first
// NUL.
TEST(SelectNamesTest, NormaliseDataPathTrimsAndAppendsTheBackslash) {
  struct Case {
    std::string edited;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(28, ' '), ""},
      {std::string("\0\0  ", 4), ""},
      {"C:\\DB" + std::string(23, ' '), "C:\\DB\\"},
      {"C:\\DB\\", "C:\\DB\\"},
      {"C:", "C:\\"},
      {"C:/DB/", "C:/DB/\\"},  // only the backslash counts as a separator
      {"  MY DB  ", "MY DB\\"},
      {std::string("\0A\0", 3), "A\\"},
      {"~", "~\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseDataPath(c.edited), c.expected) << c.edited;
  // An empty path stays empty instead of becoming a lone backslash, so the pattern searches the
  // current directory and not the root.
  EXPECT_EQ(SearchPatternFor(""), "*.DBF");
  EXPECT_EQ(SearchPatternFor("C:\\DB\\"), "C:\\DB\\*.DBF");
}

}  // namespace
}  // namespace tabvert::screens
