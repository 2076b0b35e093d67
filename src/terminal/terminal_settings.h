// The terminal's settings that come from the process environment, read once at start and
// handed to the terminal, so that nothing below reads the environment itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tabvert::terminal {

struct TerminalSettings {
  std::string term;          // TERM; empty when unset
  bool utf8 = false;         // the locale's character set is UTF-8
  int escape_delay_ms = 30;  // how long a lone Esc waits for the rest of a sequence
};

// Looks up an environment variable; no value when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string_view>(const char* name)>;

// The settings these variables give: TERM; the character set of the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as setlocale would take it; ESCDELAY in
// milliseconds when it is a number from 0 to 10,000, else 30, or 100 over a remote login
// (SSH_CONNECTION or SSH_TTY), where the bytes of one sequence can come apart.
TerminalSettings SettingsFromEnvironment(const EnvironmentLookup& lookup);

// The settings of this process's environment.
TerminalSettings ReadTerminalSettings();

}  // namespace tabvert::terminal
