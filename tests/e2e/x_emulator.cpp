#include "x_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tabvert_run.h"
#include "temp_dir.h"

extern char** environ;

namespace tabvert::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child a little, then ends it; it is always reaped.
void EndChild(pid_t pid, milliseconds grace) {
  // Such a value must not reach kill: 0 would signal the test's own process group, and -1 every
  // process the user may signal.
  if (pid <= 0) return;
  int status = 0;
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    // WNOHANG gives 0 while the child runs and its pid once it is reaped. From then on the system
    // may reuse the pid, so it must not be signalled again.
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  // The steps are the grace period, SIGTERM with two more seconds, then SIGKILL. SIGKILL cannot be
  // caught, so the last waitpid may block without a limit. A grace of 3000 ms thus makes about
  // five seconds at the worst.
  kill(pid, SIGTERM);
  const auto last = Clock::now() + milliseconds(2000);
  while (Clock::now() < last) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Builds the null-terminated array posix_spawn takes. The pointers lead into the given strings, so
// the vector must outlive the result and stay unchanged; callers therefore keep it in a named
// variable.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct CommandResult {
  int status = -1;  // the exit status; -1 when it did not exit in time
  std::string out;
};

// Runs a command to its end within the time-out, its standard output read.
CommandResult RunCommand(std::vector<std::string> argv, std::vector<std::string> environment,
                         milliseconds timeout) {
  CommandResult result;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the command; the copy that adddup2 makes on
  // descriptor 1 does not inherit the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto args = Pointers(argv);
  const auto envp = Pointers(environment);
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read would never report the end of the output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  // One deadline covers both reading and waiting: with a time-out of 5000 ms, a command that
  // writes for 4 seconds has one second left to exit.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    // 0 is the end of the output, when the command has closed it, usually by exiting; the exit
    // status is still to be collected below.
    if (got <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A command ended by a signal has no exit status and counts as -1, like one that ran out of
      // time.
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return result;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Also reached when reading used up all the time. The output read so far is still returned, with
  // status -1.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return result;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Gives an empty string on failure instead of throwing, so that the EmulatorRun constructor can
// store it, Start can report it and the destructor can skip the removal.
std::string MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-x-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    // An empty PATH entry, as between two colons, is skipped; joined with the name it would point
    // into the root directory.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

XServer::XServer() {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    failure_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    failure_ = "no pipe for Xvfb";
    return;
  }
  // Xvfb picks a free display number itself and tells it on descriptor 3.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end is closed before descriptor 3 is filled. If the read end happened to be 3, the
  // other order would close the new copy.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {xvfb, "-displayfd",   "3",         "-screen",
                                   "0",  "1280x1024x24", "-nolisten", "tcp"};
  const auto args = Pointers(argv);
  const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the write end open here, the loop below would not see the end of the pipe when Xvfb dies
  // early.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    pid_ = -1;
    failure_ = "Xvfb could not be started";
    return;
  }
  std::string number;
  const auto deadline = Clock::now() + milliseconds(10000);
  // The number may come in pieces, so reading goes on to the newline that ends it. poll wakes at
  // least every 500 ms to let the deadline be checked.
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, 500) <= 0) continue;
    char buffer[32];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  number = Trimmed(number);
  // pid_ stays set on this path: Running() is false, but the destructor still ends the Xvfb
  // process.
  if (number.empty()) {
    failure_ = "Xvfb gave no display number";
    return;
  }
  // For example, "42\n" read from the pipe becomes ":42", the form DISPLAY takes.
  display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) {
    // The signal goes out first, so the grace period in EndChild is time to shut down, not time
    // spent waiting for nothing.
    kill(pid_, SIGTERM);
    EndChild(pid_, milliseconds(2000));
  }
}

std::vector<Emulator> KnownEmulators() {
  return {
      {"xterm_256color", "xterm", "xterm-256color"},
      {"xterm", "xterm", "xterm"},
      {"st", "stterm", "st-256color"},
      {"urxvt", "urxvt", "rxvt-unicode-256color"},
      {"kitty", "kitty", "xterm-kitty"},
      {"mlterm", "mlterm", "mlterm"},
      {"qterminal", "qterminal", "xterm-256color"},
      {"pterm", "pterm", "xterm"},
      {"eterm", "Eterm", "Eterm"},
  };
}

