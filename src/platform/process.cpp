#include "platform/process.h"

#include <csignal>

namespace tabvert::platform {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tabvert::platform
