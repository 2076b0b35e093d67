// The real terminal on a pseudo-terminal made by the test: modes, output and keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "terminal/posix_terminal.h"

namespace tabvert::terminal {
namespace {

class Pty {
 public:
  explicit Pty(unsigned short columns = 80, unsigned short rows = 25) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed";
    }
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  // The far side goes away, as when a terminal window is closed.
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }
  int master() const { return master_; }
  int slave() const { return slave_; }

  void Resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the program has written, up to a pause of 100 ms, or up to the text looked
  // for (given a few seconds to come).
  std::string Output(std::string_view until = {}) {
    std::string out;
    for (;;) {
      if (!until.empty() && out.find(until) != std::string::npos) return out;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, until.empty() ? 100 : 5000) <= 0) return out;
      char bytes[8192];
      const ssize_t count = ::read(master_, bytes, sizeof bytes);
      if (count <= 0) return out;
      out.append(bytes, static_cast<std::size_t>(count));
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

termios ModesOf(int fd) {
  termios modes{};
  EXPECT_EQ(::tcgetattr(fd, &modes), 0);
  return modes;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class PosixTerminalTest : public ::testing::Test {
 protected:
  TerminalSettings settings_{.term = "xterm-256color", .utf8 = true, .escape_delay_ms = 30};
};

CellGrid Blank() {
  CellGrid cells;
  cells.fill(Cell{' ', 7});
  return cells;
}

TEST_F(PosixTerminalTest, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const auto opened = OpenPosixTerminal(fds[0], fds[1], settings_);
  ASSERT_FALSE(opened);
  const std::string error = Describe(opened.error());
  EXPECT_EQ(error.rfind("standard input and output must be a terminal: ", 0), 0u) << error;
  EXPECT_NE(error.find("tabvert --help"), std::string::npos) << error;
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(PosixTerminalTest, RawModeWhileOpenAndTheOriginalModesAfter) {
  Pty pty;
  const termios before = ModesOf(pty.slave());
  {
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    ASSERT_TRUE(opened) << Describe(opened.error());
    auto terminal = std::move(opened).value();
    const termios raw = ModesOf(pty.slave());
    // Nothing is cleared before there is something to show, so the screen is cleared once.
    terminal->Present(Blank(), Cursor{});
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    const std::string start = pty.Output();
    EXPECT_NE(start.find("\x1b[?7l"), std::string::npos);                // no autowrap
    EXPECT_EQ(start.find("\x1b="), std::string::npos);                   // no application keypad
    EXPECT_NE(start.find("\x1b[?1036s\x1b[?1036h"), std::string::npos);  // Alt as Esc
  }
  EXPECT_TRUE(SameModes(ModesOf(pty.slave()), before));
  const std::string end = pty.Output();
  EXPECT_NE(end.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[2 q"), std::string::npos);  // the description's, none answered
  EXPECT_NE(end.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1036r"), std::string::npos);
  // The screen and the cursor's place stay as the program left them.
  EXPECT_EQ(end.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(end.find('H'), std::string::npos);
}

TEST_F(PosixTerminalTest, PresentWritesTheChangedCells) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  CellGrid cells = Blank();
  terminal->Present(cells, Cursor{});
  // Cleared once, in the colour of the blanks, which then need not be sent.
  const std::string first = pty.Output();
  const std::string_view clear = "\x1b[0;37;40m\x1b[H\x1b[2J";
  const auto at = first.find(clear);
  EXPECT_NE(at, std::string::npos) << first;
  EXPECT_EQ(first.find("\x1b[2J", at + clear.size()), std::string::npos);
  EXPECT_EQ(first.find("  "), std::string::npos);

  cells[80 * 22] = Cell{0xFE, 0x70};
  terminal->Present(cells, Cursor{.row = 23, .column = 1});
  EXPECT_EQ(pty.Output(), "\x1b[?25l\x1b[23;1H\x1b[0;30;47m\u25A0\x1b[23;1H\x1b[?25h");

  terminal->Present(cells, Cursor{.row = 23, .column = 1});
  EXPECT_EQ(pty.Output(), "");
  terminal->Bell();
  EXPECT_EQ(pty.Output(), "\a");
}

TEST_F(PosixTerminalTest, KeysFromTheTerminal) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  EXPECT_EQ(terminal->NextKey(0), std::nullopt);
  EXPECT_EQ(terminal->NextKey(10), std::nullopt);

  pty.Type("\x1b[A");
  EXPECT_EQ(terminal->NextKey(-1), (KeyPair{0, 72}));
  pty.Type("\x03\x1a\r\xc3\xa9");
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{3, 46}));  // Ctrl+C is a key, not a signal
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{26, 44}));
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{13, 28}));
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{0x82, 0}));

  // A lone Esc comes out once its short wait is over.
  pty.Type("\x1b");
  EXPECT_EQ(terminal->NextKey(-1), (KeyPair{27, 1}));
  pty.Type(
      "\x1b"
      "c");
  EXPECT_EQ(terminal->NextKey(-1), (KeyPair{0, 46}));
  EXPECT_EQ(terminal->NextKey(0), std::nullopt);
}

