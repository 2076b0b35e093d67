// The program on terminals as their descriptions have them, and with a print scheduler that
// never answers.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/dbf_builder.h"
#include "support/silent_scheduler.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using namespace std::chrono_literals;

bool HasColourCodes(const std::string& output) {
  // Static, so the expression is compiled on the first call and reused by the later ones.
  static const std::regex colour("\x1b\\[[0-9;]*(;|\\[)(3[0-7]|4[0-7]|9[0-7])(;|m)");
  return std::regex_search(output, colour);
}

TEST(HostTerminalTest, TerminalThatCannotPlaceTheCursorIsRefusedUntouched) {
  TempDir directory;
  Terminal terminal;
  terminal.term = "dumb";
  auto session = StartTabvert(directory, terminal);
  EXPECT_TRUE(ExitedWith(session->WaitExit(), 1)) << session->Dump();
  // The refusal must come before any screen setup: not one byte may reach the terminal, and the
  // reason goes to standard error alone.
  EXPECT_EQ(session->Output(), "");
  EXPECT_EQ(session->ErrorOutput(),
            "tabvert: this terminal (TERM=dumb) cannot place the cursor; run Tabvert in a "
            "full-screen terminal\n");
}

TEST(HostTerminalTest, WithoutColoursFieldsAreReverseVideoAndBrightIsBold) {
  TempDir directory;
  Terminal terminal;
  terminal.term = "vt100";
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(session->WaitForText(6, "Type PATH")) << session->Dump();
  // The prompt's text can arrive before its edit field is painted, so the field's first cell is
  // awaited by itself before the whole field, columns 48 to 75, is checked.
  ASSERT_TRUE(session->WaitFor([&] { return session->Cell(6, 48).reverse; })) << session->Dump();
  // The edit field (112) in reverse video, the prompt (15) bold, the rest plain.
  for (int column = 48; column <= 75; ++column) {
    EXPECT_TRUE(session->Cell(6, column).reverse) << column;
  }
  EXPECT_TRUE(session->Cell(6, 1).bold);
  EXPECT_FALSE(session->Cell(6, 1).reverse);
  EXPECT_FALSE(session->Cell(10, 1).bold || session->Cell(10, 1).reverse);
  session->Type("<Esc>");
  ASSERT_TRUE(session->WaitForText(23, "Convert another")) << session->Dump();
  // The closing question is drawn in 112, black on light grey, which without colours comes out as
  // reverse video like the edit field.
  EXPECT_TRUE(session->Cell(23, 20).reverse);
  session->Type("n");
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_FALSE(HasColourCodes(session->Output()));
  EXPECT_EQ(session->Output().find("\x1b[?25"), std::string::npos);  // no civis/cnorm on vt100
}

// The pick list and the mapping dialog keep their look: frames, entries and fields on grey
// (112) in reverse video, the highlight and the bright texts bold.
TEST(HostTerminalTest, WithoutColoursThePickListAndTheMappingDialogKeepTheirLook) {
  TempDir directory;
  // One character field and no records are enough: the file shows up in the pick list, and the
  // mapping dialog has a single field, A, to ask about.
  const std::vector<std::uint8_t> table = testing::DbfBuilder().Field("A", 'C', 3).Bytes();
  WriteFile(directory.File("ONE.DBF"), std::string(table.begin(), table.end()));
  Terminal terminal;
  terminal.term = "vt100";
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(session->WaitForText(6, "Type PATH")) << session->Dump();
  session->Type("<Enter>");
  ASSERT_TRUE(session->WaitForText(10, " ONE.DBF")) << session->Dump();
  for (const auto& [row, column] : {std::pair{9, 6}, {10, 7}, {11, 8}, {16, 76}, {17, 77}}) {
    EXPECT_TRUE(session->Cell(row, column).reverse) << row << "," << column;
  }
  EXPECT_TRUE(session->Cell(10, 8).bold);  // the highlighted entry (15)
  // Column 7 of this row is reverse and column 8 is not, so the highlight stands out from the grey
  // around it by losing the reverse video and gaining bold.
  EXPECT_FALSE(session->Cell(10, 8).reverse);
  EXPECT_TRUE(session->Cell(23, 10).bold);  // the help line (14)

  session->Type("<Enter>");
  ASSERT_TRUE(session->WaitForText(24, "Print screen (Y)?")) << session->Dump();
  session->Type("n");
  ASSERT_TRUE(session->WaitForText(24, "Enter NUMBER (of Field Name) for A:")) << session->Dump();
  EXPECT_TRUE(session->Cell(4, 1).reverse);  // "KRV Field Names:" (112)
  EXPECT_FALSE(session->Cell(5, 8).reverse);
  EXPECT_TRUE(session->Cell(5, 8).bold);  // the offered names (15)
  EXPECT_TRUE(session->Cell(24, 5).bold);
  EXPECT_TRUE(session->Cell(24, 42).reverse);  // the answer field (112)
  session->Type("<Esc>");
  ASSERT_TRUE(session->WaitForText(23, "Convert another")) << session->Dump();
  session->Type("n");
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_FALSE(HasColourCodes(session->Output()));
}

