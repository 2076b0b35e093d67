// The main flow's frame, run in-process against a scripted terminal.
#include <gtest/gtest.h>

#include "app/main_flow.h"
#include "support/null_ports.h"
#include "support/scripted_terminal.h"

namespace tabvert::app {
namespace {

using testing::CellAt;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

constexpr std::string_view kThere = "Sorry, there isn't a data base file that Tabvert recognizes";
constexpr std::string_view kContinue =
    " Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ";
constexpr std::string_view kAnother = " Convert another dB file to KRV format (Y/N)? ";

class MainFlowTest : public ::testing::Test {
 protected:
  int Run() {
    Program program(terminal_, files_, printer_, DefaultSettings());
    const int status = RunMainFlow(program);
    EXPECT_TRUE(terminal_.ScriptDone());
    return status;
  }
  static std::string Centred(std::string_view text) {
    std::string row(static_cast<std::size_t>(40 - text.size() / 2 - 1), ' ');
    row += text;
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

  ScriptedTerminal terminal_;
  testing::EmptyFileSystem files_;
  testing::OffPrinter printer_;
};

TEST_F(MainFlowTest, NoTableLeadsToTheRejectionWithThereThenTheClosingQuestionAndTheBanner) {
  // Enter at the path prompt, Enter at the rejection, N at the closing question.
  terminal_.Type("\r\rN");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(terminal_.waits.size(), 3u);

  const auto& rejection = terminal_.waits[1].cells;
  EXPECT_EQ(RowTrimmed(rejection, 5), Centred(kThere));
  const int start = static_cast<int>(40 - kThere.size() / 2);
  EXPECT_EQ(CellAt(rejection, 5, start).attribute, 15);      // "Sorry, "
  EXPECT_EQ(CellAt(rejection, 5, start + 7).attribute, 14);  // "there"
  EXPECT_EQ(CellAt(rejection, 5, start + 11).attribute, 14);
  EXPECT_EQ(CellAt(rejection, 5, start + 12).attribute, 15);  // " isn't ..."
  EXPECT_EQ(RowTrimmed(rejection, 24), Centred(kContinue));
  EXPECT_EQ(CellAt(rejection, 24, 12).attribute, 112);
  EXPECT_EQ(CellAt(rejection, 24, 68).attribute, 112);

  const auto& closing = terminal_.waits[2].cells;
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(RowTrimmed(closing, row), "") << row;
  EXPECT_EQ(RowTrimmed(closing, 23), Centred(kAnother));
  EXPECT_EQ(CellAt(closing, 23, 40 - static_cast<int>(kAnother.size() / 2)).attribute, 112);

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
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(terminal_.waits.size(), 18u);
}

TEST_F(MainFlowTest, YAtTheClosingQuestionStartsAgainAndOtherKeysEnd) {
  for (const char* keys : {"\r\r\r", "\r\rq", "\r\r\x1b", "\r\rp", "\r\rn"}) {
    SCOPED_TRACE(keys);
    ScriptedTerminal terminal;
    terminal.Type(keys);
    Program program(terminal, files_, printer_, DefaultSettings());
    EXPECT_EQ(RunMainFlow(program), 0);
    EXPECT_EQ(terminal.waits.size(), 3u);
  }
  terminal_.Type("\r\ry\r\rN");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(terminal_.waits.size(), 6u);
  EXPECT_EQ(RowTrimmed(terminal_.waits[4].cells, 5), Centred(kThere));
}

}  // namespace
}  // namespace tabvert::app
