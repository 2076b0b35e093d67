// The drawing decisions taken from real terminal descriptions, as the terminfo database of the
// machine has them.
#include <gtest/gtest.h>

#include <string>

#include "terminal/capabilities.h"
#include "terminal/screen_renderer.h"

namespace tabvert::terminal {
namespace {

TEST(TerminalCapabilities, DecisionsPerDescription) {
  using enum ColourDepth;
  using enum CursorShapeDialect;
  struct Case {
    const char* term;
    ColourDepth colours;
    bool hide_cursor;
    CursorShapeDialect shapes;
    bool erase_with_colour;
  };
  const Case cases[] = {
      {"xterm-256color", kSixteen, true, kDecscusr, true},
      {"xterm", kEight, true, kDecscusr, true},
      {"screen", kEight, true, kNone, false},
      {"tmux-256color", kSixteen, true, kDecscusr, false},
      {"linux", kEight, true, kLinuxConsole, true},
      {"vt100", ColourDepth::kMonochrome, false, kNone, true},
      {"vt220", ColourDepth::kMonochrome, true, kNone, true},
      // No description: the forms of an ANSI terminal of today.
      {"", kSixteen, true, kDecscusr, false},
      {"no-such-terminal", kSixteen, true, kDecscusr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCapabilities capabilities = ReadCapabilities(c.term, -1);
    EXPECT_EQ(RefusalFor(capabilities, c.term), std::nullopt);
    const RenderOptions options = OptionsForTerminal(capabilities, true);
    EXPECT_EQ(options.colours, c.colours);
    EXPECT_EQ(options.hide_cursor, c.hide_cursor);
    EXPECT_EQ(options.cursor_dialect, c.shapes);
    EXPECT_EQ(options.erase_with_colour, c.erase_with_colour);
    EXPECT_TRUE(options.utf8);
  }
}

TEST(TerminalCapabilities, TerminalWithoutCursorAddressingIsRefused) {
  EXPECT_EQ(RefusalFor(ReadCapabilities("dumb", -1), "dumb"),
            "this terminal (TERM=dumb) cannot place the cursor; run Tabvert in a full-screen "
            "terminal");
  TerminalCapabilities hardcopy;
  hardcopy.described = true;
  hardcopy.cursor_addressing = false;
  EXPECT_NE(RefusalFor(hardcopy, "tty33"), std::nullopt);
}

}  // namespace
}  // namespace tabvert::terminal