TEST_F(PosixTerminalTest, LocksFromTheKeyboardProtocolWhereTheTerminalHasIt) {
  Pty pty;
  {
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    ASSERT_TRUE(opened) << Describe(opened.error());
    auto terminal = std::move(opened).value();
    EXPECT_NE(pty.Output().find("\x1b[?u"), std::string::npos);
    EXPECT_EQ(terminal->Locks().caps_lock, LockState::kUnknown);
    pty.Type("\x1b[?0u\x1b[?62;22c");
    EXPECT_EQ(terminal->NextKey(50), std::nullopt);
    EXPECT_EQ(pty.Output(), "\x1b[>25u");
    pty.Type("\x1b[97;65;65u");
    EXPECT_EQ(terminal->NextKey(1000), (KeyPair{'A', 0}));
    EXPECT_EQ(terminal->Locks().caps_lock, LockState::kOn);
    EXPECT_EQ(terminal->Locks().num_lock, LockState::kOff);
    pty.Type("\x1b[57358u");  // Caps Lock pressed again
    EXPECT_EQ(terminal->NextKey(50), std::nullopt);
    EXPECT_EQ(terminal->Locks().caps_lock, LockState::kOff);
  }
  EXPECT_EQ(pty.Output().rfind("\x1b[<u", 0), 0u);  // popped first thing on the way out
}

TEST_F(PosixTerminalTest, NoKeyboardProtocolWhereTheTerminalLacksIt) {
  Pty pty;
  {
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    ASSERT_TRUE(opened) << Describe(opened.error());
    auto terminal = std::move(opened).value();
    pty.Output();
    pty.Type("\x1b[?1;2c\x1b[1;5A");
    EXPECT_EQ(terminal->NextKey(1000), (KeyPair{0, 72}));
    EXPECT_EQ(terminal->NextKey(50), std::nullopt);
    EXPECT_EQ(pty.Output(), "");
    EXPECT_EQ(terminal->Locks().caps_lock, LockState::kUnknown);
    EXPECT_EQ(terminal->Locks().num_lock, LockState::kUnknown);
  }
  EXPECT_EQ(pty.Output().find("\x1b[<u"), std::string::npos);
}

// A program that ends at once must not leave the terminal's answer for the shell to read.
TEST_F(PosixTerminalTest, AnswerStillUnreadAtTheEndIsTakenOff) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  pty.Type("\x1b[?62;22c");
  terminal.reset();
  pollfd unread{pty.slave(), POLLIN, 0};
  EXPECT_EQ(::poll(&unread, 1, 0), 0);
}

TEST_F(PosixTerminalTest, KeysTypedAheadAndNeverReadAreDiscardedAtTheEnd) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  pty.Type("\x1b[?62;22cx");
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{'x', 0}));
  // A paste the program never read, each line a command a shell would run.
  std::string paste;
  while (paste.size() < 3000) paste += "echo pasted\r";
  pty.Type(paste);
  terminal.reset();
  pollfd unread{pty.slave(), POLLIN, 0};
  EXPECT_EQ(::poll(&unread, 1, 0), 0);
}

