// What must happen even when the process is killed: the terminal given back and the
// temporary contact file removed. The handlers do only async-signal-safe work. The signals the
// terminal answers in its own time (a new window size, a stop, a continue) are noted here too,
// since a handler can reach nothing but this registry.
#pragma once

#include <fcntl.h>
#include <termios.h>

#include <optional>
#include <string_view>

#include "platform/result.h"

namespace tabvert::platform {

// Installs handlers for every signal whose default ends the process, the real-time ones
// included, but for those the terminal answers itself. Each handler writes the terminal's
// restore bytes, puts back the terminal's modes, removes the registered temporary files, then
// lets the signal take its default course. A signal found ignored stays ignored, unless it is
// one a crash raises. Safe to call more than once.
void InstallFatalSignalHandlers();

// The bytes that give the terminal back, written to fd by the handlers; empty to forget them.
// At most 256 bytes are kept.
void SetTerminalRestore(int fd, std::string_view bytes);

// The modes the handlers set on the terminal fd: the ones it had before the program began.
void SetTerminalRestoreModes(int fd, const termios& modes);

// Forgets the restore bytes and modes, once the terminal has been given back.
void ForgetTerminalRestore();

// A file that the handlers remove, its path relative to the open directory (so that it is
// found even when the directory has been renamed). Returns a slot for ForgetTemporaryFile;
// none when all slots are taken or the path does not fit. The path is copied; the directory
// must stay open until then.
std::optional<int> RegisterTemporaryFile(std::string_view path, int directory = AT_FDCWD);
void ForgetTemporaryFile(int slot);

struct TerminalSignals {
  bool resized = false;         // SIGWINCH
  bool stop_requested = false;  // SIGTSTP
  bool continued = false;       // SIGCONT
};

// Catches SIGWINCH, SIGTSTP and SIGCONT: each handler notes its signal and makes the returned
// descriptor readable, so that a wait in poll() wakes up. SIGTSTP is left alone when the
// process was started with it ignored.
Result<int> WatchTerminalSignals();

// The signals noted since the last call; empties the descriptor.
TerminalSignals TakeTerminalSignals();

// Puts back the handlers found by WatchTerminalSignals and closes its descriptor.
void StopWatchingTerminalSignals();

// Stops the process as SIGTSTP would have, and returns once it is continued.
void StopAsSuspended();

}  // namespace tabvert::platform
