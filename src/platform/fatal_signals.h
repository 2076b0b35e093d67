// What must happen even when the process is killed: the terminal given back and the
// temporary contact file removed. The handlers do only async-signal-safe work.
#pragma once

#include <string_view>

namespace tabvert::platform {

// Installs handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals. Each handler
// writes the terminal's restore bytes, removes the registered temporary files, then lets the
// signal take its default course. Safe to call more than once.
void InstallFatalSignalHandlers();

// The bytes that give the terminal back, written to fd by the handlers; empty to forget them.
void SetTerminalRestore(int fd, std::string_view bytes);

// A file that the handlers remove. Returns a slot for ForgetTemporaryFile, or -1 when all
// slots are taken. The path is copied.
int RegisterTemporaryFile(std::string_view path);
void ForgetTemporaryFile(int slot);

}  // namespace tabvert::platform