TEST_F(PosixTerminalTest, HoldsScreenAndKeysWhileTheWindowIsTooSmall) {
  Pty pty(70, 20);
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  const std::string notice = pty.Output();
  EXPECT_NE(notice.find("Tabvert needs a terminal of 80 x 25;"), std::string::npos);
  EXPECT_NE(notice.find("this one is 70 x 20."), std::string::npos);
  EXPECT_NE(notice.find("Press Q to quit."), std::string::npos);

  CellGrid cells = Blank();
  cells[0].character = 'K';
  terminal->Present(cells, Cursor{});
  EXPECT_EQ(pty.Output(), "");
  pty.Type("x");
  EXPECT_EQ(terminal->NextKey(50), std::nullopt);  // the wait still ends on time

  // A lone Esc typed at the notice, during a wait without a time-out, is not kept for the
  // program until the window is large enough.
  pty.Type("\x1b");
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.Resize(100, 30);
    ::raise(SIGWINCH);  // the pty is not the test's controlling terminal: nobody else sends it
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.Type("y");
  });
  EXPECT_EQ(terminal->NextKey(-1), (KeyPair{'y', 0}));  // the keys typed meanwhile are gone
  later.join();
  const std::string repaint = pty.Output();
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("K"), std::string::npos);
}

TEST_F(PosixTerminalTest, QOrControlCLeavesAtTheSizeNotice) {
  for (const std::string_view key : {"q", "Q", "\x03"}) {
    Pty pty(70, 20);
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    ASSERT_TRUE(opened) << Describe(opened.error());
    auto terminal = std::move(opened).value();
    pty.Type("n");  // other keys stay ignored
    EXPECT_EQ(terminal->NextKey(50), std::nullopt);
    pty.Type(key);
    EXPECT_EQ(terminal->NextKey(-1), KeyWait::Quit()) << int{key[0]};
  }
}

// A long task draws now and then without waiting for keys; Q at the notice ends it there.
TEST_F(PosixTerminalTest, QAtTheSizeNoticeEndsATaskThatOnlyDraws) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  // Typed, and arrived on the program's side of the terminal.
  const auto type = [&](std::string_view key) {
    pty.Type(key);
    pollfd ready{pty.slave(), POLLIN, 0};
    return ::poll(&ready, 1, 5000) == 1;
  };
  // While the screen can be seen, a key typed during drawing waits for the program.
  ASSERT_TRUE(type("q"));
  terminal->Present(Blank(), Cursor{});
  EXPECT_EQ(terminal->NextKey(1000), (KeyPair{'q', 0}));
  pty.Resize(70, 20);
  ::raise(SIGWINCH);
  ASSERT_TRUE(type("q"));
  EXPECT_EQ(terminal->Present(Blank(), Cursor{}), Flow::kQuit);
  // Every later call says so too, whatever comes in between.
  EXPECT_EQ(terminal->NextKey(0), KeyWait::Quit());
  EXPECT_EQ(terminal->Present(Blank(), Cursor{}), Flow::kQuit);
}

TEST_F(PosixTerminalTest, WindowChangeOfSizeRedrawsEverything) {
  Pty pty;
  auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
  ASSERT_TRUE(opened) << Describe(opened.error());
  auto terminal = std::move(opened).value();
  CellGrid cells = Blank();
  cells[81].character = 'W';
  terminal->Present(cells, Cursor{});
  pty.Output();
  // A window change that leaves the size as it was changes nothing on the screen.
  ::raise(SIGWINCH);
  terminal->Present(cells, Cursor{});
  EXPECT_EQ(pty.Output(), "");
  pty.Resize(100, 30);
  ::raise(SIGWINCH);
  terminal->Present(cells, Cursor{});
  const std::string repaint = pty.Output();
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("W"), std::string::npos);
}

