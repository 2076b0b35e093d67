#include "tabvert_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/settings.h"

namespace tabvert::e2e {

// Pairs three terminal types with two locales, giving six entries; size and job control keep the
// defaults of Terminal, 80 by 25 and off.
std::vector<Terminal> AllTerminals() {
  std::vector<Terminal> all;
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    for (const char* locale : {"C.UTF-8", "C"}) {
      Terminal terminal;
      terminal.term = term;
      terminal.locale = locale;
      all.push_back(terminal);
    }
  }
  return all;
}

// Filters AllTerminals by Ascii(), so a terminal type added there shows up here too; of the six
// pairs, the three with C.UTF-8 remain.
std::vector<Terminal> Utf8Terminals() {
  std::vector<Terminal> all;
  for (const Terminal& terminal : AllTerminals()) {
    if (!terminal.Ascii()) all.push_back(terminal);
  }
  return all;
}

// Makes a name GoogleTest accepts for a parameterized case, which may hold letters, digits and
// underscores: "xterm-256color" with "C.UTF-8" becomes "xterm_256color_C_UTF_8".
std::string TerminalName(const Terminal& terminal) {
  std::string name = terminal.term + "_" + terminal.locale;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::unique_ptr<PtySession> StartTabvert(const TempDir& directory, const Terminal& terminal,
                                         const std::string& working_directory,
                                         const std::vector<std::string>& arguments) {
  SessionOptions options;
  options.argv = {TABVERT_BINARY};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.term = terminal.term;
  options.locale = terminal.locale;
  options.columns = terminal.columns;
  options.rows = terminal.rows;
  options.job_control = terminal.job_control;
  // Only the working directory can be moved elsewhere; HOME and the printing socket stay in the
  // temporary directory whichever is chosen.
  options.working_directory = working_directory.empty() ? directory.path() : working_directory;
  options.home = directory.path();
  options.environment = {{"CUPS_SERVER", directory.File("no-scheduler.sock")}};
  return std::make_unique<PtySession>(options);
}

namespace {

// Reads until end of file, an error, or five seconds without data. The limit applies to each wait,
// not to the whole read, so a program that keeps writing is read for as long as it does.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 5000) <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

// Both pipes are drained to their end before waitpid, so a program with much to say isn't left
// blocked on a full pipe while the test waits for its exit. With output_fd given, nothing is
// attached to the write end of the output pipe as standard output, and ended.out stays empty.
Ended RunWithoutScreen(const std::vector<std::string>& arguments, int input_fd, int output_fd) {
  int out_pipe[2];
  int err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, output_fd >= 0 ? output_fd : out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  char program[] = TABVERT_BINARY;
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv = {program};
  // argv points into the strings of copies, so that vector must not be resized or destroyed before
  // the spawn.
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  char term[] = "TERM=xterm-256color";
  char lang[] = "LANG=C.UTF-8";
  char* envp[] = {term, lang, nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or ReadAll would never see end of file and would sit out
  // its timeout.
  close(out_pipe[1]);
  close(err_pipe[1]);
  Ended ended;
  ended.out = ReadAll(out_pipe[0]);
  ended.err = ReadAll(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  // This stores the raw wait status, not the exit code: on Linux an exit with 2 arrives as 512 and
  // needs WIFEXITED and WEXITSTATUS to be read.
  waitpid(pid, &ended.status, 0);
  return ended;
}

ExpectedScreen& LocksUnknown(ExpectedScreen& screen) {
  return screen.Colour(25, 69, 73, 7).Colour(25, 75, 79, 7);
}

// GoogleTest finds this through argument-dependent lookup and uses it to show the parameter of a
// case, as in "xterm-256color C.UTF-8 80x25".
void PrintTo(const Terminal& terminal, std::ostream* out) {
  *out << terminal.term << " " << terminal.locale << " " << terminal.columns << "x"
       << terminal.rows;
}

ExpectedScreen PathPromptScreen(std::string_view field, int cursor_offset) {
  ExpectedScreen screen;
  std::string padded(field);
  // The whole 28-cell field is expected in its own attribute, columns 48 to 75, not just the typed
  // part. A longer text is cut to fit.
  padded.resize(28, ' ');
  screen.Centred(2, kTitle, 15).Text(6, 1, kPathPrompt, 15).Text(6, 48, padded, 112);
  // The default is taken from the unpadded text: "C:\DB" has five characters, so the cursor is
  // expected in column 53.
  if (cursor_offset < 0) cursor_offset = static_cast<int>(field.size());
  screen.CursorAt(6, 48 + cursor_offset).CursorVisible(true);
  return LocksUnknown(screen);
}

ExpectedScreen RejectionScreen(std::string_view name) {
  const std::string sentence = "Sorry, " + std::string(name) + std::string(kRejectionTail);
  // The column comes from the whole sentence, which is then placed in three pieces so that the
  // name can have its own colour. "Sorry, " takes 7 cells, so with the name "there" the name
  // starts at column + 7 and the tail at column + 12.
  const int column = CentredColumn(sentence);
  ExpectedScreen screen;
  screen.Text(5, column, "Sorry, ", 15)
      .Text(5, column + 7, name, 14)
      .Text(5, column + 7 + static_cast<int>(name.size()), kRejectionTail, 15)
      .Centred(24, kContinuePrompt, 112)
      .CursorVisible(false);
  return LocksUnknown(screen);
}

ExpectedScreen ClosingQuestionScreen() {
  ExpectedScreen screen;
  screen.Centred(23, kAnotherQuestion, 112).CursorVisible(false);
  return LocksUnknown(screen);
}

ExpectedScreen ExitBannerScreen() {
  // The notice and maker lines are taken from the program's default settings, so a change to them
  // there is followed here without an edit.
  const app::Settings settings = app::DefaultSettings();
  ExpectedScreen screen;
  screen.Centred(5, kTitle, 14).Centred(7, settings.NoticeLine, 14);
  for (int i = 0; i < 3; ++i) {
    screen.Centred(13 + i, settings.MakerLines[static_cast<std::size_t>(i)], 15);
  }
  // Unlike the other screens, this one expects attribute 7 across all of row 25, not just at the
  // lock indicators, and a visible cursor at the start of row 23.
  screen.Colour(25, 1, 80, 7).CursorAt(23, 1).CursorVisible(true);
  return screen;
}

::testing::AssertionResult RunSteps(PtySession& session, const std::vector<Step>& steps,
                                    bool ascii_locale) {
  // Keys of a step are typed only after the screen of the step before has matched, so no step
  // races ahead of the program. WaitForScreen returns an empty string for a match and the diff
  // otherwise.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    session.Type(steps[i].keys);
    const std::string failure = WaitForScreen(session, steps[i].screen, ascii_locale);
    if (!failure.empty()) {
      return ::testing::AssertionFailure() << "step " << i + 1 << " (keys \"" << steps[i].keys
                                           << "\") did not lead to the expected screen\n"
                                           << failure;
    }
    // The screen shows the program's answer to the keys, so a lone Esc among them was taken
    // as one.
    session.KeysTaken();
  }
  return ::testing::AssertionSuccess();
}

namespace {

// The int conversions make the control characters print as numbers; cc_t is a character type and
// would print as a raw byte. Of the control characters just VMIN and VTIME are listed, so a
// difference in another one fails SameTermios without showing in this text.
std::string DescribeTermios(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag << " cflag "
      << modes.c_cflag << " lflag " << modes.c_lflag << " VMIN " << std::dec
      << int{modes.c_cc[VMIN]} << " VTIME " << int{modes.c_cc[VTIME]};
  return out.str();
}

// Compares the four flag words and every control character one by one; a memcmp of the structs
// could trip over padding.
bool SameTermios(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

}  // namespace

::testing::AssertionResult GaveTerminalBack(PtySession& session) {
  // Problems are gathered instead of returning at the first, so one failure lists everything left
  // behind, followed by a single dump of the session.
  std::ostringstream problems;
  const termios now = session.ModesNow();
  if (!SameTermios(now, session.ModesBefore())) {
    problems << "terminal modes not restored: before " << DescribeTermios(session.ModesBefore())
             << "; after " << DescribeTermios(now) << "\n";
  }
  // Checked apart from the comparison above, which would also pass if the terminal had been
  // without cooked mode both before and after.
  if ((now.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) {
    problems << "the terminal is left without cooked mode and echo\n";
  }
  const TerminalModes modes = session.Modes();
  if (!modes.cursor_visible) problems << "the cursor is left hidden\n";
  if (modes.cursor_shape != session.CursorShapeBefore().shape ||
      modes.cursor_blink != session.CursorShapeBefore().blink) {
    problems << "the cursor keeps the shape " << modes.cursor_shape << "\n";
  }
  if (!modes.default_pen) problems << "colours or attributes are left set\n";
  if (!modes.autowrap_restored) problems << "autowrap is left off\n";
  if (!modes.cursor_keys_normal) problems << "application cursor keys are left on\n";
  if (!modes.mouse_off) problems << "mouse reporting is left on\n";
  if (modes.alternate_screen) problems << "the alternate screen is left in use\n";
  if (modes.kitty_flags_left != 0) problems << "keyboard protocol flags are left pushed\n";
  if (session.ScrolledLines() != 0) {
    problems << "the terminal scrolled " << session.ScrolledLines() << " lines\n";
  }
  if (problems.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problems.str() << session.Dump();
}

::testing::AssertionResult EndedAndGaveTerminalBack(PtySession& session, int exit_status) {
  // The exit comes first because the program may still be restoring the terminal until it has
  // ended; a look at the modes before that could fail for no reason.
  const std::optional<int> status = session.WaitExit();
  if (!ExitedWith(status, exit_status)) {
    return ::testing::AssertionFailure()
           << "expected exit status " << exit_status << ", got " << DescribeStatus(status) << "\n"
           << session.Dump();
  }
  if (!session.ErrorOutput().empty()) {
    return ::testing::AssertionFailure() << "standard error: " << session.ErrorOutput();
  }
  return GaveTerminalBack(session);
}

// Throws because a constructor can't return an assertion result. The modes are recorded before
// fd() can be handed to a program, which makes them the baseline for Untouched().
QuietTerminal::QuietTerminal() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave_, &before_);
}

QuietTerminal::~QuietTerminal() {
  close(master_);
  close(slave_);
}

::testing::AssertionResult QuietTerminal::Untouched() const {
  // Looks at the local and input flags, where echo, line mode and signal keys live; the output and
  // control flags are not compared.
  termios after{};
  tcgetattr(slave_, &after);
  if (after.c_lflag != before_.c_lflag || after.c_iflag != before_.c_iflag) {
    return ::testing::AssertionFailure() << "the program changed the terminal's modes";
  }
  pollfd pending{master_, POLLIN, 0};
  // What is written to the slave side becomes readable on the master, so a poll without waiting
  // must find nothing. The object's own slave_ is still open, which keeps a program's exit from
  // showing up as a hang-up. Call this after the program has ended, or later output is missed.
  if (poll(&pending, 1, 0) != 0) {
    return ::testing::AssertionFailure() << "the program wrote to the terminal";
  }
  return ::testing::AssertionSuccess();
}

pid_t SpawnInDirectory(const std::string& directory, const std::vector<std::string>& arguments,
                       const std::string& out_path, int output_fd, const std::string& err_path,
                       int close_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added, and the program is executed after them. A
  // relative out_path, err_path or program path would therefore be looked up in this directory,
  // not in the test's.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  }
  // The close comes after output_fd was duplicated, so both may name the same descriptor and
  // standard output still works. It comes before standard error is opened, so a close_fd of 2
  // would be opened again by the next action.
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
  std::vector<std::string> copies = {TABVERT_BINARY};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  char lang[] = "LANG=C.UTF-8";
  char* envp[] = {lang, nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number itself instead of setting errno, so zero is the test for
  // success; pid means nothing otherwise.
  const int spawned = posix_spawn(&pid, TABVERT_BINARY, &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  return spawned == 0 ? pid : -1;
}

Finished RunInDirectory(const std::string& directory, const std::vector<std::string>& arguments,
                        int output_fd) {
  // Output goes to files, not pipes, so the program can't block on a full pipe while this waits.
  // The directory must live until both files have been read.
  TempDir streams;
  const std::string out_path = streams.File("out");
  const std::string err_path = streams.File("err");
  const pid_t pid = SpawnInDirectory(directory, arguments, out_path, output_fd, err_path);
  Finished finished;
  int status = 0;
  // The check on pid keeps a failed spawn from reaching waitpid, where -1 means any child. A
  // program ended by a signal fails WIFEXITED and leaves the status at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    finished.status = WEXITSTATUS(status);
  }
  // With output_fd given, the file "out" is never created, and the fallback makes the text empty.
  finished.out = ReadFile(out_path).value_or("");
  finished.err = ReadFile(err_path).value_or("");
  return finished;
}

std::optional<int> WaitOrKill(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == pid) return status;
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return std::nullopt;
}

Finished RunInDirectoryWithin(const std::string& directory,
                              const std::vector<std::string>& arguments,
                              std::chrono::milliseconds limit) {
  TempDir streams;
  const std::string out_path = streams.File("out");
  const std::string err_path = streams.File("err");
  const pid_t pid = SpawnInDirectory(directory, arguments, out_path, -1, err_path);
  Finished finished;
  if (pid <= 0) return finished;
  const std::optional<int> status = WaitOrKill(pid, limit);
  if (status && WIFEXITED(*status)) finished.status = WEXITSTATUS(*status);
  finished.out = ReadFile(out_path).value_or("");
  finished.err = ReadFile(err_path).value_or("");
  return finished;
}

Finished RunShellLine(const std::string& directory, const std::string& line) {
  TempDir bin;
  // The link gives the program the plain name "tabvert" on the PATH built below; bin has to
  // outlive the shell, or the name would stop resolving.
  EXPECT_EQ(::symlink(TABVERT_BINARY, bin.File("tabvert").c_str()), 0);
  TempDir streams;
  const std::string out_path = streams.File("out");
  const std::string err_path = streams.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
  std::string shell = "/bin/sh";
  std::string dash_c = "-c";
  std::string command = line;
  // The line is a single argument to -c, so quoting, pipes and redirections in it are handled by
  // the shell. The status returned is the shell's own.
  char* argv[] = {shell.data(), dash_c.data(), command.data(), nullptr};
  std::string path = "PATH=" + bin.path() + ":/usr/bin:/bin";
  std::string home = "HOME=" + directory;
  std::string lang = "LANG=C.UTF-8";
  char* envp[] = {path.data(), home.data(), lang.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  Finished finished;
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    finished.status = WEXITSTATUS(status);
  }
  finished.out = ReadFile(out_path).value_or("");
  finished.err = ReadFile(err_path).value_or("");
  return finished;
}

std::string Describe(const Finished& finished) {
  return "status " + std::to_string(finished.status) + "\nstdout:\n" + finished.out + "stderr:\n" +
         finished.err;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

}  // namespace tabvert::e2e
