#include "terminal/capabilities.h"

#include <curses.h>
#include <term.h>

#include <array>
#include <cstdint>
#include <string>

namespace tabvert::terminal {
namespace {

// tigetstr answers null when the capability is absent and -1 when the name is no string one.
const char* StringOf(const char* name) {
  const char* value = ::tigetstr(name);
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return nullptr;
  return value;
}

bool HasString(const char* name) {
  return StringOf(name) != nullptr;
}

std::string StringOrEmpty(const char* name) {
  const char* value = StringOf(name);
  return value != nullptr ? std::string(value) : std::string();
}

struct NamedKey {
  const char* capability;
  KeyPair key;
};

constexpr KeyPair Function(int number) {
  return KeyPair{0, static_cast<std::uint8_t>(kScanF1 + number - 1)};
}

constexpr std::array kNamedKeys = std::to_array<NamedKey>({
    {"kich1", {0, kScanInsert}}, {"kdch1", {0, kScanDelete}}, {"khome", {0, kScanHome}},
    {"kend", {0, kScanEnd}},     {"kpp", {0, kScanPageUp}},   {"knp", {0, kScanPageDown}},
    {"kcuu1", {0, kScanUp}},     {"kcud1", {0, kScanDown}},   {"kcub1", {0, kScanLeft}},
    {"kcuf1", {0, kScanRight}},  {"kf1", Function(1)},        {"kf2", Function(2)},
    {"kf3", Function(3)},        {"kf4", Function(4)},        {"kf5", Function(5)},
    {"kf6", Function(6)},        {"kf7", Function(7)},        {"kf8", Function(8)},
    {"kf9", Function(9)},        {"kf10", Function(10)},
});

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The name itself, or the name followed by a dash and a variant (st-256color).
bool IsFamily(std::string_view term, std::string_view family) {
  return term == family || StartsWith(term, std::string(family) + "-");
}

}  // namespace

KnownFeatures KnownFeaturesOf(std::string_view term) {
  KnownFeatures features;
  if (term == "xterm-kitty") {
    features.cursor_shapes = true;
  } else if (IsFamily(term, "xterm")) {
    features.meta_sends_escape = true;
  } else if (StartsWith(term, "rxvt-unicode")) {
    features.cursor_shapes = true;
    // Its block cursor takes the default foreground, which can be the colour of the cells
    // the program leaves behind.
    features.erase_below_at_exit = true;
    features.zero_shape_blinks = true;
  } else if (IsFamily(term, "st")) {
    features.cursor_shapes = true;
    features.legacy_editing_keys = true;
    features.keypad_mode = true;  // Delete is CSI P, F1's sequence, outside it
  } else if (IsFamily(term, "mlterm") || IsFamily(term, "screen")) {
    features.cursor_shapes = true;
    features.zero_shape_blinks = true;
  } else if (IsFamily(term, "Eterm")) {
    features.latin1_display = true;
  }
  return features;
}

TerminalCapabilities ReadCapabilities(std::string_view term, int fd) {
  TerminalCapabilities capabilities;
  capabilities.linux_console = term.substr(0, 5) == "linux";
  if (term.empty()) return capabilities;
  // What is known of the terminal holds also where its description is missing.
  const KnownFeatures known = KnownFeaturesOf(term);
  capabilities.meta_sends_escape = known.meta_sends_escape;
  capabilities.erase_below_at_exit = known.erase_below_at_exit;
  capabilities.latin1_display = known.latin1_display;
  if (known.zero_shape_blinks) capabilities.cursor_reset = sequences::kSteadyBlockCursor;
  if (known.legacy_editing_keys) {
    capabilities.keys.push_back({"\x1b[4h", {0, kScanInsert}});
    capabilities.keys.push_back({"\x1b[P", {0, kScanDelete}});
  }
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
  capabilities.shapes_by_decscusr = HasString("Ss") || known.cursor_shapes;
  capabilities.erase_with_colour = ::tigetflag("bce") > 0;
  if (known.keypad_mode) {
    capabilities.keypad_on = StringOrEmpty("smkx");
    capabilities.keypad_off = StringOrEmpty("rmkx");
  }
  if (const char* reset = StringOf("Se")) capabilities.cursor_reset = reset;
  capabilities.line_drawing_on = StringOrEmpty("smacs");
  capabilities.line_drawing_off = StringOrEmpty("rmacs");
  if (!capabilities.line_drawing_on.empty() && !capabilities.line_drawing_off.empty()) {
    capabilities.line_drawing_pairs = StringOrEmpty("acsc");
    capabilities.line_drawing_setup = StringOrEmpty("enacs");
  }
  for (const NamedKey& named : kNamedKeys) {
    const std::string bytes = StringOrEmpty(named.capability);
    // Only escape sequences: a single byte is a character or control code the decoder has.
    if (bytes.size() >= 2 && bytes[0] == '\x1b') capabilities.keys.push_back({bytes, named.key});
  }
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
