// The terminal's modes the program sets while it runs, and the bytes that give the terminal's
// own back. Pure: what a description says in, bytes out.
#pragma once

#include <string>

#include "terminal/capabilities.h"
#include "terminal/screen_renderer.h"

namespace tabvert::terminal {

// Sent at start and after every continue: keypad transmit where the keys need it; where the
// terminal has the mode (xterm, or it said so), Alt as Esc and the key, the terminal's own
// setting saved first unless it is still saved (a continue after a stop the program never
// saw); the line-drawing set made ready where it is used; autowrap off.
std::string EnterSequence(const TerminalCapabilities& capabilities, bool still_saved = false);

// The questions asked at start, where the terminal itself is the one to tell: whether it
// speaks the kitty keyboard protocol, its cursor shape (DECRQSS), whether it has the mode that
// makes Alt send Esc (DECRQM 1036, unless known), and last the device attributes, which every
// terminal answers, so that their answer ends the wait for the others.
std::string StartQueries(const TerminalCapabilities& capabilities);

// Alt as Esc and the key, for a terminal that has said it has the mode; saved first.
std::string MetaSendsEscapeOn();

// Where the shell writes next when the program stops or is killed: the cursor at the start of
// the screen's last row, cleared in the default colours, as the normal end leaves it.
std::string SetAsideSequence();

// Gives everything back: the keyboard protocol's flags when they were pushed, the default
// pen, a visible cursor of the usual shape, autowrap, the keypad and the meta setting.
std::string LeaveSequence(const TerminalCapabilities& capabilities, const RenderOptions& options,
                          bool keyboard_flags_pushed);

// Sent once when the program ends, before LeaveSequence: where the cursor would be lost on
// cells of the program's colours, the rows from the cursor down go to the default colours.
std::string EndSequence(const TerminalCapabilities& capabilities);

}  // namespace tabvert::terminal
