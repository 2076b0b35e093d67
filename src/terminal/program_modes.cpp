#include "terminal/program_modes.h"

#include <string>

#include "terminal/sequences.h"

namespace tabvert::terminal {
namespace {

// Saved and restored rather than reset, so that a user who set it gets it back as it was.
constexpr const char* kSaveMetaSendsEscape = "\x1b[?1036s";
constexpr const char* kSetMetaSendsEscape = "\x1b[?1036h";
constexpr const char* kRestoreMetaSendsEscape = "\x1b[?1036r";

}  // namespace

std::string EnterSequence(const TerminalCapabilities& capabilities, bool still_saved) {
  std::string out;
  if (capabilities.meta_sends_escape) {
    // Saving again would save the program's own setting over the user's.
    if (!still_saved) out += kSaveMetaSendsEscape;
    out += kSetMetaSendsEscape;
  }
  out += capabilities.keypad_on;
  if (capabilities.latin1_display) out += capabilities.line_drawing_setup;
  out += "\x1b[?7l";
  return out;
}

std::string StartQueries(const TerminalCapabilities& capabilities) {
  std::string out = "\x1b[?u\x1bP$q q\x1b\\";
  if (!capabilities.meta_sends_escape) out += "\x1b[?1036$p";
  return out + "\x1b[c";
}

std::string MetaSendsEscapeOn() {
  return std::string(kSaveMetaSendsEscape) + kSetMetaSendsEscape;
}

std::string SetAsideSequence() {
  return "\x1b[0m\x1b[" + std::to_string(kScreenRows) + ";1H\x1b[K";
}

std::string LeaveSequence(const TerminalCapabilities& capabilities, const RenderOptions& options,
                          bool keyboard_flags_pushed) {
  std::string out = keyboard_flags_pushed ? "\x1b[<u" : "";
  out += sequences::kPlainPen;
  if (options.hide_cursor) out += sequences::kShowCursor;
  out += CursorShapeSequence(options, CursorShape::kDefault);
  if (capabilities.latin1_display) out += capabilities.line_drawing_off;
  out += "\x1b[?7h";
  out += capabilities.keypad_off;
  if (capabilities.meta_sends_escape) out += kRestoreMetaSendsEscape;
  return out;
}

std::string EndSequence(const TerminalCapabilities& capabilities) {
  return capabilities.erase_below_at_exit ? "\x1b[0m\x1b[J" : "";
}

}  // namespace tabvert::terminal
