#include "terminal/capabilities.h"

#include <curses.h>
#include <term.h>

#include <cstdint>

namespace tabvert::terminal {
namespace {

// tigetstr answers null when the capability is absent and -1 when the name is no string one.
bool HasString(const char* name) {
  const char* value = ::tigetstr(name);
  return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

}  // namespace

TerminalCapabilities ReadCapabilities(std::string_view term, int fd) {
  TerminalCapabilities capabilities;
  capabilities.linux_console = term.substr(0, 5) == "linux";
  if (term.empty()) return capabilities;
  const std::string name(term);
  int status = 0;
  // A hardcopy terminal is found (status 1) but refused by setupterm itself.
  const bool loaded = ::setupterm(name.c_str(), fd, &status) == OK;
  if (!loaded) {
    if (status == 1) {
      capabilities.described = true;
      capabilities.cursor_addressing = false;
      capabilities.can_hide_cursor = false;
      capabilities.shapes_by_decscusr = false;
    }
    return capabilities;
  }
  capabilities.described = true;
  capabilities.cursor_addressing = HasString("cup") && ::tigetflag("hc") <= 0;
  capabilities.colours = ::tigetnum("colors");
  capabilities.can_hide_cursor = HasString("civis") && HasString("cnorm");
  capabilities.shapes_by_decscusr = HasString("Ss");
  capabilities.erase_with_colour = ::tigetflag("bce") > 0;
  ::del_curterm(cur_term);
  cur_term = nullptr;
  return capabilities;
}

std::optional<std::string> RefusalFor(const TerminalCapabilities& capabilities,
                                      std::string_view term) {
  if (capabilities.cursor_addressing) return std::nullopt;
  return "this terminal (TERM=" + std::string(term) +
         ") cannot place the cursor; run Tabvert in a full-screen terminal";
}

}  // namespace tabvert::terminal