TEST(HostTerminalTest, EightColoursBrightenWithBold) {
  TempDir directory;
  Terminal terminal;
  terminal.term = "xterm";
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(session->WaitForText(6, "Type PATH")) << session->Dump();
  // Bright white on black (15) on eight colours is bold plus white, 1;37, as 15 = 8 + 7. The
  // sixteen-colour code 97 must not be sent, which the next check makes sure of.
  EXPECT_NE(session->Output().find("\x1b[0;1;37;40m"), std::string::npos);
  EXPECT_EQ(session->Output().find("\x1b[0;97"), std::string::npos);
  session->Type("<Esc>");
  ASSERT_TRUE(session->WaitForText(23, "Convert another")) << session->Dump();
  session->Type("n");
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

TEST(HostTerminalTest, QAtTheSizeNoticeLeavesWithTheTerminalGivenBack) {
  TempDir directory;
  Terminal terminal;
  terminal.columns = 60;
  terminal.rows = 20;
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(session->WaitForText(3, "Press Q to quit.")) << session->Dump();
  // A key other than Q must leave the notice standing. Had "x" ended the program, the "q" after it
  // would have had no part in the exit.
  session->Type("x");
  session->Type("q");
  EXPECT_TRUE(ExitedWith(session->WaitExit(), 1)) << session->Dump();
  EXPECT_TRUE(GaveTerminalBack(*session));
  EXPECT_EQ(session->ErrorOutput(), "tabvert: the terminal is smaller than 80 x 25\n");
  // The message, written to the same terminal, starts a line of its own under the notice.
  EXPECT_EQ(session->Cursor().row, 4) << session->Dump();
  // Standard error is captured apart from the terminal, so the message itself is not on this
  // screen. The cursor's place shows where it would begin: the notice ends on row 3, so row 4,
  // column 1.
  EXPECT_EQ(session->Cursor().column, 1) << session->Dump();
}

TEST(HostSchedulerTest, ASchedulerThatNeverAnswersGetsThePleaSoon) {
  TempDir directory;
  // The scheduler has to listen before the program starts, and on the socket the program is
  // directed to; the connection count at the end proves that it was reached.
  testing::SilentScheduler scheduler(directory.File("no-scheduler.sock"));
  ASSERT_TRUE(scheduler.Listening());
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(
      RunSteps(*session, {{"", PathPromptScreen()}, {"<Enter>", RejectionScreen()}}, false));
  session->Type("P");
  // The limit of six seconds is part of the test: a program that waits for the scheduler's answer
  // much longer, or for ever, fails here.
  EXPECT_TRUE(session->WaitForText(24, "Turn Printer ON!", 6s)) << session->Dump();
  // Without a connection the plea could have come from a socket that was never found, which is a
  // different case from a scheduler that stays silent.
  EXPECT_GE(scheduler.Connections(), 1);
  // The plea is all this test is about, so the run is cut short. Waiting for the end lets the
  // program go before the scheduler and the directory are torn down with the scope.
  session->Kill(SIGTERM);
  session->WaitExit();
}

}  // namespace
}  // namespace tabvert::e2e
