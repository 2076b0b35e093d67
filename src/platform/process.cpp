#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace tabvert::platform {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

std::string EnterDirectory(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) return std::strerror(errno);
  return {};
}

}  // namespace tabvert::platform
