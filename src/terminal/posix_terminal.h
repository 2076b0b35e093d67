// The real terminal: raw mode on a POSIX tty, the cell grid mirrored with escape sequences,
// keys decoded from the bytes the terminal sends. The terminal is given back in good order
// when the object is destroyed and on every fatal signal.
#pragma once

#include <memory>

#include "platform/result.h"
#include "terminal/terminal.h"
#include "terminal/terminal_settings.h"

namespace tabvert::terminal {

// Opens the terminal on these descriptors. The error is a one-line reason when they are not a
// terminal, when the terminal cannot place the cursor (then before anything is sent) or when
// it cannot be set up.
platform::Result<std::unique_ptr<Terminal>> OpenPosixTerminal(int input_fd, int output_fd,
                                                              const TerminalSettings& settings);

}  // namespace tabvert::terminal
