// The drawing decisions taken from real terminal descriptions, as the terminfo database of the
// machine has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/key_decoder.h"
#include "terminal/program_modes.h"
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
      // Known to honour the shapes, though their descriptions do not say so.
      {"screen", kEight, true, kDecscusr, false},
      {"mlterm", kEight, true, kDecscusr, true},
      {"tmux-256color", kSixteen, true, kDecscusr, false},
      {"linux", kEight, true, kLinuxConsole, true},
      {"st-256color", kSixteen, true, kDecscusr, true},
      {"rxvt-unicode-256color", kSixteen, true, kDecscusr, true},
      {"xterm-kitty", kSixteen, true, kDecscusr, false},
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

// What is asked of the terminal at start: its cursor's shape always, the mode that makes Alt
// send Esc where the name does not tell; the device attributes last, which end the wait.
TEST(TerminalCapabilities, StartQueriesAskWhatTheNameDoesNotTell) {
  const std::string cursor_shape = "\x1bP$q q\x1b\\";
  EXPECT_EQ(StartQueries(ReadCapabilities("xterm-256color", -1)),
            "\x1b[?u" + cursor_shape + "\x1b[c");
  for (const char* term : {"mlterm", "xterm-kitty", "screen", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(StartQueries(ReadCapabilities(term, -1)),
              "\x1b[?u" + cursor_shape + "\x1b[?1036$p\x1b[c");
  }
}

// What goes to the terminal at start and on the way out, for each description.
TEST(TerminalCapabilities, StartAndExitSequencesPerDescription) {
  struct Case {
    const char* term;
    std::string enter;
    std::string leave;
    std::string end;
  };
  // The cursor's shape goes back by the description's Se, else as a steady block where
  // CSI 0 SP q would make it blink; keypad transmit only where a key the program reads needs
  // it (st's Delete), so that nowhere does Num Lock send a key.
  const std::string xterm_enter = "\x1b[?1036s\x1b[?1036h\x1b[?7l";
  const std::string xterm_leave = "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h\x1b[?1036r";
  const Case cases[] = {
      {"xterm-256color", xterm_enter, xterm_leave, ""},
      {"xterm", xterm_enter, xterm_leave, ""},
      {"st-256color", "\x1b[?1h\x1b=\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h\x1b[?1l\x1b>", ""},
      {"rxvt-unicode-256color", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h", "\x1b[0m\x1b[J"},
      {"xterm-kitty", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h", ""},
      {"linux", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[?0c\x1b[?7h", ""},
      {"screen", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h", ""},
      {"mlterm", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h", ""},
      {"tmux-256color", "\x1b[?7l", "\x1b[0m\x1b[?25h\x1b[2 q\x1b[?7h", ""},
      // The line-drawing set made ready at start, and left at the end.
      {"Eterm", "\x1b)0\x1b[?7l", "\x1b[0m\x1b[?25h\x0f\x1b[?7h", ""},
  };
  std::vector<std::string> missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCapabilities capabilities = ReadCapabilities(c.term, -1);
    if (!capabilities.described) {
      missing.emplace_back(c.term);
      continue;
    }
    const RenderOptions options = OptionsForTerminal(capabilities, true);
    EXPECT_EQ(EnterSequence(capabilities), c.enter);
    EXPECT_EQ(LeaveSequence(capabilities, options, false), c.leave);
    EXPECT_EQ(LeaveSequence(capabilities, options, true), "\x1b[<u" + c.leave);
    EXPECT_EQ(EndSequence(capabilities), c.end);
  }
  if (!missing.empty())
    GTEST_SKIP() << "no terminfo description of " << testing::PrintToString(missing);
}

// The keys a description names are understood before the decoder's own table, and st's keys
// outside keypad mode where TERM says st.
TEST(TerminalCapabilities, KeysTheDescriptionNames) {
  struct Case {
    const char* term;
    std::string_view bytes;
    // nullopt means the bytes are consumed without yielding a key.
    std::optional<KeyPair> key;
  };
  constexpr KeyPair kF1{0, 59};
  constexpr KeyPair kHome{0, 71};
  constexpr KeyPair kEnd{0, 79};
  constexpr KeyPair kInsert{0, 82};
  constexpr KeyPair kDelete{0, 83};
  // The same bytes can differ by terminal: ESC [ P is Delete for st but F1 for xterm, while st's
  // ESC [ 1;2P, with a modifier, stays F1.
  const Case cases[] = {
      {"sun", "\x1b[224z", kF1},
      {"sun", "\x1b[214z", kHome},
      {"sun", "\x1b[220z", kEnd},
      {"sun", "\x1b[247z", kInsert},
      {"cons25", "\x1b[M", kF1},
      {"cons25", "\x1b[L", kInsert},
      {"st-256color", "\x1b[4h", kInsert},
      {"st-256color", "\x1b[P", kDelete},
      {"st-256color", "\x1b[3~", kDelete},
      {"st-256color", "\x1b[1~", kHome},
      {"st-256color", "\x1b[1;2P", kF1},  // Shift+F1
      {"xterm-256color", "\x1b[P", kF1},
      {"xterm-256color", "\x1b[4h", std::nullopt},
      {"xterm-256color", "\x1b[224z", std::nullopt},
  };
  std::vector<std::string> missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.term << " " << testing::PrintToString(c.bytes));
    const TerminalCapabilities capabilities = ReadCapabilities(c.term, -1);
    if (!capabilities.described) {
      missing.emplace_back(c.term);
      continue;
    }
    KeyDecoder decoder({}, capabilities.keys);
    decoder.Feed(c.bytes);
    EXPECT_EQ(decoder.Next(0), c.key);
    // Next also returns nullopt while it waits for more bytes; -1 here tells a dropped sequence
    // from a pending one.
    EXPECT_EQ(decoder.MillisecondsToDecide(0), -1);  // every byte taken
  }
  if (!missing.empty())
    GTEST_SKIP() << "no terminfo description of " << testing::PrintToString(missing);
}

// st's keys outside keypad mode, where no description says what the keys send.
TEST(TerminalCapabilities, KnownKeysWithoutADescription) {
  const TerminalCapabilities capabilities = ReadCapabilities("st-variant-nobody-described", -1);
  // With a description present, the keys could come from it and the checks below would not show
  // the fallback.
  ASSERT_FALSE(capabilities.described);
  KeyDecoder decoder({}, capabilities.keys);
  decoder.Feed("\x1b[P\x1b[4h");
  // 83 is Delete and 82 Insert, in the order fed; without st's keys ESC [ P would be F1, scan code
  // 59.
  EXPECT_EQ(decoder.Next(0), (KeyPair{0, 83}));
  EXPECT_EQ(decoder.Next(0), (KeyPair{0, 82}));
}

TEST(TerminalCapabilities, TerminalWithoutCursorAddressingIsRefused) {
  EXPECT_EQ(RefusalFor(ReadCapabilities("dumb", -1), "dumb"),
            "this terminal (TERM=dumb) cannot place the cursor; run Tabvert in a full-screen "
            "terminal");
  // Built by hand, so it needs no database entry. described must be true, since a terminal without
  // a description is accepted on ANSI assumptions.
  TerminalCapabilities hardcopy;
  hardcopy.described = true;
  hardcopy.cursor_addressing = false;
  EXPECT_NE(RefusalFor(hardcopy, "tty33"), std::nullopt);
}

}  // namespace
}  // namespace tabvert::terminal
