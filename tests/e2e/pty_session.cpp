#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "cp437.h"

namespace tabvert::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// What a shell session leaves on the screen before the program starts; the program must clear
// all of it.
constexpr std::string_view kShellLeftovers =
    "\x1b[1;31muser@host\x1b[0m:~$ ls\r\n"
    "notes.txt  \x1b[44mreport\x1b[0m\r\n"
    "\x1b[12;30H\x1b[7mold reverse text\x1b[0m\x1b[25;70Hzz\x1b[3;1H$ tabvert";

// Marks the end of what the program has written so far (see Sync).
constexpr std::string_view kEndMarker = "\x1b]9999;tabvert-e2e-end\x07";

// Gap after a lone Esc, so that the program cannot take it for the start of a sequence with
// what follows; well over the program's own wait for the next byte of a sequence.
constexpr milliseconds kLoneEscapeGap{200};

enum class TerminalFamily { kXterm, kScreen, kLinux };

TerminalFamily FamilyOf(const std::string& term) {
  if (term == "linux") return TerminalFamily::kLinux;
  if (term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0) return TerminalFamily::kScreen;
  return TerminalFamily::kXterm;
}

// Terminals whose terminfo entry has 8 colours show bright foregrounds by bold.
bool BoldBrightens(const std::string& term) {
  return FamilyOf(term) != TerminalFamily::kXterm;
}

// ANSI colour order to PC order: blue and red, cyan and yellow change places.
int AnsiToPc(int ansi) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[ansi & 7];
}

void Throw(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 32 || byte == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

// The last value each DEC private mode was given in the byte stream (CSI ? Pm h / l).
std::map<long, bool> PrivateModes(std::string_view bytes) {
  std::map<long, bool> modes;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    const bool set = bytes[end] == 'h';
    std::stringstream parameters(std::string(bytes.substr(at + 3, end - at - 3)));
    std::string parameter;
    while (std::getline(parameters, parameter, ';')) {
      if (!parameter.empty()) modes[std::stol(parameter)] = set;
    }
  }
  return modes;
}

// Pushes minus pops of the kitty keyboard protocol's flag stack (CSI > flags u, CSI < n u).
int KittyStackDepth(std::string_view bytes) {
  int depth = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    if (at + 2 >= bytes.size()) break;
    const char leader = bytes[at + 2];
    if (leader != '>' && leader != '<') continue;
    std::size_t end = at + 3;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end >= bytes.size() || bytes[end] != 'u') continue;
    const std::string number(bytes.substr(at + 3, end - at - 3));
    if (leader == '>') {
      ++depth;
    } else {
      depth -= number.empty() ? 1 : std::stoi(number);
    }
  }
  return std::max(depth, 0);
}

// libvterm 0.1.4 acts only on the first mode of CSI ? Pm h and CSI ? Pm l, where xterm acts on
// each; such a sequence is handed to it one mode at a time.
std::string SplitPrivateModes(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t start = bytes.find("\x1b[?"); start != std::string_view::npos;
       start = bytes.find("\x1b[?", start + 1)) {
    std::size_t end = start + 3;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    const std::string_view parameters = bytes.substr(start + 3, end - start - 3);
    if (parameters.find(';') == std::string_view::npos) continue;
    out.append(bytes.substr(at, start - at));
    std::size_t from = 0;
    while (from <= parameters.size()) {
      std::size_t to = parameters.find(';', from);
      if (to == std::string_view::npos) to = parameters.size();
      out += "\x1b[?";
      out.append(parameters.substr(from, to - from));
      out += bytes[end];
      from = to + 1;
    }
    at = end + 1;
  }
  out.append(bytes.substr(at));
  return out;
}

// How many bytes at the end of the text are an escape sequence not yet complete.
std::size_t UnfinishedSequence(std::string_view bytes) {
  const std::size_t escape = bytes.rfind('\x1b');
  if (escape == std::string_view::npos || bytes.size() - escape > 64) return 0;
  if (escape + 1 == bytes.size()) return 1;
  if (bytes[escape + 1] != '[') return 0;
  for (std::size_t i = escape + 2; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x40 && byte <= 0x7E) return 0;
  }
  return bytes.size() - escape;
}

}  // namespace