// Starts no process; it only makes the run's folder. The server is kept by reference and must
// outlive this object, while the emulator and the paths are copied.
EmulatorRun::EmulatorRun(const XServer& server, const Emulator& emulator,
                         const std::string& directory, const std::string& program)
    : server_(server),
      emulator_(emulator),
      directory_(directory),
      program_(program),
      state_(MakeTemporaryFolder()),
      title_("tabvert-under-" + emulator.name) {}

EmulatorRun::~EmulatorRun() {
  // Closing the window hangs up the program's terminal, which ends the program too.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    EndChild(pid_, milliseconds(3000));
  }
  if (!state_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(state_, ignored);
  }
}

std::string EmulatorRun::EmulatorMessages() const {
  // Without a log, as before Start, the messages are empty.
  const auto messages = ReadFile(state_ + "/emulator.log");
  return messages ? *messages : std::string();
}

std::optional<std::string> EmulatorRun::Start() {
  const std::string binary = FindProgram(emulator_.program);
  if (binary.empty()) return emulator_.program + " is not installed";
  if (state_.empty()) return std::string("no temporary folder");
  const std::string xdotool = FindProgram("xdotool");
  if (xdotool.empty()) return std::string("xdotool is not installed");

  // The shell notes its pid (the program is its child); waits, bounded, for the window to
  // be 80 x 25; sets a cursor shape of its own (a blinking bar) and asks the terminal for it
  // before and after the program, where the terminal answers; runs the program as a job, so
  // that the suspend key stops it, and continues it (fg) when the test says so; and notes the
  // program's exit status.
  const std::string state = ShellQuoted(state_);
  const std::string script = state_ + "/run.sh";
  WriteFile(
      script,
      "state=" + state + "\necho $$ > \"$state/shell.pid\"\ncd " + ShellQuoted(directory_) +
          " || exit 1\n"
          "tries=0\n"
          "while size=$(stty size) && [ \"$size\" != '25 80' ] && [ $tries -lt 200 ]; do\n"
          "  echo \"$size\" > \"$state/size\"; tries=$((tries + 1)); sleep 0.1\n"
          "done\n"
          "echo \"$size\" > \"$state/size\"\n"
          "ask() {\n"
          "  modes=$(stty -g); stty raw -echo min 0 time 5\n"
          "  printf '\\033P$q q\\033\\\\'\n"
          "  dd bs=64 count=1 2>/dev/null | od -An -c | tr -d ' \\n' > \"$state/$1\"\n"
          "  stty \"$modes\"\n"
          "}\n"
          "printf '\\033[5 q'\n"
          "ask cursor.before\n"
          "set -m\n" +
          ShellQuoted(program_) +
          "\n"
          "status=$?\n"
          "while [ $status -eq 148 ]; do\n"
          "  touch \"$state/stopped\"; tries=0\n"
          "  while [ ! -e \"$state/go\" ] && [ $tries -lt 300 ]; do\n"
          "    tries=$((tries + 1)); sleep 0.1\n"
          "  done\n"
          "  rm -f \"$state/go\" \"$state/stopped\"; fg; status=$?\n"
          "done\n"
          "ask cursor.after\n"
          "echo $status > \"$state/status.part\" && mv \"$state/status.part\" \"$state/status\"\n");

  std::vector<std::string> argv;
  if (emulator_.program == "xterm") {
    argv = {binary, "-geometry",    "80x25", "-T",      title_,
            "-tn",  emulator_.term, "-e",    "/bin/sh", script};
  } else if (emulator_.program == "stterm") {
    argv = {binary, "-g", "80x25", "-t", title_, "-e", "/bin/sh", script};
  } else if (emulator_.program == "urxvt") {
    argv = {binary, "-geometry",    "80x25", "-title",  title_,
            "-tn",  emulator_.term, "-e",    "/bin/sh", script};
  } else if (emulator_.program == "mlterm" || emulator_.program == "Eterm") {
    argv = {binary, "-g", "80x25", "-T", title_, "-e", "/bin/sh", script};
  } else if (emulator_.program == "pterm") {
    argv = {binary, "-geometry", "80x25", "-T", title_, "-e", "/bin/sh", script};
  } else if (emulator_.program == "qterminal") {
    // It takes one command line, and names its window itself; the window is found by its pid.
    argv = {binary, "-e", "/bin/sh " + script};
  } else {
    argv = {binary,
            "--config",
            "NONE",
            "-o",
            "initial_window_width=80c",
            "-o",
            "initial_window_height=25c",
            "-o",
            "remember_window_size=no",
            "-o",
            "allow_remote_control=yes",
            "--listen-on",
            "unix:" + state_ + "/kitty.sock",
            "--title",
            title_,
            "/bin/sh",
            script};
  }
  std::vector<std::string> environment = {
      "DISPLAY=" + server_.Display(),
      "HOME=" + state_,
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "LANG=C.UTF-8",
      "LC_ALL=C.UTF-8",
      "LIBGL_ALWAYS_SOFTWARE=1",  // kitty draws with OpenGL: Mesa's software renderer
      "CUPS_SERVER=" + state_ + "/no-scheduler.sock",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (state_ + "/emulator.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const auto args = Pointers(argv);
  const auto envp = Pointers(environment);
  const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return emulator_.program + " could not be started";
  }

  const std::vector<std::string> display = {"DISPLAY=" + server_.Display()};
  const auto deadline = Clock::now() + milliseconds(30000);
  while (window_.empty()) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return emulator_.program + " ended at once: " + EmulatorMessages();
    }
    if (Clock::now() > deadline) {
      return emulator_.program + " showed no window: " + EmulatorMessages();
    }
    const CommandResult found =
        emulator_.program == "qterminal"
            ? RunCommand({xdotool, "search", "--onlyvisible", "--pid", std::to_string(pid_)},
                         display, milliseconds(5000))
            : RunCommand({xdotool, "search", "--name", title_}, display, milliseconds(5000));
    if (found.status == 0) window_ = Trimmed(found.out.substr(0, found.out.find('\n')));
    if (window_.empty()) std::this_thread::sleep_for(milliseconds(100));
  }
  bool focused = false;
  while (!focused && Clock::now() < deadline) {
    focused = RunCommand({xdotool, "windowfocus", "--sync", window_}, display, milliseconds(3000))
                  .status == 0;
  }
  if (!focused) return "the keyboard's focus did not go to the " + emulator_.program + " window";
  if (const auto problem = MakeSize(deadline)) return problem;
  while (!ProgramInRawMode()) {
    if (Clock::now() > deadline) {
      return "the program did not take the terminal in " + emulator_.program + ": " +
             EmulatorMessages();
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Raw mode comes just before the modes the program sends; give the emulator the moment it
  // takes to read them.
  std::this_thread::sleep_for(milliseconds(300));
  return std::nullopt;
}

// The size as the shell in the window last saw it: rows and columns.
std::optional<std::pair<int, int>> EmulatorRun::WindowCells() const {
  const auto size = ReadFile(state_ + "/size");
  int rows = 0;
  int columns = 0;
  if (!size || std::sscanf(size->c_str(), "%d %d", &rows, &columns) != 2 || rows <= 0 ||
      columns <= 0) {
    return std::nullopt;
  }
  return std::pair(rows, columns);
}

// Some emulators open at a size of their own: the window is resized, in pixels where it takes
// no size in cells, until the shell in it sees 80 x 25.
std::optional<std::string> EmulatorRun::MakeSize(Clock::time_point deadline) {
  const std::string xdotool = FindProgram("xdotool");
  const std::vector<std::string> display = {"DISPLAY=" + server_.Display()};
  std::optional<std::pair<int, int>> cells;
  while (!(cells = WindowCells())) {
    if (Clock::now() > deadline) return "the shell in the window told no size";
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Pixels per cell, found from the window's size against the cells it holds.
  double cell_width = 0;
  double cell_height = 0;
  for (int attempt = 0; *cells != std::pair(kScreenRowsWanted, kScreenColumnsWanted); ++attempt) {
    if (attempt >= 12 || Clock::now() > deadline) {
      return emulator_.program + " kept the size " + std::to_string(cells->second) + " x " +
             std::to_string(cells->first);
    }
    const CommandResult geometry =
        RunCommand({xdotool, "getwindowgeometry", window_}, display, milliseconds(3000));
    int width = 0;
    int height = 0;
    const auto at = geometry.out.find("Geometry: ");
    if (at == std::string::npos ||
        std::sscanf(geometry.out.c_str() + at + 10, "%dx%d", &width, &height) != 2) {
      return std::string("no geometry of the window");
    }
    if (cell_width == 0) {
      cell_width = static_cast<double>(width) / cells->second;
      cell_height = static_cast<double>(height) / cells->first;
    }
    const int new_width =
        width + static_cast<int>((kScreenColumnsWanted - cells->second) * cell_width);
    const int new_height =
        height + static_cast<int>((kScreenRowsWanted - cells->first) * cell_height);
    RunCommand(
        {xdotool, "windowsize", window_, std::to_string(new_width), std::to_string(new_height)},
        display, milliseconds(3000));
    const auto before = *cells;
    const auto changed = Clock::now() + milliseconds(2000);
    while ((cells = WindowCells()) && *cells == before && Clock::now() < changed) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (!cells) return std::string("the shell in the window told no size");
    // The cells a change of pixels made tell the size of one.
    if (cells->second != before.second) {
      cell_width = static_cast<double>(new_width - width) / (cells->second - before.second);
    }
    if (cells->first != before.first) {
      cell_height = static_cast<double>(new_height - height) / (cells->first - before.first);
    }
  }
  return std::nullopt;
}

bool EmulatorRun::WaitStopped(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ReadFile(state_ + "/stopped")) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

bool EmulatorRun::Continue(milliseconds timeout) {
  WriteFile(state_ + "/go", "");
  const auto deadline = Clock::now() + timeout;
  while (ReadFile(state_ + "/stopped") || !ProgramInRawMode()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  // As at the start: the moment the emulator takes to read the modes sent after raw mode.
  std::this_thread::sleep_for(milliseconds(300));
  return true;
}

std::string EmulatorRun::CursorStyle(const std::string& when) const {
  return ReadFile(state_ + "/cursor." + when).value_or("");
}

std::optional<pid_t> EmulatorRun::ProgramPid() const {
  const auto shell = ReadFile(state_ + "/shell.pid");
  if (!shell) return std::nullopt;
  const std::string id = Trimmed(*shell);
  const auto children = ReadFile("/proc/" + id + "/task/" + id + "/children");
  if (!children || children->empty()) return std::nullopt;
  const auto pid = static_cast<pid_t>(std::atol(children->c_str()));
  // The shell's other children (the stty and dd of its questions) are not the program.
  const auto name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  const std::string wanted = std::filesystem::path(program_).filename().string().substr(0, 15);
  if (!name || Trimmed(*name) != wanted) return std::nullopt;
  return pid;
}

bool EmulatorRun::ProgramInRawMode() const {
  const auto pid = ProgramPid();
  if (!pid) return false;
  const std::string terminal = "/proc/" + std::to_string(*pid) + "/fd/0";
  // Descriptor 0 of the program is its terminal, opened here a second time to read its modes.
  // O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int fd = open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios modes{};
  // Both flags must be off: with ICANON input arrives by lines, and with ECHO the terminal repeats
  // what is typed.
  const bool raw = tcgetattr(fd, &modes) == 0 && (modes.c_lflag & (ICANON | ECHO)) == 0;
  close(fd);
  return raw;
}

bool EmulatorRun::Press(const std::vector<std::string>& keys) {
  const std::string xdotool = FindProgram("xdotool");
  const std::vector<std::string> display = {"DISPLAY=" + server_.Display()};
  // The focus is set anew before each batch, since the keys are sent without a window id and go to
  // whichever window has it.
  if (RunCommand({xdotool, "windowfocus", "--sync", window_}, display, milliseconds(3000)).status !=
      0) {
    return false;
  }
  // The delay is 40 ms between keys, so even 100 keys take about 4 of the 30 seconds allowed.
  std::vector<std::string> argv = {xdotool, "key", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return RunCommand(argv, display, milliseconds(30000)).status == 0;
}

std::optional<int> EmulatorRun::WaitExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The file is looked for before the clock, so a time-out of 0 still finds a program that has
    // already ended.
    if (const auto status = ReadFile(state_ + "/status")) return std::atoi(status->c_str());
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

bool EmulatorRun::CanReadScreen() const {
  return emulator_.program == "kitty";
}

std::optional<std::string> EmulatorRun::ScreenText() {
  if (!CanReadScreen()) return std::nullopt;
  // Asks the running kitty over the socket that Start had it listen on; the path must be the same
  // in both places.
  const CommandResult text =
      RunCommand({FindProgram("kitty"), "@", "--to", "unix:" + state_ + "/kitty.sock", "get-text"},
                 {"DISPLAY=" + server_.Display(), "HOME=" + state_}, milliseconds(5000));
  if (text.status != 0) return std::nullopt;
  return text.out;
}

}  // namespace tabvert::e2e
