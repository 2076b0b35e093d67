/*
 * Builds the terminal settings from named variables fetched through a lookup function, so the same
 * rules serve the process environment or any other source. A variable that is unset and one that
 * is empty count alike.
 */
#include "terminal/terminal_settings.h"

#include <charconv>
#include <cstdlib>

namespace tabvert::terminal {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The codeset of a locale name language[_territory][.codeset][@modifier], in lower case
// without its dashes: "UTF-8" and "utf8" are the same.
std::string Codeset(std::string_view locale) {
  // "de_DE.UTF-8@euro" is cut to "UTF-8" and folded to "utf8"; a name without a dot, such as "C",
  // gives an empty codeset.
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (const char c : codeset) {
    if (c != '-' && c != '_') folded.push_back(Lower(c));
  }
  return folded;
}

}  // namespace

TerminalSettings SettingsFromEnvironment(const EnvironmentLookup& lookup) {
  const auto get = [&](const char* name) { return lookup(name).value_or(std::string_view()); };
  TerminalSettings settings;
  settings.term = std::string(get("TERM"));
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string_view locale = get(name);
    // The first name with a value decides, even against UTF-8: LC_ALL=C beats LANG=en_US.UTF-8.
    if (locale.empty()) continue;
    settings.utf8 = Codeset(locale) == "utf8";
    break;
  }
  const std::string_view delay_text = get("ESCDELAY");
  int delay = 0;
  const char* const end = delay_text.data() + delay_text.size();
  const auto [stop, error] = std::from_chars(delay_text.data(), end, delay);
  // The whole text must be the number: "50ms" stops short of the end and falls back to the
  // default, as does a value too large for int.
  if (!delay_text.empty() && error == std::errc() && stop == end && delay >= 0 && delay <= 10000) {
    settings.escape_delay_ms = delay;
  } else {
    settings.escape_delay_ms = get("SSH_CONNECTION").empty() && get("SSH_TTY").empty() ? 30 : 100;
  }
  return settings;
}

TerminalSettings ReadTerminalSettings() {
  return SettingsFromEnvironment([](const char* name) -> std::optional<std::string_view> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  });
}

}  // namespace tabvert::terminal