int CellView::Attribute() const {
  if (foreground < 0 || background < 0 || background > 7) return -1;
  return foreground | background << 4 | (blink ? 0x80 : 0);
}

// The emulator's callbacks, as plain functions that find the session through the user pointer.
struct VtermCallbacks {
  static PtySession& Session(void* user) { return *static_cast<PtySession*>(user); }

  static void Output(const char* bytes, size_t length, void* user) {
    Session(user).OnOutput(std::string_view(bytes, length));
  }
  static int MoveCursor(VTermPos position, VTermPos, int visible, void* user) {
    CursorView& cursor = Session(user).cursor_;
    cursor.row = position.row + 1;
    cursor.column = position.col + 1;
    cursor.visible = visible != 0;
    return 1;
  }
  static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
    PtySession& session = Session(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE:
        session.cursor_.visible = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        session.cursor_.blink = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        session.cursor_.shape = value->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        session.altscreen_ = value->boolean != 0;
        break;
      case VTERM_PROP_MOUSE:
        session.mouse_ = value->number;
        break;
      case VTERM_PROP_TITLE:
      case VTERM_PROP_ICONNAME:
      case VTERM_PROP_REVERSE:
      case VTERM_N_PROPS:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++Session(user).bells_;
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++Session(user).scrolled_lines_;
    return 1;
  }

  static void Unknown(void* user, std::string text) {
    auto& list = Session(user).unknown_sequences_;
    if (list.size() < 200) list.push_back(std::move(text));
  }
  static int Csi(const char* leader, const long arguments[], int count, const char* intermediate,
                 char command, void* user) {
    PtySession& session = Session(user);
    if (session.options_.kitty_keyboard && command == 'u' && leader != nullptr &&
        std::string_view(leader) == "?") {
      session.WriteAll("\x1b[?0u");
    }
    std::string text = "CSI";
    if (leader != nullptr && *leader != 0) text += std::string(" ") + leader;
    for (int i = 0; i < count; ++i) {
      text += i == 0 ? " " : ";";
      if (!CSI_ARG_IS_MISSING(arguments[i])) text += std::to_string(CSI_ARG(arguments[i]));
    }
    if (intermediate != nullptr && *intermediate != 0) text += std::string(" ") + intermediate;
    text += std::string(" ") + command;
    Unknown(user, text);
    return 1;
  }
  static int Osc(const char* command, size_t length, void* user) {
    Unknown(user, "OSC " + Printable(std::string_view(command, length)));
    return 1;
  }
  static int Dcs(const char* command, size_t length, void* user) {
    Unknown(user, "DCS " + Printable(std::string_view(command, length)));
    return 1;
  }
  static int Control(unsigned char control, void* user) {
    Unknown(user, "control " + Printable(std::string(1, static_cast<char>(control))));
    return 1;
  }
  static int Escape(const char* bytes, size_t length, void* user) {
    Unknown(user, "ESC " + Printable(std::string_view(bytes, length)));
    return 1;
  }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    /*damage=*/nullptr,
    /*moverect=*/nullptr,
    /*movecursor=*/&VtermCallbacks::MoveCursor,
    /*settermprop=*/&VtermCallbacks::SetTermProp,
    /*bell=*/&VtermCallbacks::Bell,
    /*resize=*/nullptr,
    /*sb_pushline=*/&VtermCallbacks::PushLine,
    /*sb_popline=*/nullptr,
};

const VTermParserCallbacks kUnknownCallbacks = {
    /*text=*/nullptr,
    /*control=*/&VtermCallbacks::Control,
    /*escape=*/&VtermCallbacks::Escape,
    /*csi=*/&VtermCallbacks::Csi,
    /*osc=*/&VtermCallbacks::Osc,
    /*dcs=*/&VtermCallbacks::Dcs,
    /*resize=*/nullptr,
};

}  // namespace

