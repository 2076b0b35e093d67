// The path prompt's line editor on a real terminal: the cursor moves with the keys and takes
// the PC's two shapes, in each terminal's own way where it has them, and gives its shape back
// afterwards.
#include <gtest/gtest.h>
#include <vterm.h>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

enum class Shape { kUnderline, kLowerHalf };

// The Linux console sets the PC shapes with CSI ? n c: the last such sequence sent counts.
std::string LastLinuxCursorShape(const std::string& output) {
  std::string last;
  for (std::size_t at = output.find("\x1b[?"); at != std::string::npos;
       at = output.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) ++end;
    if (end < output.size() && output[end] == 'c') last = output.substr(at, end - at + 1);
  }
  return last;
}

::testing::AssertionResult HasShape(PtySession& session, const Terminal& terminal, Shape shape) {
  bool shown = false;
  if (terminal.term == "linux") {
    const std::string wanted = shape == Shape::kUnderline ? "\x1b[?2c" : "\x1b[?4c";
    shown = session.WaitFor([&] { return LastLinuxCursorShape(session.Output()) == wanted; });
  } else {
    // Steady underline and steady block (screen's too, though its description has none).
    const int wanted = shape == Shape::kUnderline ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                  : VTERM_PROP_CURSORSHAPE_BLOCK;
    shown = session.WaitFor(
        [&] { return session.Cursor().shape == wanted && !session.Cursor().blink; });
  }
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cursor not in the " << (shape == Shape::kUnderline ? "underline" : "lower-half")
         << " shape\n"
         << session.Dump();
}

class LineEditorTest : public ::testing::TestWithParam<Terminal> {};

TEST_P(LineEditorTest, CursorFollowsTheKeysAndShowsTheMode) {
  const Terminal& terminal = GetParam();
  TempDir directory;
  auto session = StartTabvert(directory, terminal);
  ASSERT_TRUE(RunSteps(*session, {{"", PathPromptScreen()}, {"ab", PathPromptScreen("AB")}},
                       terminal.Ascii()));
  EXPECT_TRUE(HasShape(*session, terminal, Shape::kUnderline));
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"<Home>", PathPromptScreen("AB", 0)},
                           {"<Ins>x", PathPromptScreen("XAB", 1)},
                       },
                       terminal.Ascii()));
  EXPECT_TRUE(HasShape(*session, terminal, Shape::kLowerHalf));
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"<End>", PathPromptScreen("XAB", 3)},
                           {"<Left><Left><Del>", PathPromptScreen("XB", 1)},
                           {"<Ins>", PathPromptScreen("XB", 1)},
                       },
                       terminal.Ascii()));
  EXPECT_TRUE(HasShape(*session, terminal, Shape::kUnderline));
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"<Esc>", ClosingQuestionScreen()},
                           // Esc kept nothing of the edit: the next prompt starts empty.
                           {"y", PathPromptScreen()},
                           {"<Esc>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       terminal.Ascii()));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  if (terminal.term == "linux") {
    EXPECT_EQ(LastLinuxCursorShape(session->Output()), "\x1b[?0c");
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineEditorTest, ::testing::ValuesIn(Utf8Terminals()),
                         [](const auto& test_info) { return TerminalName(test_info.param); });

}  // namespace
}  // namespace tabvert::e2e
