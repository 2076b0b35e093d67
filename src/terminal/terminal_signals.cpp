#include "terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace tabvert::terminal {
namespace {

// What the handlers touch, process-wide as a signal handler can reach nothing else.
struct Watch {
  volatile sig_atomic_t wake_fd = -1;  // the write end of the wake-up pipe
  int wake_read_fd = -1;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t stop_requested = 0;
  volatile sig_atomic_t continued = 0;
  bool watching_stop = false;
  struct sigaction previous_winch {};
  struct sigaction previous_tstp {};
  struct sigaction previous_cont {};
};

Watch watch;

void OnTerminalSignal(int number) {
  const int saved_errno = errno;
  if (number == SIGWINCH) watch.resized = 1;
  if (number == SIGTSTP) watch.stop_requested = 1;
  if (number == SIGCONT) watch.continued = 1;
  // The flag is set before the byte goes out, so whoever the byte wakes finds it. A full pipe may
  // drop the byte, since it is readable already.
  const int fd = watch.wake_fd;
  if (fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void Catch(int number, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = OnTerminalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, previous);
}

}  // namespace

platform::Result<int> WatchTerminalSignals() {
  // A second call must not install the handlers again, or they would be saved as the previous
  // ones.
  if (watch.wake_fd >= 0) return watch.wake_read_fd;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return platform::SystemError(errno);
  watch.wake_read_fd = fds[0];
  watch.wake_fd = fds[1];
  watch.resized = 0;
  watch.stop_requested = 0;
  watch.continued = 0;
  Catch(SIGWINCH, &watch.previous_winch);
  Catch(SIGCONT, &watch.previous_cont);
  struct sigaction current {};
  // A stop signal that was ignored at this point stays ignored, and the flag keeps the restore
  // from using an action that was never saved.
  watch.watching_stop =
      ::sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler != SIG_IGN;
  if (watch.watching_stop) Catch(SIGTSTP, &watch.previous_tstp);
  return watch.wake_read_fd;
}

TerminalSignals TakeTerminalSignals() {
  TerminalSignals taken;
  if (watch.wake_read_fd < 0) return taken;
  // Empty the pipe first: a signal that comes after this leaves a byte for the next wait.
  char bytes[64];
  while (::read(watch.wake_read_fd, bytes, sizeof bytes) > 0) {
  }
  // Signals of one kind since the last call merge into a single report.
  if (watch.resized) {
    watch.resized = 0;
    taken.resized = true;
  }
  if (watch.stop_requested) {
    watch.stop_requested = 0;
    taken.stop_requested = true;
  }
  if (watch.continued) {
    watch.continued = 0;
    taken.continued = true;
  }
  return taken;
}

void StopWatchingTerminalSignals() {
  if (watch.wake_fd < 0) return;
  ::sigaction(SIGWINCH, &watch.previous_winch, nullptr);
  ::sigaction(SIGCONT, &watch.previous_cont, nullptr);
  if (watch.watching_stop) ::sigaction(SIGTSTP, &watch.previous_tstp, nullptr);
  const int write_fd = watch.wake_fd;
  // Cleared before the close, so that a late signal cannot write to a closed or reused descriptor;
  // the fence keeps the compiler from reordering the store.
  watch.wake_fd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ::close(write_fd);
  ::close(watch.wake_read_fd);
  watch.wake_read_fd = -1;
}

bool StopForegroundJob(int fd) {
  if (!watch.watching_stop) return false;
  const pid_t group = ::tcgetpgrp(fd);
  if (group <= 0 || group != ::getpgrp()) return false;
  return ::kill(-group, SIGTSTP) == 0;
}

// With our handler in place the raise would only set a flag, so the default action is put in for
// the stop and ours comes back after the continue.
void StopAsSuspended() {
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGTSTP, &default_action, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // the process stands still here until it is continued
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace tabvert::terminal
