/*
 * Makes process-wide POSIX calls: with the signals ignored, write fails with EFBIG or EPIPE, and
 * chdir's errno becomes an Error.
 */
#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tabvert::platform {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

Result<void> EnterDirectory(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) return SystemError(errno, directory);
  return {};
}

}  // namespace tabvert::platform
