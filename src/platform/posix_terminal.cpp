/*
 * Opens nothing: the caller gets null and the reason in error.
 */
#include "platform/posix_terminal.h"

namespace tabvert::platform {

std::unique_ptr<Terminal> OpenPosixTerminal(int, int, std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}

}  // namespace tabvert::platform
