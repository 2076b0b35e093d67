// The program's frame on a real terminal: from the first screen through the rejection of an
// empty directory, the closing question and the exit banner, on every terminal and locale it
// is checked on; the ways out by key and by signal; terminal size; no terminal at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

// ---- The main road, on every terminal and locale ----

class MainRoadTest : public ::testing::TestWithParam<Terminal> {};

TEST_P(MainRoadTest, EmptyDirectoryIsRejectedThenTheBannerEndsTheRun) {
  const Terminal& terminal = GetParam();
  TempDir directory;
  auto session = StartTabvert(directory, terminal);
  // Each step pairs the keys to type with the screen that must follow; empty keys only wait. A
  // step that fails stops the test, as the later keys would go to the wrong prompt.
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", RejectionScreen("there")},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       terminal.Ascii()));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  // The banner stays on the terminal after the program has gone, the cursor under it.
  EXPECT_TRUE(MatchScreen(*session, ExitBannerScreen(), terminal.Ascii()).matches)
      << MatchScreen(*session, ExitBannerScreen(), terminal.Ascii()).diff;
  if (terminal.Ascii()) {
    // The whole output since the start is searched, not just the last screen, so a stray byte on a
    // screen since replaced is found too.
    for (const char byte : session->Output()) {
      ASSERT_LT(static_cast<unsigned char>(byte), 0x80)
          << "bytes above 127 sent to a terminal in the C locale\n"
          << session->Dump();
    }
  } else {
    EXPECT_NE(session->Output().find("\u25A0"), std::string::npos);
  }
  // The directory is as it was: nothing written, nothing left behind.
  EXPECT_TRUE(ListDirectory(directory.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Terminals, MainRoadTest, ::testing::ValuesIn(AllTerminals()),
                         [](const auto& test_info) { return TerminalName(test_info.param); });

// ---- Roads by key, as data ----

struct KeyRoad {
  // Becomes part of the test's name, so it must be unique among the roads and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<Step> steps;  // after the first screen
};

// Builds the roads that KeyRoadTest walks. Each ends with the exit banner, since the test then
// expects status 0; a new road must do the same.
std::vector<KeyRoad> KeyRoads() {
  const ExpectedScreen prompt = PathPromptScreen();
  const ExpectedScreen rejection = RejectionScreen();
  const ExpectedScreen closing = ClosingQuestionScreen();
  const ExpectedScreen banner = ExitBannerScreen();
  // At the closing question n, N, q, Q, Enter and Esc lead to the banner, while y and Y lead back
  // to an empty path prompt. The roads of ignored keys rely on this: the keys are typed in one go
  // with a Y or y at the end. Had one of them, say Alt-n, counted as an answer, the program would
  // have ended and the prompt would never appear.
  return {
      {"EscAtThePathPrompt", {{"<Esc>", closing}, {"N", banner}}},
      {"EscAtTheContinuePrompt", {{"<Enter>", rejection}, {"<Esc>", closing}, {"n", banner}}},
      {"QAtTheContinuePrompt", {{"<Enter>", rejection}, {"q", closing}, {"<Enter>", banner}}},
      {"YAtTheContinuePromptGoesOn", {{"<Enter>", rejection}, {"Y", closing}, {"N", banner}}},
      {"EscAtTheClosingQuestionEnds", {{"<Esc>", closing}, {"<Esc>", banner}}},
      {"QAtTheClosingQuestionEnds", {{"<Esc>", closing}, {"Q", banner}}},
      {"YStartsAnotherCycle",
       {{"<Enter>", rejection},
        {"<Enter>", closing},
        {"y", prompt},
        {"<Enter>", rejection},
        {"<Esc>", closing},
        {"n", banner}}},
      // Keys WaitForKey does not accept change nothing: not even the sequences of cursor and
      // function keys, whose leading Esc must not count as Esc.
      // Ctrl+C, Ctrl+Z and Ctrl+S are keys like others in raw mode, not signals or flow control;
      // Alt with a letter is
      // neither Esc nor the letter.
      {"ControlAndAltKeysAreIgnoredAtTheClosingQuestion",
       {{"<Esc>", closing},
        {"<C-c><C-z><C-s><Alt-n><Alt-Y><Alt-q>y", prompt},
        {"<Esc>", closing},
        {"n", banner}}},
      {"OtherKeysAreIgnoredAtTheClosingQuestion",
       {{"<Esc>", closing},
        {"x1 <Up><Down><Home><F1><PgDn><Del><Tab><BS>Y", prompt},
        {"<Esc>", closing},
        {"n", banner}}},
  };
}

class KeyRoadTest : public ::testing::TestWithParam<std::tuple<KeyRoad, Terminal>> {};

// Walks one road on one terminal. The first prompt is awaited separately, so the roads need not
// repeat it and no key is typed before the program is ready for it.
TEST_P(KeyRoadTest, EndsWithTheBanner) {
  const auto& [road, terminal] = GetParam();
  TempDir directory;
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(RunSteps(*session, {{"", PathPromptScreen()}}, terminal.Ascii()));
  ASSERT_TRUE(RunSteps(*session, road.steps, terminal.Ascii()));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

INSTANTIATE_TEST_SUITE_P(Roads, KeyRoadTest,
                         ::testing::Combine(::testing::ValuesIn(KeyRoads()),
                                            ::testing::ValuesIn(Utf8Terminals())),
                         [](const auto& test_info) {
                           // Joins road and terminal, as in EscAtThePathPrompt_ followed by the
                           // terminal's name; either alone would repeat across the combinations,
                           // and GoogleTest demands unique names.
                           return std::string(std::get<0>(test_info.param).name) + "_" +
                                  TerminalName(std::get<1>(test_info.param));
                         });

// ---- While a key is awaited ----

class WaitingTest : public ::testing::Test {
 protected:
  // Brings the program to the rejection's continue prompt, where it waits for a key. If that
  // fails, the assertion here keeps the test body from running on the wrong screen.
  void SetUp() override {
    session_ = StartTabvert(directory_, terminal_);
    ASSERT_TRUE(
        RunSteps(*session_, {{"", PathPromptScreen()}, {"<Enter>", RejectionScreen()}}, false));
  }
  // Declared before the session, so destroyed after it: the directory outlasts the session that
  // works in it.
  TempDir directory_;
  Terminal terminal_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(WaitingTest, LockIndicatorsAreBlanksInNormalColourWhenTheLocksAreUnknown) {
  // Caps Lock has columns 69 to 73 and Num Lock 75 to 79; column 74 between them belongs to
  // neither. Attribute 7 is light grey on black, whereas a lit indicator has 112.
  for (int column = 69; column <= 79; ++column) {
    if (column == 74) continue;
    EXPECT_EQ(session_->Cell(25, column).glyph, " ") << "column " << column;
    EXPECT_EQ(session_->Attribute(25, column), 7) << "column " << column;
  }
}

TEST_F(WaitingTest, DoesNotSpin) {
  const long before = session_->CpuTicks();
  session_->Pump(std::chrono::seconds(1));
  const long after = session_->CpuTicks();
  ASSERT_GE(before, 0);
  // At the usual 100 clock ticks a second, 10 ticks are a tenth of a second of processor time; a
  // loop that polls without sleeping would use up nearly 100.
  EXPECT_LT(after - before, 10) << "clock ticks used in one second of waiting for a key";
  // A program that had ended would use no time either, so it must still be there for the count to
  // mean anything.
  EXPECT_FALSE(session_->Exited()) << session_->Dump();
}

TEST_F(WaitingTest, RedrawsEverythingOnWindowChangeOfSize) {
  // A window change that leaves the size as it was sends nothing.
  const std::size_t before = session_->Output().size();
  // The signal alone, with no new size behind it. Only output from this point on is searched,
  // because the screens drawn earlier may well have cleared the terminal.
  session_->Kill(SIGWINCH);
  session_->Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(session_->Output().substr(before).find("\x1b[2J"), std::string::npos);
  // Something else wrote over the terminal; a change of size makes the program draw it all.
  session_->EmulatorInput("\x1b[0m\x1b[2J\x1b[5;5Hgarbage");
  // The garbage went straight into the emulator, so the program knows nothing of it. Sending only
  // the differences from its last screen would leave it standing; the match below needs a full
  // redraw.
  session_->Resize(100, 30);
  EXPECT_EQ(WaitForScreen(*session_, RejectionScreen(), false), "");
  session_->Type("<Esc>");
  ASSERT_TRUE(
      RunSteps(*session_, {{"", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session_, 0));
}

TEST(StopTest, GivesTheTerminalBackWhileStoppedAndRedrawsWhenContinued) {
  TempDir directory;
  Terminal terminal;
  // SIGTSTP needs job control: by POSIX its default action does not stop a process in an orphaned
  // process group.
  terminal.job_control = true;
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(
      RunSteps(*session, {{"", PathPromptScreen()}, {"<Enter>", RejectionScreen()}}, false));
  session->Kill(SIGTSTP);
  // The signal takes effect in its own time, so the process state is polled until it reads T,
  // stopped.
  ASSERT_TRUE(session->WaitFor([&] { return session->ProcessState() == 'T'; }))
      << "not stopped: state " << session->ProcessState() << "\n"
      << session->Dump();
  // What the program sent just before it stopped has to be taken in first, or the modes would be
  // judged too early.
  session->Sync();
  EXPECT_TRUE(GaveTerminalBack(*session));
  // The shell writes on the terminal meanwhile; the program must draw everything again.
  session->EmulatorInput("\x1b[0m\x1b[2J\x1b[H[1]+  Stopped    tabvert\r\n$ fg\r\n");
  session->Kill(SIGCONT);
  EXPECT_EQ(WaitForScreen(*session, RejectionScreen(), false), "");
  // Both flags must be clear: with ICANON keys would be held until Enter, and with ECHO they would
  // be written over the screen. It is checked after the redraw, when the program has resumed.
  EXPECT_EQ(session->ModesNow().c_lflag & (ICANON | ECHO), 0u) << "not back in raw mode";
  ASSERT_TRUE(
      RunSteps(*session, {{"<Esc>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// Ctrl+Z at a key wait stops the program as the shell's job control stops any other, with the
// terminal given back and the shell's words on the last row; fg redraws it, and the field
// holds what it held. The key comes as its control code, or as a keyboard protocol's report.
class SuspendKeyTest : public ::testing::TestWithParam<bool> {};

TEST_P(SuspendKeyTest, StopsTheProgramAndFgRedrawsIt) {
  const bool kitty = GetParam();
  TempDir directory;
  SessionOptions options;
  options.argv = {TABVERT_BINARY};
  options.working_directory = directory.path();
  options.environment = {{"CUPS_SERVER", directory.File("no-scheduler.sock")}};
  options.job_control = true;
  options.kitty_keyboard = kitty;
  PtySession session(options);
  ASSERT_TRUE(
      RunSteps(session, {{"", PathPromptScreen()}, {"AB", PathPromptScreen("AB", 2)}}, false));
  session.Send(kitty ? "\x1b[122;5u" : "\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return session.ProcessState() == 'T'; }))
      << "not stopped: state " << session.ProcessState() << "\n"
      << session.Dump();
  session.Sync();
  EXPECT_TRUE(GaveTerminalBack(session));
  EXPECT_EQ(session.Cursor().row, 25) << session.Dump();
  EXPECT_EQ(session.Cursor().column, 1);
  EXPECT_EQ(session.Cell(25, 1).Attribute(), -1) << "the last row is not in the default colours";
  session.EmulatorInput("[1]+  Stopped    tabvert");
  session.Kill(SIGCONT);
  EXPECT_EQ(WaitForScreen(session, PathPromptScreen("AB", 2), false), "");
  ASSERT_TRUE(RunSteps(session,
                       {{"<Enter>", RejectionScreen()},
                        {"<Esc>", ClosingQuestionScreen()},
                        {"n", ExitBannerScreen()}},
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(session, 0));
}

INSTANTIATE_TEST_SUITE_P(Keys, SuspendKeyTest, ::testing::Bool(), [](const auto& test_info) {
  return test_info.param ? "KeyboardProtocol" : "ControlCode";
});

class FatalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalTest, GivesTheTerminalBackAndDiesByTheSignal) {
  const int signal_number = GetParam();
  TempDir directory;
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(
      RunSteps(*session, {{"", PathPromptScreen()}, {"<Enter>", RejectionScreen()}}, false));
  session->Kill(signal_number);
  const std::optional<int> status = session->WaitExit();
  EXPECT_TRUE(KilledBy(status, signal_number)) << DescribeStatus(status) << "\n" << session->Dump();
  EXPECT_TRUE(GaveTerminalBack(*session));
  // Where the shell writes "Terminated": the start of the last row, in the default colours.
  EXPECT_EQ(session->Cursor().row, 25) << session->Dump();
  EXPECT_EQ(session->Cursor().column, 1);
  EXPECT_EQ(session->Cell(25, 1).Attribute(), -1) << "the last row is not in the default colours";
  EXPECT_TRUE(ListDirectory(directory.path()).empty());
}

// SIGINT is sent from outside here. Ctrl+C typed at the terminal is an ordinary key in raw mode
// and takes another road, tested above.
INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& test_info) {
                           // Gives the name without its prefix, TERM for SIGTERM; a GNU extension
                           // of the C library.
                           return std::string(sigabbrev_np(test_info.param));
                         });

// ---- Terminal size ----

TEST(TerminalSizeTest, SmallTerminalShowsTheNeededSizeUntilItIsLargeEnough) {
  TempDir directory;
  Terminal small;
  small.columns = 60;
  small.rows = 20;
  auto session = StartTabvert(directory, small);
  // Looks for the two numbers anywhere on the screen, so the notice's wording and place are free.
  // The shell's command line must be gone as well, which shows that the terminal was cleared
  // first.
  auto notice_shown = [&] {
    std::string all;
    for (int row = 1; row <= session->Rows(); ++row) all += session->Row(row) + "\n";
    return all.find("80") != std::string::npos && all.find("25") != std::string::npos &&
           all.find("$ tabvert") == std::string::npos;
  };
  ASSERT_TRUE(session->WaitFor(notice_shown)) << session->Dump();
  EXPECT_FALSE(session->Exited());
  // Exactly the needed size, so the limit itself has to count as large enough.
  session->Resize(80, 25);
  ASSERT_TRUE(RunSteps(
      *session,
      {{"", PathPromptScreen()}, {"<Esc>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}},
      false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

TEST(TerminalSizeTest, LargerTerminalKeepsTheScreenAtTheTopLeft) {
  TempDir directory;
  Terminal large;
  large.columns = 100;
  large.rows = 30;
  auto session = StartTabvert(directory, large);
  ASSERT_TRUE(
      RunSteps(*session, {{"", PathPromptScreen()}, {"<Enter>", RejectionScreen()}}, false));
  // Row 24, column 12 is a blank of the rejection's grey line. Finding it at the same place on 100
  // x 30 shows that the screen is neither centred nor moved to the bottom.
  EXPECT_EQ(session->Cell(24, 12).glyph, " ");
  EXPECT_EQ(session->Attribute(24, 12), 112);
  session->Resize(80, 25);
  ASSERT_TRUE(RunSteps(
      *session,
      {{"", RejectionScreen()}, {"<Esc>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}},
      false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// ---- No terminal ----

void ExpectOneLineAndStatusOne(const Ended& ended) {
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1)
      << DescribeStatus(ended.status);
  EXPECT_EQ(ended.out, "");
  // Has to be an assertion that returns: on an empty string size() - 1 below would wrap round to
  // npos, and find would match it.
  ASSERT_FALSE(ended.err.empty());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(ended.err.rfind("tabvert: ", 0), 0u) << ended.err;
  // The first newline is also the last character: one line, and properly ended.
  EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << "one line: " << ended.err;
  EXPECT_EQ(ended.err.find('\x1b'), std::string::npos) << ended.err;
}

TEST(NoTerminalTest, InputNotATerminalIsReportedOnStandardError) {
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  const Ended ended = RunWithoutScreen({}, null_fd, -1);
  close(null_fd);
  ExpectOneLineAndStatusOne(ended);
}

TEST(NoTerminalTest, OutputNotATerminalIsReportedAndTheTerminalUntouched) {
  // A real terminal serves as input while the output is none, so the refusal can only be due to
  // the output. It is examined after the run for any trace the program left on it.
  const QuietTerminal terminal;
  const Ended ended = RunWithoutScreen({}, terminal.fd(), -1);
  ExpectOneLineAndStatusOne(ended);
  EXPECT_TRUE(terminal.Untouched());
}

}  // namespace
}  // namespace tabvert::e2e
