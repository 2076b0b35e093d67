// The pseudo-terminal and the program on it: starting it, reading what it writes, sending it
// keys and signals, and its end.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tabvert::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Marks the end of what the program has written so far (see Sync).
constexpr std::string_view kEndMarker = "\x1b]9999;tabvert-e2e-end\x07";

// Gap after a lone Esc, so that the program cannot take it for the start of a sequence with
// what follows; well over the program's own wait for the next byte of a sequence.
constexpr milliseconds kLoneEscapeGap{200};

// Reads errno, so it has to be called straight after the call that failed.
void Throw(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The program must not inherit the test's own descriptors. The copies that dup2 makes in the child
// do not carry this flag, so its standard streams stay open.
void SetCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Rounds up, so that 0.4 ms left gives 1 and not a poll that returns at once over and over. A
// deadline in the past gives 0, since a negative timeout would make poll wait forever; the upper
// limit keeps the value within int.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

PtySession::PtySession(SessionOptions options) : options_(std::move(options)) {
  if (options_.argv.empty()) throw std::invalid_argument("no program to run");

  StartEmulator();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  // The size is given at opening, so the program finds it right with its first query.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Throw("openpty");
  SetCloseOnExec(master_);
  SetCloseOnExec(slave_);
  // Reads and writes on the master must not block: one thread serves both directions, and the
  // program may itself be waiting for its output to be read.
  SetNonBlocking(master_);
  // The line settings before the program runs, to be compared with ModesNow afterwards.
  tcgetattr(slave_, &modes_before_);

  int error_pipe[2] = {-1, -1};
  if (options_.stderr_to_pipe) {
    if (pipe2(error_pipe, O_CLOEXEC) != 0) Throw("pipe2");
  }

  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<std::string> environment = {
      "TERM=" + options_.term,
      "LANG=" + options_.locale,
      "LC_ALL=" + options_.locale,
      "HOME=" + (options_.home.empty() ? options_.working_directory : options_.home),
      "PATH=/usr/local/bin:/usr/bin:/bin",
  };
  // Sanitizer settings are the only variables taken over from the test's own environment; the
  // program sees nothing else of it.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  for (const auto& [name, value] : options_.environment) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into the strings of the vector, so environment must not change from here
  // until execve.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& argument : options_.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const char* directory =
      options_.working_directory.empty() ? nullptr : options_.working_directory.c_str();
  const int stderr_target = options_.stderr_to_pipe ? error_pipe[1] : slave_;

  int pid_pipe[2] = {-1, -1};
  if (options_.job_control && pipe2(pid_pipe, O_CLOEXEC) != 0) Throw("pipe2");
  const int master = master_;
  const int slave = slave_;
  const bool job_control = options_.job_control;
  // Runs in the child and does not return: it ends in the new program or in _exit.
  auto exec_program = [&]() {
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(stderr_target, 2);
    // The directory changes before execve, so a relative argv[0] is looked up from there. Status
    // 126 means that the directory could not be entered.
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    // execve does not search PATH, so argv[0] has to be a path.
    execve(argv[0], argv.data(), envp.data());
    static constexpr char kMessage[] = "e2e: cannot start the program\n";
    [[maybe_unused]] const auto written = write(2, kMessage, sizeof kMessage - 1);
    // 127 is what shells report for a command they cannot start. _exit skips the exit handlers and
    // buffers copied from the test process.
    _exit(127);
  };

  pid_ = fork();
  if (pid_ < 0) Throw("fork");
  if (pid_ == 0) {
    // The signal mask and ignored signals survive execve, so both are reset, or the program would
    // start with whatever the test runner had set.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      signal(signal_number, SIG_DFL);
    }
    close(master);
    // Only the leader of a session without a terminal can take one as its controlling terminal, so
    // setsid comes before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    if (!job_control) exec_program();
    // As a job-control shell: the program in a process group of its own, in the foreground
    // of the terminal, so that a stop signal really stops it; this process relays its end.
    const pid_t program = fork();
    if (program == 0) {
      // Set here and by the parent after its fork as well, so the group exists whichever of the
      // two runs first.
      setpgid(0, 0);
      sigset_t quiet;
      sigemptyset(&quiet);
      // tcsetpgrp called from a background group raises SIGTTOU, which would stop the child before
      // it starts the program. The signal is blocked for that call only, since the mask would be
      // inherited.
      sigaddset(&quiet, SIGTTOU);
      sigprocmask(SIG_BLOCK, &quiet, nullptr);
      tcsetpgrp(slave, getpid());
      sigprocmask(SIG_SETMASK, &none, nullptr);
      exec_program();
    }
    if (program < 0) _exit(125);
    setpgid(program, program);
    // The test knows only the pid of this relay; the pipe tells it the pid of the program, which
    // Kill and ProcessState need.
    [[maybe_unused]] const auto written = write(pid_pipe[1], &program, sizeof program);
    int status = 0;
    // WUNTRACED makes waitpid return for a stop too; the loop then waits again, and leaves when
    // the program has ended.
    while (waitpid(program, &status, WUNTRACED) == program && WIFSTOPPED(status)) {
    }
    // The relay dies of the same signal, so that the status of pid_ reads as if the program had
    // been waited for directly. The _exit after it serves signals that do not end the relay.
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
      _exit(128 + WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  program_pid_ = pid_;
  if (job_control) {
    // With the test's own write end open, the read below could never see the end of the pipe if
    // the child died early.
    close(pid_pipe[1]);
    pollfd entry{pid_pipe[0], POLLIN, 0};
    pid_t program = -1;
    // If no pid arrives within five seconds, program_pid_ remains that of the relay.
    if (poll(&entry, 1, 5000) == 1 &&
        read(pid_pipe[0], &program, sizeof program) == sizeof program) {
      program_pid_ = program;
    }
    close(pid_pipe[0]);
  }
  if (options_.stderr_to_pipe) {
    // End of file on standard error comes only when the last write end is closed, this one
    // included.
    close(error_pipe[1]);
    error_pipe_ = error_pipe[0];
    SetNonBlocking(error_pipe_);
  }
  // A descriptor that becomes readable when the program ends, so that one poll() waits for
  // output and for the end alike.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) Throw("pidfd_open");
}

PtySession::~PtySession() {
  if (!status_ && pid_ > 0) {
    // Killing the relay does not kill the program for certain, so the program goes first.
    if (program_pid_ != pid_) kill(program_pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    // Collects the killed child, so that no zombie stays behind in the test process.
    waitpid(pid_, &status, 0);
  }
  for (const int fd : {master_, slave_, error_pipe_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
  if (vt_ != nullptr) vterm_free(vt_);
}

// Waits for room without reading. The emulator's callbacks come through here, and a PumpOnce at
// this point would call Feed in the middle of parsing.
void PtySession::WriteAll(std::string_view bytes) {
  WriteToMaster(bytes, [this] {
    pollfd entry{master_, POLLOUT, 0};
    poll(&entry, 1, 10);
  });
}

// Expects a non-blocking master. The function wait runs whenever nothing could be written. After
// five seconds, or on an error other than EAGAIN and EINTR, the rest of the bytes is dropped
// without a report.
void PtySession::WriteToMaster(std::string_view bytes, const std::function<void()>& wait) {
  std::size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (done < bytes.size() && Clock::now() < deadline) {
    const ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    } else {
      wait();
    }
  }
}

void PtySession::Sync() {
  // The marker goes through the same queue as the program's output, behind the last of it:
  // once it is read back, everything the program wrote before has been read.
  [[maybe_unused]] const auto written = write(slave_, kEndMarker.data(), kEndMarker.size());
  std::string pending;
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  // The whole of pending is searched each time, because the marker may be split between two reads.
  while (pending.find(kEndMarker) == std::string::npos && Clock::now() < deadline) {
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, MillisecondsUntil(deadline)) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
  }
  // The marker itself never reaches the emulator. If the time runs out before it is found, find
  // gives npos and whatever was read is fed.
  Feed(pending.substr(0, pending.find(kEndMarker)));
}

void PtySession::ReapIfExited() {
  // The child can be waited for once only; afterwards its pid may belong to another process.
  if (status_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    Sync();
    // Whatever is still held back is all there will be.
    vterm_input_write(vt_, held_back_.data(), held_back_.size());
    held_back_.clear();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Standard error ends with the process.
    while (error_pipe_ >= 0 && Clock::now() < deadline) {
      pollfd entry{error_pipe_, POLLIN, 0};
      if (poll(&entry, 1, MillisecondsUntil(deadline)) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(error_pipe_, buffer, sizeof buffer);
      if (got > 0) {
        // Reads on until end of file, because the program may have written more to the pipe than
        // one read returns.
        error_output_.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EAGAIN) {
        close(error_pipe_);
        error_pipe_ = -1;
      }
    }
  }
}

// One round of waiting. True means that output, error text or the end of the process was handled;
// false means a timeout, an interrupted poll, or a program that had already ended.
bool PtySession::PumpOnce(int timeout_ms) {
  if (status_) return false;
  pollfd entries[3];
  nfds_t count = 0;
  entries[count++] = {master_, POLLIN, 0};
  entries[count++] = {pidfd_, POLLIN, 0};
  // The optional pipe comes last, so that indexes 0 and 1 mean the same with and without it.
  if (error_pipe_ >= 0) entries[count++] = {error_pipe_, POLLIN, 0};
  const int ready = poll(entries, count, timeout_ms);
  if (ready <= 0) return false;
  bool progressed = false;
  if (entries[0].revents & POLLIN) {
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      progressed = true;
    }
  }
  // When the writers are gone, poll may report POLLHUP without POLLIN. The read then returns 0 and
  // the descriptor is closed; left open, it would make each later poll return at once.
  if (count > 2 && (entries[2].revents & (POLLIN | POLLHUP))) {
    char buffer[65536];
    const ssize_t got = read(error_pipe_, buffer, sizeof buffer);
    if (got > 0) {
      error_output_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      close(error_pipe_);
      error_pipe_ = -1;
    }
    progressed = true;
  }
  // Handled after the output, so that what was read in this round is fed before Sync brings in the
  // rest.
  if (entries[1].revents & POLLIN) {
    ReapIfExited();
    progressed = true;
  }
  return progressed;
}

bool PtySession::WaitFor(const std::function<bool()>& predicate, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the status, so a condition met by the program's last output still counts after
    // its end.
    if (predicate()) return true;
    if (status_ || Clock::now() >= deadline) return false;
    // Now and then even without output, for predicates on the process itself.
    PumpOnce(std::min(MillisecondsUntil(deadline), 50));
  }
}

// Row drops trailing spaces, so a text that ends in the blanks at the end of a row is not found.
bool PtySession::WaitForText(int row, std::string_view text, milliseconds timeout) {
  return WaitFor([&] { return Row(row).find(text) != std::string::npos; }, timeout);
}

// Lasts for the full duration even if nothing arrives; only the end of the program cuts it short.
void PtySession::Pump(milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (!status_ && Clock::now() < deadline) PumpOnce(MillisecondsUntil(deadline));
}

void PtySession::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  // The gap is waited for here and not right after the Esc, so an Esc with nothing after it costs
  // no time. Output is still read meanwhile.
  if (lone_escape_pending_) {
    lone_escape_pending_ = false;
    const auto gap_end = lone_escape_sent_ + kLoneEscapeGap;
    while (!status_ && Clock::now() < gap_end) PumpOnce(MillisecondsUntil(gap_end));
  }
  // When the terminal's input queue is full, read what the program writes meanwhile.
  WriteToMaster(bytes, [this] { PumpOnce(10); });
  // Only an Esc sent alone counts. An arrow key or Alt with a character contains one too, but goes
  // out in one piece.
  if (bytes == "\x1b") {
    lone_escape_pending_ = true;
    lone_escape_sent_ = Clock::now();
  }
}

void PtySession::SendKey(Key key) {
  // The bytes are worked out at the moment of sending, so arrows follow the cursor key mode the
  // emulator has seen so far.
  Send(KeyBytes(key));
}

// Sends text with key names in angle brackets: "a<Down><C-x>" is the letter, the arrow and byte
// 0x18. A name that is not known is typed as it stands, so "<foo>" gives five key presses.
void PtySession::Type(std::string_view keys) {
  static const std::map<std::string, Key, std::less<>> kNames = {
      {"Enter", Key::kEnter},  {"Esc", Key::kEscape},    {"Tab", Key::kTab},
      {"BS", Key::kBackspace}, {"Up", Key::kUp},         {"Down", Key::kDown},
      {"Left", Key::kLeft},    {"Right", Key::kRight},   {"Home", Key::kHome},
      {"End", Key::kEnd},      {"Ins", Key::kInsert},    {"Del", Key::kDelete},
      {"PgUp", Key::kPageUp},  {"PgDn", Key::kPageDown}, {"F1", Key::kF1},
  };
  std::size_t at = 0;
  while (at < keys.size()) {
    if (keys[at] == '<') {
      const std::size_t close = keys.find('>', at);
      if (close != std::string_view::npos) {
        const std::string_view token = keys.substr(at + 1, close - at - 1);
        const auto name = kNames.find(token);
        if (name != kNames.end()) {
          SendKey(name->second);
          at = close + 1;
          continue;
        }
        // Alt with a character: Esc and the character in one piece, as terminals send it.
        if (token.size() == 5 && token.substr(0, 4) == "Alt-") {
          Send(std::string("\x1b") + token[4]);
          at = close + 1;
          continue;
        }
        // Ctrl with a letter: its control code.
        if (token.size() == 3 && token.substr(0, 2) == "C-" && std::isalpha(token[2])) {
          // For x this is 120 - 97 + 1 = 24, which is 0x18; upper case gives the same code.
          Send(std::string(1, static_cast<char>(std::tolower(token[2]) - 'a' + 1)));
          at = close + 1;
          continue;
        }
      }
    }
    // Each character is its own key press, as a person types.
    std::size_t length = 1;
    // The first byte of a UTF-8 character tells its length: é begins with 0xC3, so its two bytes
    // go out together. substr stops at the end of the text if the character is cut off.
    const auto lead = static_cast<unsigned char>(keys[at]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    Send(keys.substr(at, length));
    at += length;
  }
}

void PtySession::Resize(int columns, int rows) {
  // The emulator changes first: the ioctl makes the kernel send SIGWINCH, and the redraw that
  // follows has to meet a screen of the new size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Throw("TIOCSWINSZ");
}

void PtySession::HoldOutput(bool held) {
  // Stops and restarts the terminal's output, as Ctrl-S and Ctrl-Q do for a user.
  if (tcflow(slave_, held ? TCOOFF : TCOON) != 0) Throw("tcflow");
}

bool PtySession::KeysWaiting(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int waiting = 0;
    // Asked on the program's side of the terminal: the count is input the program has not read
    // yet. Nothing is pumped here, so the screen does not change while waiting.
    if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > 0) return true;
    if (Clock::now() >= deadline) return false;
    poll(nullptr, 0, 1);
  }
}

