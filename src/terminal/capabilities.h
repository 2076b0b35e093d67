// What a terminal's description says it can do, for the few facts the program asks about,
// and the decisions taken from them. Reading the description needs the terminfo database;
// the decisions are plain functions of the value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/sequences.h"

namespace tabvert::terminal {

// What some terminals are known to do beyond what their descriptions say, by TERM name.
struct KnownFeatures {
  bool cursor_shapes = false;        // DECSCUSR, though the description has no Ss
  bool meta_sends_escape = false;    // Alt sets the eighth bit unless mode 1036 is switched on
  bool legacy_editing_keys = false;  // Insert as CSI 4 h and Delete as CSI P outside keypad mode
  bool keypad_mode = false;          // keypad transmit is needed for keys the program reads
  bool erase_below_at_exit = false;  // the cursor is lost on cells of an explicit background
  bool zero_shape_blinks = false;    // CSI 0 SP q makes a blinking block, not the usual shape
  bool latin1_display = false;       // shows each byte as a Latin-1 character, UTF-8 never
};

KnownFeatures KnownFeaturesOf(std::string_view term);

struct TerminalCapabilities {
  bool described = false;          // a description of the terminal was found
  bool cursor_addressing = true;   // cup, and not a hardcopy terminal
  int colours = -1;                // colors; -1 where the description has none
  bool can_hide_cursor = true;     // civis and cnorm
  bool shapes_by_decscusr = true;  // Ss, the DECSCUSR shapes, or known to honour them
  bool erase_with_colour = false;  // bce: clearing fills with the current background
  bool linux_console = false;      // the Linux console, with its own cursor shapes
  // smkx and rmkx, only where the keys the program reads need keypad transmit: elsewhere the
  // application keypad would make keys of Num Lock and of the keypad's operators.
  std::string keypad_on;
  std::string keypad_off;
  bool meta_sends_escape = false;  // switch xterm's mode 1036 on, and back
  bool erase_below_at_exit = false;
  // What gives the terminal's own cursor shape back where the terminal does not tell it: Se,
  // else the steady block where CSI 0 SP q blinks, else CSI 0 SP q.
  std::string cursor_reset{sequences::kCursorShapeReset};
  // The line-drawing set, for a terminal that cannot show UTF-8: acsc's pairs of a VT100
  // character and the terminal's, and how to switch to the set and back.
  bool latin1_display = false;
  std::string line_drawing_pairs;  // acsc
  std::string line_drawing_setup;  // enacs
  std::string line_drawing_on;     // smacs
  std::string line_drawing_off;    // rmacs
  // The key sequences the description names, and those the terminal is known to send,
  // understood before the decoder's own table.
  std::vector<KeySequence> keys;
};

// The description of this TERM value. No value (or one that names no description) gives the
// capabilities of an ANSI terminal of today: 16 colours, cursor hiding and DECSCUSR shapes.
TerminalCapabilities ReadCapabilities(std::string_view term, int fd);

// The one-line reason the program cannot run on this terminal; none when it can.
std::optional<std::string> RefusalFor(const TerminalCapabilities& capabilities,
                                      std::string_view term);

}  // namespace tabvert::terminal