PtySession::PtySession(SessionOptions options) : options_(std::move(options)) {
  if (options_.argv.empty()) throw std::invalid_argument("no program to run");

  vt_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  cursor_before_ = cursor_;
  if (options_.shell_output_before) {
    vterm_input_write(vt_, kShellLeftovers.data(), kShellLeftovers.size());
    scrolled_lines_ = 0;
  }
  // Only the program's own sequences are of interest from here on.
  vterm_screen_set_unrecognised_fallbacks(screen_, &kUnknownCallbacks, this);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Throw("openpty");
  SetCloseOnExec(master_);
  SetCloseOnExec(slave_);
  SetNonBlocking(master_);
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
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  for (const auto& [name, value] : options_.environment) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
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
  auto exec_program = [&]() {
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(stderr_target, 2);
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    static constexpr char kMessage[] = "e2e: cannot start the program\n";
    [[maybe_unused]] const auto written = write(2, kMessage, sizeof kMessage - 1);
    _exit(127);
  };

  pid_ = fork();
  if (pid_ < 0) Throw("fork");
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      signal(signal_number, SIG_DFL);
    }
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    if (!job_control) exec_program();
    // As a job-control shell: the program in a process group of its own, in the foreground
    // of the terminal, so that a stop signal really stops it; this process relays its end.
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      sigset_t quiet;
      sigemptyset(&quiet);
      sigaddset(&quiet, SIGTTOU);
      sigprocmask(SIG_BLOCK, &quiet, nullptr);
      tcsetpgrp(slave, getpid());
      sigprocmask(SIG_SETMASK, &none, nullptr);
      exec_program();
    }
    if (program < 0) _exit(125);
    setpgid(program, program);
    [[maybe_unused]] const auto written = write(pid_pipe[1], &program, sizeof program);
    int status = 0;
    while (waitpid(program, &status, WUNTRACED) == program && WIFSTOPPED(status)) {
    }
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
      _exit(128 + WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  program_pid_ = pid_;
  if (job_control) {
    close(pid_pipe[1]);
    pollfd entry{pid_pipe[0], POLLIN, 0};
    pid_t program = -1;
    if (poll(&entry, 1, 5000) == 1 &&
        read(pid_pipe[0], &program, sizeof program) == sizeof program) {
      program_pid_ = program;
    }
    close(pid_pipe[0]);
  }
  if (options_.stderr_to_pipe) {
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
    if (program_pid_ != pid_) kill(program_pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (const int fd : {master_, slave_, error_pipe_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtySession::Feed(std::string_view bytes) {
  output_ += bytes;
  held_back_ += bytes;
  const std::size_t keep = UnfinishedSequence(held_back_);
  const std::string ready =
      SplitPrivateModes(std::string_view(held_back_).substr(0, held_back_.size() - keep));
  held_back_.erase(0, held_back_.size() - keep);
  vterm_input_write(vt_, ready.data(), ready.size());
}

void PtySession::OnOutput(std::string_view bytes) {
  if (capturing_keyboard_) {
    captured_keyboard_ += bytes;
  } else if (options_.answer_queries) {
    // Called while the emulator parses; only writes, never reads back into it.
    WriteAll(bytes);
  }
}

void PtySession::WriteAll(std::string_view bytes) {
  WriteToMaster(bytes, [this] {
    pollfd entry{master_, POLLOUT, 0};
    poll(&entry, 1, 10);
  });
}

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
  while (pending.find(kEndMarker) == std::string::npos && Clock::now() < deadline) {
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, MillisecondsUntil(deadline)) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
  }
  Feed(pending.substr(0, pending.find(kEndMarker)));
}

void PtySession::ReapIfExited() {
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
        error_output_.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EAGAIN) {
        close(error_pipe_);
        error_pipe_ = -1;
      }
    }
  }
}

bool PtySession::PumpOnce(int timeout_ms) {
  if (status_) return false;
  pollfd entries[3];
  nfds_t count = 0;
  entries[count++] = {master_, POLLIN, 0};
  entries[count++] = {pidfd_, POLLIN, 0};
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
  if (entries[1].revents & POLLIN) {
    ReapIfExited();
    progressed = true;
  }
  return progressed;
}

bool PtySession::WaitFor(const std::function<bool()>& predicate, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (predicate()) return true;
    if (status_ || Clock::now() >= deadline) return false;
    // Now and then even without output, for predicates on the process itself.
    PumpOnce(std::min(MillisecondsUntil(deadline), 50));
  }
}

