// The signals the terminal answers in its own time: a new window size, a stop, a continue.
// Their handlers only note the signal and wake the wait for a key.
#pragma once

#include "platform/result.h"

namespace tabvert::terminal {

struct TerminalSignals {
  bool resized = false;         // SIGWINCH
  bool stop_requested = false;  // SIGTSTP
  bool continued = false;       // SIGCONT
};

// Catches SIGWINCH, SIGTSTP and SIGCONT: each handler notes its signal and makes the returned
// descriptor readable, so that a wait in poll() wakes up. SIGTSTP is left alone when the
// process was started with it ignored.
platform::Result<int> WatchTerminalSignals();

// The signals noted since the last call; empties the descriptor.
TerminalSignals TakeTerminalSignals();

// Puts back the handlers found by WatchTerminalSignals and closes its descriptor.
void StopWatchingTerminalSignals();

// The suspend key, as the terminal's own line discipline would take it: SIGTSTP to the
// terminal's foreground process group, when that is this process's (fd is its controlling
// terminal) and SIGTSTP is watched. False, and nothing sent, otherwise.
bool StopForegroundJob(int fd);

// Stops the process as SIGTSTP would have, and returns once it is continued.
void StopAsSuspended();

}  // namespace tabvert::terminal
