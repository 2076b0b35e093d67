#include "platform/fatal_signals.h"

namespace tabvert::platform {

void InstallFatalSignalHandlers() {}
void SetTerminalRestore(int, std::string_view) {}
int RegisterTemporaryFile(std::string_view) { return -1; }
void ForgetTemporaryFile(int) {}

}  // namespace tabvert::platform
