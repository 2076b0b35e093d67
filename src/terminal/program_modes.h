// The terminal's modes the program sets while it runs, and the bytes that give the terminal's
// own back. Pure: what a description says in, bytes out.
#pragma once

#include <string>

#include "terminal/capabilities.h"
#include "terminal/screen_renderer.h"

namespace tabvert::terminal {

// Sent at start and after every continue: keypad transmit, so that the keys send what the
// description names; on xterm, Alt as Esc and the key, the terminal's own setting saved first
// unless it is still saved (a continue after a stop the program never saw); autowrap off.
std::string EnterSequence(const TerminalCapabilities& capabilities, bool still_saved = false);

// Gives everything back: the keyboard protocol's flags when they were pushed, the default
// pen, a visible cursor of the usual shape, autowrap, the keypad and the meta setting.
std::string LeaveSequence(const TerminalCapabilities& capabilities, const RenderOptions& options,
                          bool keyboard_flags_pushed);

// Sent once when the program ends, before LeaveSequence: where the cursor would be lost on
// cells of the program's colours, the rows from the cursor down go to the default colours.
std::string EndSequence(const TerminalCapabilities& capabilities);

}  // namespace tabvert::terminal
