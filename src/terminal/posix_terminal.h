// The real terminal: raw mode on a POSIX tty, the cell grid mirrored with escape sequences,
// keys decoded from the bytes the terminal sends. The terminal is given back in good order
// when the object is destroyed and on every fatal signal.
#pragma once

#include <memory>
#include <string>

#include "terminal/terminal.h"

namespace tabvert::platform {

// Opens the terminal on these descriptors. Returns null with a one-line reason when they are
// not a terminal or it cannot be set up.
std::unique_ptr<Terminal> OpenPosixTerminal(int input_fd, int output_fd, std::string& error);

}  // namespace tabvert::platform
