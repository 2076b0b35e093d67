// The lock indicators on a terminal that reports the lock states: one that speaks the kitty
// keyboard protocol, whose key reports carry Caps Lock and Num Lock as modifier bits.
#include <gtest/gtest.h>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

// A key report: key code, 1 + the modifier bits (64 Caps Lock, 128 Num Lock), and the text.
std::string Report(int code, int modifiers, int text = 0) {
  std::string report = "\x1b[" + std::to_string(code) + ";" + std::to_string(modifiers);
  if (text != 0) report += ";" + std::to_string(text);
  return report + "u";
}

constexpr int kCapsLockKey = 57358;
constexpr int kNumLockKey = 57360;
constexpr int kCapsLockOn = 64;
constexpr int kNumLockOn = 128;

ExpectedScreen ClosingWithLocks(bool caps, bool num) {
  ExpectedScreen screen;
  screen.Centred(23, kAnotherQuestion, 112).CursorVisible(false);
  if (caps) {
    screen.Text(25, 69, " CAP ", 112);
  } else {
    screen.Colour(25, 69, 73, 7);
  }
  if (num) {
    screen.Text(25, 75, " NUM ", 112);
  } else {
    screen.Colour(25, 75, 79, 7);
  }
  return screen;
}

TEST(LockIndicatorTest, FollowTheLockBitsOfTheKeyReportsWhileAKeyIsAwaited) {
  TempDir directory;
  SessionOptions options;
  options.argv = {TABVERT_BINARY};
  options.working_directory = directory.path();
  options.environment = {{"CUPS_SERVER", directory.File("no-scheduler.sock")}};
  options.kitty_keyboard = true;
  PtySession session(options);
  ASSERT_EQ(WaitForScreen(session, PathPromptScreen(), false), "");
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find("\x1b[>") != std::string::npos; }))
      << "the keyboard protocol was not switched on\n"
      << session.Dump();
  session.Send(Report(27, 1));  // Esc
  ASSERT_EQ(WaitForScreen(session, ClosingWithLocks(false, false), false), "");

  // Presses of the lock keys themselves, each reported with the state it leaves.
  session.Send(Report(kCapsLockKey, 1 + kCapsLockOn));
  EXPECT_EQ(WaitForScreen(session, ClosingWithLocks(true, false), false), "");
  session.Send(Report(kNumLockKey, 1 + kCapsLockOn + kNumLockOn));
  EXPECT_EQ(WaitForScreen(session, ClosingWithLocks(true, true), false), "");
  session.Send(Report(kCapsLockKey, 1 + kNumLockOn));
  EXPECT_EQ(WaitForScreen(session, ClosingWithLocks(false, true), false), "");
  // An ordinary key carries the states too: "x" with both locks off, ignored as an answer.
  session.Send(Report('x', 1, 'x'));
  EXPECT_EQ(WaitForScreen(session, ClosingWithLocks(false, false), false), "");

  session.Send(Report('n', 1, 'n'));
  ASSERT_EQ(WaitForScreen(session, ExitBannerScreen(), false), "");
  EXPECT_TRUE(EndedAndGaveTerminalBack(session, 0));
}

}  // namespace
}  // namespace tabvert::e2e