bool PtySession::WaitForText(int row, std::string_view text, milliseconds timeout) {
  return WaitFor([&] { return Row(row).find(text) != std::string::npos; }, timeout);
}

void PtySession::Pump(milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (!status_ && Clock::now() < deadline) PumpOnce(MillisecondsUntil(deadline));
}

int PtySession::Rows() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return rows;
}

int PtySession::Columns() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return columns;
}

CellView PtySession::Cell(int row, int column) const {
  CellView view;
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return view;
  view.code = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  view.glyph.clear();
  AppendUtf8(view.glyph, view.code);
  for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(view.glyph, static_cast<char32_t>(cell.chars[i]));
  }
  view.bold = cell.attrs.bold != 0;
  view.reverse = cell.attrs.reverse != 0;
  view.blink = cell.attrs.blink != 0;
  const bool bold_brightens = BoldBrightens(options_.term);
  auto colour = [&](const VTermColor& value, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&value) : VTERM_COLOR_IS_DEFAULT_BG(&value)) {
      return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&value) || value.indexed.idx > 15) return -1;
    const int index = value.indexed.idx;
    int pc = AnsiToPc(index) + (index >= 8 ? 8 : 0);
    if (foreground && index < 8 && view.bold && bold_brightens) pc += 8;
    return pc;
  };
  view.foreground = colour(cell.fg, true);
  view.background = colour(cell.bg, false);
  if (view.reverse) std::swap(view.foreground, view.background);
  return view;
}

