// Real terminal emulators for the end-to-end tests: an X server of the test's own, an emulator
// on it running the program at 80 x 25, and keys typed into its window with xdotool, so that
// the bytes the program gets are the ones that emulator really sends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tabvert::e2e {

using std::chrono::milliseconds;

// A program found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Xvfb on a free display number, ended with the object.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Running() const { return !display_.empty(); }
  // Why it is not running.
  const std::string& Failure() const { return failure_; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;  // ":N"
  std::string failure_;
};

struct Emulator {
  std::string name;     // for the test's name
  std::string program;  // looked up on PATH
  std::string term;     // TERM as the emulator sets it, or forces it with its option
};

inline void PrintTo(const Emulator& emulator, std::ostream* out) {
  *out << emulator.program << " with TERM=" << emulator.term;
}

// xterm (with TERM=xterm-256color and TERM=xterm), st, rxvt-unicode, kitty, mlterm,
// qterminal, PuTTY's pterm and Eterm.
std::vector<Emulator> KnownEmulators();

// The program running in an emulator window on the server, in a working directory, with the
// environment a desktop session would give it.
class EmulatorRun {
 public:
  EmulatorRun(const XServer& server, const Emulator& emulator, const std::string& directory,
              const std::string& program);
  ~EmulatorRun();
  EmulatorRun(const EmulatorRun&) = delete;
  EmulatorRun& operator=(const EmulatorRun&) = delete;

  // Starts the emulator and waits, each step bounded, for its window, for the keyboard's focus
  // on it and for the program to have taken the terminal (raw mode). The reason when it could
  // not; the emulator's own messages come with it.
  std::optional<std::string> Start();

  // Presses the keys (xdotool's key names, "alt+c", "Return", "Insert") one after the other.
  bool Press(const std::vector<std::string>& keys);

  // The program's exit status, once it has ended; none when it still runs after the time-out.
  std::optional<int> WaitExit(milliseconds timeout);

  // The emulator's screen as text, where it can tell (kitty); none elsewhere.
  std::optional<std::string> ScreenText();
  bool CanReadScreen() const;

  // What the emulator wrote on its standard error, for failure messages.
  std::string EmulatorMessages() const;

  // Whether the program has stopped as a job (its shell saw it stop) within the time-out.
  bool WaitStopped(milliseconds timeout);
  // Lets the shell continue the stopped program (fg), and waits for it to take the terminal.
  bool Continue(milliseconds timeout);

  // The terminal's answer to the question of its cursor shape, asked by the shell "before"
  // and "after" the program (as od prints it); empty where the terminal did not answer.
  std::string CursorStyle(const std::string& when) const;

 private:
  static constexpr int kScreenRowsWanted = 25;
  static constexpr int kScreenColumnsWanted = 80;

  std::optional<std::pair<int, int>> WindowCells() const;
  std::optional<std::string> MakeSize(std::chrono::steady_clock::time_point deadline);
  std::optional<pid_t> ProgramPid() const;
  bool ProgramInRawMode() const;

  const XServer& server_;
  Emulator emulator_;
  std::string directory_;  // where the program runs and leaves its contact file
  std::string program_;
  std::string state_;  // a folder of the run's own: the shell's pid, the status, the messages
  std::string title_;
  pid_t pid_ = -1;
  std::string window_;
};

}  // namespace tabvert::e2e
