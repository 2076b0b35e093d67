/*
 * Checks how SettingsFromEnvironment turns environment variables into a UTF-8 flag, an escape
 * delay and the terminal name. Variables are read through a lookup function passed in, so the
 * tests supply their own values and the real environment plays no part. The lookup keeps unset
 * (nullopt) apart from set but empty.
 */
#include "terminal/terminal_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tabvert::terminal {
namespace {

TEST(TerminalSettings, FromTheEnvironment) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    Environment environment;
    bool utf8;
    int escape_delay_ms;
  };
  // The codeset is what stands between the dot and any @, matched without regard to case or
  // hyphen. A valid ESCDELAY from 0 to 10000 wins over SSH; otherwise a non-empty SSH variable
  // gives 100 and its absence 30. An empty ESCDELAY with SSH_TTY set thus gives 100.
  const Case cases[] = {
      {{}, false, 30},
      {{{"LANG", "en_GB.UTF-8"}}, true, 30},
      {{{"LANG", "C.utf8"}}, true, 30},
      {{{"LANG", "de_DE.utf-8@euro"}}, true, 30},
      {{{"LANG", "C"}}, false, 30},
      {{{"LANG", "POSIX"}}, false, 30},
      {{{"LANG", "ru_RU.KOI8-R"}}, false, 30},
      {{{"LANG", "fr_FR.ISO-8859-15@utf8"}}, false, 30},  // a modifier, not the codeset
      // The first one set and not empty decides, as setlocale has it.
      {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, false, 30},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true, 30},
      {{{"LC_CTYPE", ""}, {"LANG", "en_US.UTF-8"}}, true, 30},
      {{{"ESCDELAY", "0"}}, false, 0},
      {{{"ESCDELAY", "250"}, {"SSH_TTY", "/dev/pts/3"}}, false, 250},
      {{{"ESCDELAY", "10000"}}, false, 10000},
      {{{"SSH_CONNECTION", "10.0.0.1 5 10.0.0.2 22"}}, false, 100},
      {{{"SSH_TTY", "/dev/pts/3"}}, false, 100},
      {{{"SSH_TTY", ""}}, false, 30},
      // What is not a plain number of milliseconds in range is not honoured.
      {{{"ESCDELAY", "10001"}}, false, 30},
      {{{"ESCDELAY", "-5"}}, false, 30},
      {{{"ESCDELAY", "25ms"}}, false, 30},
      {{{"ESCDELAY", ""}, {"SSH_TTY", "/dev/pts/3"}}, false, 100},
  };
  for (const Case& c : cases) {
    const TerminalSettings settings =
        SettingsFromEnvironment([&](const char* name) -> std::optional<std::string_view> {
          const auto found = c.environment.find(name);
          if (found == c.environment.end()) return std::nullopt;
          // The view points into the table's own string, which outlives the call.
          return std::string_view(found->second);
        });
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(settings.utf8, c.utf8) << described;
    EXPECT_EQ(settings.escape_delay_ms, c.escape_delay_ms) << described;
  }
}

TEST(TerminalSettings, TermAsItIs) {
  const auto with_term = [](std::optional<std::string_view> term) {
    return SettingsFromEnvironment([&](const char* name) -> std::optional<std::string_view> {
      // Comparing as a string_view compares the text; two char pointers would compare addresses.
      // Every other variable reads as unset.
      return std::string_view(name) == "TERM" ? term : std::nullopt;
    });
  };
  EXPECT_EQ(with_term("xterm-256color").term, "xterm-256color");
  // A missing TERM gives an empty name, with no default put in its place.
  EXPECT_EQ(with_term(std::nullopt).term, "");
}

}  // namespace
}  // namespace tabvert::terminal
