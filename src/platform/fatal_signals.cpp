#include "platform/fatal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/write_all.h"

namespace tabvert::platform {
namespace {

constexpr std::size_t kRestoreCapacity = 256;
constexpr int kTemporarySlots = 8;
constexpr std::size_t kPathCapacity = 4096;
constexpr int kRoomWaits = 16;
constexpr int kRoomWaitMs = 500;

// Every signal whose default ends the process, beside the real-time ones, whose range is known
// only at run time. SIGPIPE and SIGXFSZ are ignored by then, so that a failed write is an error
// the program reports, and stay so.
constexpr std::array kTerminationSignals = {
    SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGALRM, SIGVTALRM,
    SIGPROF, SIGUSR1,   SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ,
#if defined(__linux__)
    SIGPOLL, SIGSTKFLT, SIGPWR,
#endif
};
// Those a fault of the program's own raises, which come back even when ignored.
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Where the crash handlers run, so that a stack overflow, which leaves no room on the
// program's own stack, still gives the terminal back.
constexpr std::size_t kAlternateStackSize = std::size_t{64} * 1024;
alignas(16) char alternate_stack[kAlternateStackSize];

// Everything a handler may touch. Each part is guarded by a flag that is cleared while the
// part is being changed, so a handler that interrupts the change skips it instead of using
// half-written data.
struct Registry {
  volatile sig_atomic_t restore_ready = 0;
  int restore_fd = -1;
  std::array<char, kRestoreCapacity> restore_bytes{};
  std::size_t restore_length = 0;

  volatile sig_atomic_t modes_ready = 0;
  int modes_fd = -1;
  termios modes{};

  std::array<volatile sig_atomic_t, kTemporarySlots> slot_used{};
  std::array<std::array<char, kPathCapacity>, kTemporarySlots> slot_path{};
  std::array<int, kTemporarySlots> slot_directory{};

  bool fatal_installed = false;
};

// Process-wide, as a signal handler can reach nothing else; the terminal's own signals keep
// theirs beside the terminal.
Registry registry;

void Fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A terminal left non-blocking with its buffer full: wait for room, but not for ever.
void WriteFully(int fd, const char* bytes, std::size_t length) {
  int waits = 0;
  WriteAll(fd, bytes, length, [fd, &waits](int code, int /*in_a_row*/) {
    if (code == 0) return false;
    pollfd room{fd, POLLOUT, 0};
    return ++waits <= kRoomWaits && ::poll(&room, 1, kRoomWaitMs) > 0;
  });
}

void RestoreDeviceSafely() {
  if (registry.restore_ready) {
    WriteFully(registry.restore_fd, registry.restore_bytes.data(), registry.restore_length);
  }
  if (registry.modes_ready) ::tcsetattr(registry.modes_fd, TCSANOW, &registry.modes);
}

void OnFatalSignal(int number) {
  RestoreDeviceSafely();
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (registry.slot_used[static_cast<std::size_t>(slot)]) {
      const auto index = static_cast<std::size_t>(slot);
      ::unlinkat(registry.slot_directory[index], registry.slot_path[index].data(), 0);
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(number, &default_action, nullptr);
  // Delivered with the default action as soon as this handler returns (a crash signal would
  // come back anyway when the faulting instruction runs again).
  ::raise(number);
}

bool Catch(int number, void (*handler)(int), struct sigaction* previous, int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return ::sigaction(number, &action, previous) == 0;
}

}  // namespace

void InstallFatalSignalHandlers() {
  if (registry.fatal_installed) return;
  registry.fatal_installed = true;
  // A job started in the background of a shell without job control has some ignored, and is
  // meant to keep ignoring them.
  const auto catch_unless_ignored = [](int number) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    Catch(number, OnFatalSignal, nullptr, 0);
  };
  for (const int number : kTerminationSignals) catch_unless_ignored(number);
#if defined(SIGRTMIN)
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) catch_unless_ignored(number);
#endif
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = kAlternateStackSize;
  const int on_stack = ::sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
  for (const int number : kCrashSignals) Catch(number, OnFatalSignal, nullptr, on_stack);
}

void SetFatalSignalWrite(int fd, std::string_view bytes) {
  registry.restore_ready = 0;
  Fence();
  const std::size_t length = std::min(bytes.size(), kRestoreCapacity);
  std::memcpy(registry.restore_bytes.data(), bytes.data(), length);
  registry.restore_length = length;
  registry.restore_fd = fd;
  Fence();
  registry.restore_ready = length > 0 ? 1 : 0;
}

void SetFatalSignalModes(int fd, const termios& modes) {
  registry.modes_ready = 0;
  Fence();
  registry.modes = modes;
  registry.modes_fd = fd;
  Fence();
  registry.modes_ready = 1;
}

void ForgetFatalSignalWriteAndModes() {
  registry.restore_ready = 0;
  registry.modes_ready = 0;
}

std::optional<int> RegisterTemporaryFile(std::string_view path, int directory) {
  if (path.empty() || path.size() >= kPathCapacity) return std::nullopt;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (registry.slot_used[index]) continue;
    auto& stored = registry.slot_path[index];
    std::memcpy(stored.data(), path.data(), path.size());
    stored[path.size()] = '\0';
    registry.slot_directory[index] = directory;
    Fence();
    registry.slot_used[index] = 1;
    return slot;
  }
  return std::nullopt;
}

void ForgetTemporaryFile(int slot) {
  if (slot < 0 || slot >= kTemporarySlots) return;
  registry.slot_used[static_cast<std::size_t>(slot)] = 0;
}

}  // namespace tabvert::platform
