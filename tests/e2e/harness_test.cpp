// Checks of the harness itself, against the shell: a broken harness would pass or fail the
// program's cases for the wrong reason.
#include <gtest/gtest.h>
#include <signal.h>

#include "pty_session.h"

namespace tabvert::e2e {
namespace {

// Wraps a script in /bin/sh -c, so that a test dictates the very bytes the terminal gets and the
// exit status it sees. With shell_output_before off, the script's own text begins on row 1, where
// the tests look for it.
SessionOptions Shell(const std::string& script) {
  SessionOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.shell_output_before = false;
  return options;
}

TEST(HarnessTest, ReadsTextColoursAndCursor) {
  // The cursor goes to row 5, column 3, so Row(5) starts with two blanks; the octal bytes are
  // U+25A0 in UTF-8, which code page 437 holds as 0xFE. The final read keeps the shell alive until
  // Enter is typed.
  PtySession session(
      Shell("printf '\\033[2J\\033[5;3H\\033[0;93;40mYellow\\033[0;30;47m Bar \\033[0;97;40mW"
            "\\342\\226\\240\\033[23;1H'; read line"));
  ASSERT_TRUE(session.WaitForText(5, "Yellow Bar W\u25A0")) << session.Dump();
  EXPECT_EQ(session.Row(5), "  Yellow Bar W\u25A0");
  EXPECT_EQ(session.RowCp437(5), "  Yellow Bar W\xFE");
  EXPECT_EQ(session.Attribute(5, 3), 14);   // yellow on black
  EXPECT_EQ(session.Attribute(5, 9), 112);  // black on light grey
  EXPECT_EQ(session.Attribute(5, 14), 15);  // bright white on black
  EXPECT_EQ(session.Attribute(5, 15), 15);
  EXPECT_EQ(session.Attribute(5, 1), -1);  // never coloured: the terminal's default
  // The cursor moves to row 23 only after the text is printed, so the text may be seen first;
  // hence a second wait.
  ASSERT_TRUE(session.WaitFor([&] { return session.Cursor().row == 23; })) << session.Dump();
  EXPECT_EQ(session.Cursor().column, 1);
  session.Type("done<Enter>");
  EXPECT_TRUE(ExitedWith(session.WaitExit(), 0)) << session.Dump();
}

TEST(HarnessTest, BoldBrightensOnlyOnEightColourTerminals) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SessionOptions options = Shell("printf '\\033[0;1;37;44mB\\033[0;34;41mr'; read line");
    options.term = term;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText(1, "Br")) << session.Dump();
    // Attributes are background * 16 + foreground in PC order: blue background is 1 and light grey
    // 7, giving 0x17; where bold brightens, 7 + 8 = 15 gives 0x1F.
    EXPECT_EQ(session.Attribute(1, 1), std::string(term) == "linux" ? 0x1F : 0x17) << term;
    EXPECT_EQ(session.Attribute(1, 2), 0x41) << term;  // blue on red: ANSI order swapped
  }
}

TEST(HarnessTest, KeysReachTheProgramAndTheEndIsSeenWhole) {
  // The shell echoes what it reads as hexadecimal bytes, then ends.
  PtySession session(
      Shell("stty raw -echo; printf 'ready'; "
            "dd bs=1 count=4 2>/dev/null | od -An -tx1; stty sane"));
  // "ready" is printed after stty raw, so no key arrives while the terminal would still turn the
  // carriage return into a newline.
  ASSERT_TRUE(session.WaitForText(1, "ready")) << session.Dump();
  session.SendKey(Key::kUp);
  session.Send("\r");
  EXPECT_TRUE(ExitedWith(session.WaitExit(), 0)) << session.Dump();
  // dd ends after four bytes: three from the Up key and one from the carriage return.
  EXPECT_NE(session.Output().find("1b 5b 41 0d"), std::string::npos) << session.Dump();
}

TEST(HarnessTest, SeesTerminalModesLeftBehind) {
  PtySession good(
      Shell("stty raw -echo; printf '\\033[?7l\\033[?25l\\033[31m'; "
            "stty sane; printf '\\033[?7h\\033[?25h\\033[0m'"));
  EXPECT_TRUE(ExitedWith(good.WaitExit(), 0)) << good.Dump();
  TerminalModes modes = good.Modes();
  EXPECT_TRUE(modes.autowrap_restored);
  EXPECT_TRUE(modes.cursor_visible);
  EXPECT_TRUE(modes.default_pen);
  EXPECT_EQ(good.ModesNow().c_lflag, good.ModesBefore().c_lflag);

  PtySession bad(Shell("stty raw -echo; printf '\\033[?7;25l\\033[31m\\033[?1h\\033[>1u'"));
  EXPECT_TRUE(ExitedWith(bad.WaitExit(), 0)) << bad.Dump();
  modes = bad.Modes();
  EXPECT_FALSE(modes.autowrap_restored);
  EXPECT_FALSE(modes.cursor_visible);
  EXPECT_FALSE(modes.default_pen);
  EXPECT_FALSE(modes.cursor_keys_normal);
  EXPECT_EQ(modes.kitty_flags_left, 1);
  // Raw mode cleared flags such as ICANON and ECHO, and no stty sane follows here.
  EXPECT_NE(bad.ModesNow().c_lflag, bad.ModesBefore().c_lflag);
}

TEST(HarnessTest, ResizeSignalsTheProgram) {
  PtySession session(
      Shell("trap 'stty size; exit 3' WINCH; printf 'waiting'; "
            "while :; do sleep 0.05; done"));
  ASSERT_TRUE(session.WaitForText(1, "waiting")) << session.Dump();
  session.Resize(100, 30);
  EXPECT_TRUE(ExitedWith(session.WaitExit(), 3)) << session.Dump();
  // stty size prints rows before columns, the reverse of Resize's arguments.
  EXPECT_NE(session.Output().find("30 100"), std::string::npos) << session.Dump();
}

TEST(HarnessTest, ReportsDeathBySignalAndStandardError) {
  PtySession session(Shell("echo oops >&2; printf 'up'; sleep 10"));
  // Had standard error gone to the terminal, "oops" would hold row 1 and push "up" to row 2.
  ASSERT_TRUE(session.WaitForText(1, "up")) << session.Dump();
  session.Kill(SIGTERM);
  EXPECT_TRUE(KilledBy(session.WaitExit(), SIGTERM)) << session.Dump();
  EXPECT_EQ(session.ErrorOutput(), "oops\n");
}

}  // namespace
}  // namespace tabvert::e2e
