// What a terminal's description says it can do, for the few facts the program asks about,
// and the decisions taken from them. Reading the description needs the terminfo database;
// the decisions are plain functions of the value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabvert::terminal {

struct TerminalCapabilities {
  bool described = false;          // a description of the terminal was found
  bool cursor_addressing = true;   // cup, and not a hardcopy terminal
  int colours = -1;                // colors; -1 where the description has none
  bool can_hide_cursor = true;     // civis and cnorm
  bool shapes_by_decscusr = true;  // Ss, the DECSCUSR shapes
  bool erase_with_colour = false;  // bce: clearing fills with the current background
  bool linux_console = false;      // the Linux console, with its own cursor shapes
};

// The description of this TERM value. No value (or one that names no description) gives the
// capabilities of an ANSI terminal of today: 16 colours, cursor hiding and DECSCUSR shapes.
TerminalCapabilities ReadCapabilities(std::string_view term, int fd);

// The one-line reason the program cannot run on this terminal; none when it can.
std::optional<std::string> RefusalFor(const TerminalCapabilities& capabilities,
                                      std::string_view term);

}  // namespace tabvert::terminal