void PtySession::Kill(int signal_number) {
  // Goes to the program itself, not to the relay. After the end nothing is sent, since the pid may
  // be in use again.
  if (!status_) kill(program_pid_, signal_number);
}

char PtySession::ProcessState() const {
  std::ifstream file("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  // The name in parentheses may itself contain blanks and parentheses, so the last one is taken.
  // In "12 (a b) T 1" the letter two places after it is T, for stopped. The result is a question
  // mark if the line cannot be read.
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

std::optional<int> PtySession::WaitExit(milliseconds timeout) {
  // Output is read while waiting, so a program with much left to write can finish. The result is
  // the raw wait status, or empty if the time ran out.
  WaitFor([this] { return status_.has_value(); }, timeout);
  return status_;
}

termios PtySession::ModesNow() const {
  termios modes{};
  // The session keeps the slave open itself, so the settings can still be read after the program
  // has ended.
  tcgetattr(slave_, &modes);
  return modes;
}

long PtySession::CpuTicks() const {
  std::ifstream file("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  // The command name in parentheses may hold blanks; the fields after it are plain.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // The list begins with the state, field 3 of the line, so fields 14 and 15 are at 11 and 12, and
  // 13 values are needed. The sum is in clock ticks, not milliseconds.
  if (values.size() < 13) return -1;
  return std::stol(values[11]) + std::stol(values[12]);  // utime, stime
}

bool ExitedWith(const std::optional<int>& status, int code) {
  // False for a program that is still running or was killed by a signal, whatever the code.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool KilledBy(const std::optional<int>& status, int signal_number) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number;
}

std::string DescribeStatus(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "wait status " + std::to_string(*status);
}

}  // namespace tabvert::e2e
