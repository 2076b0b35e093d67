// What a terminal's description says it can do, for the few facts the program asks about,
// and the decisions taken from them. Reading the description needs the terminfo database;
// the decisions are plain functions of the value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace tabvert::terminal {

// What some terminals are known to do beyond what their descriptions say, by TERM name.
struct KnownFeatures {
  bool cursor_shapes = false;        // DECSCUSR, though the description has no Ss
  bool meta_sends_escape = false;    // Alt sets the eighth bit unless mode 1036 is switched on
  bool legacy_editing_keys = false;  // Insert as CSI 4 h and Delete as CSI P outside keypad mode
  bool erase_below_at_exit = false;  // the cursor is lost on cells of an explicit background
  bool zero_shape_blinks = false;    // CSI 0 SP q makes a blinking block, not the usual shape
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
  std::string keypad_on;           // smkx: the keys send what the description names
  std::string keypad_off;          // rmkx
  bool meta_sends_escape = false;  // switch xterm's mode 1036 on, and back
  bool erase_below_at_exit = false;
  bool zero_shape_blinks = false;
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