std::string PtySession::Row(int row) const {
  std::string text;
  for (int column = 1; column <= Columns(); ++column) text += Cell(row, column).glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtySession::RowCp437(int row) const {
  std::string text;
  for (int column = 1; column <= Columns(); ++column) {
    const auto byte = UnicodeToCp437(Cell(row, column).code);
    text += byte ? static_cast<char>(*byte) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

CursorView PtySession::Cursor() const {
  CursorView cursor = cursor_;
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  cursor.row = position.row + 1;
  cursor.column = position.col + 1;
  return cursor;
}

TerminalModes PtySession::Modes() {
  TerminalModes modes;
  modes.cursor_visible = cursor_.visible;
  modes.cursor_shape = cursor_.shape;
  modes.cursor_blink = cursor_.blink;
  modes.alternate_screen = altscreen_;
  modes.mouse_off = mouse_ == VTERM_PROP_MOUSE_NONE;

  VTermState* state = vterm_obtain_state(vt_);
  VTermValue value{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  const bool default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  const bool default_background = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  bool plain = true;
  for (const VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                                    VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE}) {
    vterm_state_get_penattr(state, attribute, &value);
    plain = plain && value.boolean == 0;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  plain = plain && value.number == 0;
  modes.default_pen = default_foreground && default_background && plain;

  const auto private_modes = PrivateModes(output_);
  const auto autowrap = private_modes.find(7);
  modes.autowrap_restored = autowrap == private_modes.end() || autowrap->second;

  modes.kitty_flags_left = KittyStackDepth(output_);
  modes.cursor_keys_normal = KeyBytes(Key::kUp) == "\x1b[A";
  return modes;
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "     |";
  for (int column = 10; column <= Columns(); column += 10) out << "         " << column / 10;
  out << "\n     |";
  for (int column = 1; column <= Columns(); ++column) out << column % 10;
  out << "\n";
  for (int row = 1; row <= Rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d |", row);
    out << number << Row(row) << "\n";
  }
  out << "attributes (first-last=attribute, -1 = a colour that is not one of the 16):\n";
  for (int row = 1; row <= Rows(); ++row) {
    out << "  " << row << ":";
    int start = 1;
    for (int column = 2; column <= Columns() + 1; ++column) {
      if (column <= Columns() && Attribute(row, column) == Attribute(row, start)) continue;
      out << " " << start << "-" << column - 1 << "=" << Attribute(row, start);
      start = column;
    }
    out << "\n";
  }
  const CursorView cursor = Cursor();
  out << "cursor: row " << cursor.row << ", column " << cursor.column
      << (cursor.visible ? ", visible" : ", hidden") << ", shape " << cursor.shape
      << (cursor.blink ? ", blinking" : "") << "\n";
  out << "scrolled lines: " << scrolled_lines_ << ", bells: " << bells_ << "\n";
  if (!unknown_sequences_.empty()) {
    out << "sequences the emulator ignored:";
    for (const auto& sequence : unknown_sequences_) out << " [" << sequence << "]";
    out << "\n";
  }
  out << "last bytes: "
      << Printable(
             std::string_view(output_).substr(output_.size() > 300 ? output_.size() - 300 : 0))
      << "\n";
  if (!error_output_.empty()) out << "standard error:\n" << error_output_ << "\n";
  out << "status: " << DescribeStatus(status_) << "\n";
  return out.str();
}

void PtySession::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (lone_escape_pending_) {
    lone_escape_pending_ = false;
    const auto gap_end = lone_escape_sent_ + kLoneEscapeGap;
    while (!status_ && Clock::now() < gap_end) PumpOnce(MillisecondsUntil(gap_end));
  }
  // When the terminal's input queue is full, read what the program writes meanwhile.
  WriteToMaster(bytes, [this] { PumpOnce(10); });
  if (bytes == "\x1b") {
    lone_escape_pending_ = true;
    lone_escape_sent_ = Clock::now();
  }
}

std::string PtySession::KeyBytes(Key key) {
  const TerminalFamily family = FamilyOf(options_.term);
  // The emulator knows whether the program asked for application cursor keys.
  auto emulated = [this](VTermKey vterm_key) {
    captured_keyboard_.clear();
    capturing_keyboard_ = true;
    vterm_keyboard_key(vt_, vterm_key, VTERM_MOD_NONE);
    capturing_keyboard_ = false;
    return captured_keyboard_;
  };
  switch (key) {
    case Key::kEnter:
      return "\r";
    case Key::kEscape:
      return "\x1b";
    case Key::kTab:
      return "\t";
    case Key::kBackspace:
      return "\x7f";
    case Key::kUp:
      return emulated(VTERM_KEY_UP);
    case Key::kDown:
      return emulated(VTERM_KEY_DOWN);
    case Key::kLeft:
      return emulated(VTERM_KEY_LEFT);
    case Key::kRight:
      return emulated(VTERM_KEY_RIGHT);
    case Key::kHome:
      return family == TerminalFamily::kXterm ? emulated(VTERM_KEY_HOME) : "\x1b[1~";
    case Key::kEnd:
      return family == TerminalFamily::kXterm ? emulated(VTERM_KEY_END) : "\x1b[4~";
    case Key::kInsert:
      return "\x1b[2~";
    case Key::kDelete:
      return "\x1b[3~";
    case Key::kPageUp:
      return "\x1b[5~";
    case Key::kPageDown:
      return "\x1b[6~";
    case Key::kF1:
      return family == TerminalFamily::kLinux ? "\x1b[[A" : "\x1bOP";
  }
  return {};
}

void PtySession::SendKey(Key key) {
  Send(KeyBytes(key));
}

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
          Send(std::string(1, static_cast<char>(std::tolower(token[2]) - 'a' + 1)));
          at = close + 1;
          continue;
        }
      }
    }
    // Each character is its own key press, as a person types.
    std::size_t length = 1;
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
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Throw("TIOCSWINSZ");
}

void PtySession::HoldOutput(bool held) {
  if (tcflow(slave_, held ? TCOOFF : TCOON) != 0) Throw("tcflow");
}

bool PtySession::KeysWaiting(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int waiting = 0;
    if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > 0) return true;
    if (Clock::now() >= deadline) return false;
    poll(nullptr, 0, 1);
  }
}

void PtySession::EmulatorInput(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtySession::Kill(int signal_number) {
  if (!status_) kill(program_pid_, signal_number);
}

char PtySession::ProcessState() const {
  std::ifstream file("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

std::optional<int> PtySession::WaitExit(milliseconds timeout) {
  WaitFor([this] { return status_.has_value(); }, timeout);
  return status_;
}

termios PtySession::ModesNow() const {
  termios modes{};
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
  if (values.size() < 13) return -1;
  return std::stol(values[11]) + std::stol(values[12]);  // utime, stime
}

bool ExitedWith(const std::optional<int>& status, int code) {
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

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Throw("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tabvert::e2e