TEST_F(PosixTerminalTest, InputAtItsEndReadsAsEscape) {
  // Also while the window is too small: no window change can come any more either.
  const unsigned short widths[] = {80, 70};
  for (const unsigned short columns : widths) {
    SCOPED_TRACE(columns);
    Pty pty(columns, 25);
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    ASSERT_TRUE(opened) << Describe(opened.error());
    auto terminal = std::move(opened).value();
    // Reading the slave now gives an error for ever: NextKey must neither wait for ever nor
    // spin without end, and Esc leads the program out.
    pty.HangUp();
    EXPECT_EQ(terminal->NextKey(2000), (KeyPair{27, 1}));
    EXPECT_EQ(terminal->NextKey(-1), (KeyPair{27, 1}));
  }
}

// Stop and continue from outside: the terminal is given back while the process stands still
// and taken again afterwards, with the screen redrawn.
TEST_F(PosixTerminalTest, StopAndContinue) {
  Pty pty;
  const termios before = ModesOf(pty.slave());
  testing::ChildProcess child([&] {
    ::setpgid(0, 0);  // a process group of its own in this session, so it can be stopped
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    if (!opened) return 2;
    auto terminal = std::move(opened).value();
    CellGrid cells = Blank();
    cells[0].character = 'S';
    terminal->Present(cells, Cursor{});
    for (;;) {
      terminal->Present(cells, Cursor{});
      const auto key = terminal->NextKey(-1).key;
      if (key && key->character == 'q') break;
    }
    terminal.reset();
    return 0;
  });
  ASSERT_TRUE(child.started());
  EXPECT_NE(pty.Output("S").find('S'), std::string::npos);
  ASSERT_EQ(::kill(child.pid(), SIGTSTP), 0);
  int status = 0;
  ASSERT_TRUE(child.Wait(status, WUNTRACED));
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(ModesOf(pty.slave()), before));
  const std::string stopped = pty.Output();
  // The shell's words go on the last row, in the default colours.
  EXPECT_EQ(stopped.rfind("\x1b[0m\x1b[25;1H\x1b[K", 0), 0u) << ::testing::PrintToString(stopped);
  EXPECT_NE(stopped.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(stopped.find("\x1b[?1036r"), std::string::npos);

  ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
  const std::string again = pty.Output("S");
  EXPECT_NE(again.find("\x1b[?7l"), std::string::npos);
  EXPECT_NE(again.find("\x1b[?1036s\x1b[?1036h"), std::string::npos);
  EXPECT_NE(again.find('S'), std::string::npos);
  EXPECT_EQ(ModesOf(pty.slave()).c_lflag & ICANON, 0u);
  pty.Type("q");
  ASSERT_TRUE(child.Wait(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameModes(ModesOf(pty.slave()), before));
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The keyboard protocol's flags are pushed once per pop, and xterm's meta mode saved once per
// restore, whatever stops and continues come in between: a stop from outside (SIGSTOP) finds
// them still pushed and saved at the continue, and the program's own stop (SIGTSTP) gives them
// back before and takes them once after.
TEST_F(PosixTerminalTest, KeyboardFlagsStayBalancedOverStopsAndContinues) {
  Pty pty;
  testing::ChildProcess child([&] {
    ::setpgid(0, 0);
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    if (!opened) return 2;
    auto terminal = std::move(opened).value();
    CellGrid cells = Blank();
    cells[0].character = 'S';
    for (;;) {
      terminal->Present(cells, Cursor{});
      const auto key = terminal->NextKey(-1).key;
      if (key && key->character == 'q') break;
    }
    terminal.reset();
    return 0;
  });
  ASSERT_TRUE(child.started());
  std::string all = pty.Output("S");
  pty.Type("\x1b[?0u\x1b[?62;22c");
  all += pty.Output("\x1b[>25u");
  int status = 0;
  for (const int stop : {SIGSTOP, SIGTSTP}) {
    SCOPED_TRACE(stop);
    ASSERT_EQ(::kill(child.pid(), stop), 0);
    ASSERT_TRUE(child.Wait(status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    all += pty.Output();
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    all += pty.Output("S");
    all += pty.Output();  // a second redraw, if any, of the same continue
  }
  pty.Type("q");
  ASSERT_TRUE(child.Wait(status));
  EXPECT_TRUE(WIFEXITED(status));
  all += pty.Output();
  EXPECT_EQ(Occurrences(all, "\x1b[>25u"), 2u);
  EXPECT_EQ(Occurrences(all, "\x1b[<u"), 2u);
  EXPECT_GT(all.rfind("\x1b[<u"), all.rfind("\x1b[>25u"));
  EXPECT_EQ(Occurrences(all, "\x1b[?1036s"), 2u);
  EXPECT_EQ(Occurrences(all, "\x1b[?1036r"), 2u);
  EXPECT_GT(all.rfind("\x1b[?1036r"), all.rfind("\x1b[?1036s"));
}

// A fatal signal gives the terminal's own modes back as the normal end does.
TEST_F(PosixTerminalTest, FatalSignalGivesTheModesBack) {
  Pty pty;
  testing::ChildProcess child([&] {
    auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
    if (!opened) return 2;
    auto terminal = std::move(opened).value();
    CellGrid cells = Blank();
    cells[0].character = 'S';
    terminal->Present(cells, Cursor{});
    for (;;) terminal->NextKey(-1);
  });
  ASSERT_TRUE(child.started());
  const std::string start = pty.Output("S");
  ASSERT_NE(start.find("\x1b[?1036h"), std::string::npos);
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  const std::string end = pty.Output();
  // The shell's "Terminated" goes on the last row, in the default colours.
  EXPECT_EQ(end.rfind("\x1b[0m\x1b[25;1H\x1b[K", 0), 0u) << ::testing::PrintToString(end);
  EXPECT_NE(end.find("\x1b[?7h"), std::string::npos) << ::testing::PrintToString(end);
  EXPECT_NE(end.find("\x1b[?1036r"), std::string::npos) << ::testing::PrintToString(end);
}

// What the terminal answers at start decides what it gets: the cursor's shape it told is the
// one given back (at the end and to a fatal signal), and a terminal that says it has the mode
// that makes Alt send Esc gets it switched on, and back. A terminal that answers nothing gets
// what its description says.
TEST_F(PosixTerminalTest, AnswersAtStartDecideTheCursorAndTheAltMode) {
  struct Case {
    const char* term;
    std::string answers;
    std::string cursor_back;
    bool alt_mode;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1bP1$r6 q\x1b\\\x1b[?1;2c", "\x1b[6 q", true},
      {"xterm-256color", "\x1bP1$r1 q\x1b\\\x1b[?1;2c", "\x1b[1 q", true},
      {"xterm-256color", "\x1b[?1;2c", "\x1b[2 q", true},
      {"mlterm", "\x1b[?1036;2$y\x1b[?1;2c", "\x1b[2 q", true},
      {"mlterm", "\x1b[?1;2c", "\x1b[2 q", false},
      {"xterm-kitty", "\x1b[?1036;0$y\x1b[?1;2c", "\x1b[0 q", false},
      // No shapes in the description (vt220), but the terminal tells its own.
      {"vt220", "\x1bP1$r4 q\x1b\\\x1b[?1;2c", "\x1b[4 q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.term << " " << ::testing::PrintToString(c.answers));
    Pty pty;
    settings_.term = c.term;
    std::string all;
    {
      auto opened = OpenPosixTerminal(pty.slave(), pty.slave(), settings_);
      ASSERT_TRUE(opened) << Describe(opened.error());
      auto terminal = std::move(opened).value();
      all += pty.Output();
      pty.Type(c.answers);
      EXPECT_EQ(terminal->NextKey(100), std::nullopt);
      all += pty.Output();
      terminal->Present(Blank(), Cursor{.shape = CursorShape::kUnderline});
      terminal->Present(Blank(), Cursor{});
      all += pty.Output();
      EXPECT_TRUE(all.ends_with(c.cursor_back))
          << "the usual shape while the program runs; " << ::testing::PrintToString(all);
    }
    const std::string end = pty.Output();
    EXPECT_NE(end.find(c.cursor_back), std::string::npos) << ::testing::PrintToString(end);
    EXPECT_EQ(all.find("\x1b[?1036s\x1b[?1036h") != std::string::npos, c.alt_mode);
    EXPECT_EQ(end.find("\x1b[?1036r") != std::string::npos, c.alt_mode);
  }
}

}  // namespace
}  // namespace tabvert::terminal
