// Starting the built program for a case, the screens every road through it passes, and the
// check that the terminal was given back in good order.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"
#include "screen_expectation.h"
#include "temp_dir.h"

namespace tabvert::e2e {

struct Terminal {
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  int columns = 80;
  int rows = 25;
  bool job_control = false;  // started as a job-control shell starts it
  bool Ascii() const { return locale.find("UTF-8") == std::string::npos; }
};
void PrintTo(const Terminal& terminal, std::ostream* out);

// Every pairing of the terminals and locales the program is checked on.
std::vector<Terminal> AllTerminals();
std::vector<Terminal> Utf8Terminals();
std::string TerminalName(const Terminal& terminal);

// The program in the directory, on a terminal of that kind, with these arguments. Printing
// goes to a scheduler socket inside the directory where nothing listens.
std::unique_ptr<PtySession> StartTabvert(const TempDir& directory, const Terminal& terminal,
                                         const std::string& working_directory = {},
                                         const std::vector<std::string>& arguments = {});

// A run of the program that ends without a screen: its exit status and what it wrote.
struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with these arguments and descriptors as its standard input and output (-1:
// a pipe that is read), standard error on a pipe, in a small environment of its own.
Ended RunWithoutScreen(const std::vector<std::string>& arguments, int input_fd, int output_fd);

// A command run as a script runs it: its exit status (-1 when it did not exit) and what it
// wrote.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program in the directory with these arguments, standard input empty and
// standard output read, or sent to output_fd when one is given.
Finished RunInDirectory(const std::string& directory, const std::vector<std::string>& arguments,
                        int output_fd = -1);

// The wait status of the process once it has ended, or none when it was still going after the
// limit and was killed.
std::optional<int> WaitOrKill(pid_t pid, std::chrono::milliseconds limit);

// As RunInDirectory, but a run still going after the limit (one that waits on a pipe or a
// terminal) is killed, and its status is then -1: the test fails, it does not hang.
Finished RunInDirectoryWithin(const std::string& directory,
                              const std::vector<std::string>& arguments,
                              std::chrono::milliseconds limit);

// Runs a line as a user types it into the shell, in the directory: /bin/sh with a PATH whose
// tabvert is the built program, standard input empty.
Finished RunShellLine(const std::string& directory, const std::string& line);

std::string Describe(const Finished& finished);

// A word as the shell reads it back unchanged: in single quotes, its own quotes escaped.
std::string ShellQuoted(const std::string& text);

// Starts the built program as RunInDirectory does, without waiting: standard output to the file
// out_path or, when output_fd is given, to that descriptor; close_fd (when given) closed in the
// program. The process's id, or -1 when it could not be started.
pid_t SpawnInDirectory(const std::string& directory, const std::vector<std::string>& arguments,
                       const std::string& out_path, int output_fd, const std::string& err_path,
                       int close_fd = -1);

// A pseudo-terminal for a run that must not touch it: Untouched() holds when its modes are
// still those it had when it was opened and nothing was written to it.
class QuietTerminal {
 public:
  QuietTerminal();
  ~QuietTerminal();
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

  int fd() const { return slave_; }
  ::testing::AssertionResult Untouched() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

inline constexpr std::string_view kTitle = "Tabvert Program v 1.01";
inline constexpr std::string_view kPathPrompt = "Type PATH (e.g. C:\\DB) or <Enter> for current:";
inline constexpr std::string_view kContinuePrompt =
    " Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ";
inline constexpr std::string_view kAnotherQuestion =
    " Convert another dB file to KRV format (Y/N)? ";
inline constexpr std::string_view kRejectionTail =
    " isn't a data base file that Tabvert recognizes";
inline constexpr std::string_view kPrintQuestion = " Print screen (Y)? ";
inline constexpr std::string_view kListHelp =
    "Use Cursor Keys to select FILENAME, press <Enter> \xFE <Esc> to Quit";

// Row 25 with both lock indicators unknown: blanks in attribute 7.
ExpectedScreen& LocksUnknown(ExpectedScreen& screen);

// The first screen of a cycle, with this text in the path field and the cursor that many
// cells into it (by default just after the text, as when it was typed).
ExpectedScreen PathPromptScreen(std::string_view field = "", int cursor_offset = -1);
// "Sorry, <name> isn't ..." on row 5 and the continue prompt on row 24.
ExpectedScreen RejectionScreen(std::string_view name = "there");
ExpectedScreen ClosingQuestionScreen();
ExpectedScreen ExitBannerScreen();

// One step of a case: keys typed, then the screen they must lead to.
struct Step {
  std::string keys;
  ExpectedScreen screen;
};

// Types each step's keys and waits for its screen; the first screen that does not come fails
// the case with a diff.
::testing::AssertionResult RunSteps(PtySession& session, const std::vector<Step>& steps,
                                    bool ascii_locale);

// The program has ended with this status, said nothing on standard error, and left the
// terminal as it found it: modes, cursor, colours, autowrap, keyboard modes, no scrolling.
::testing::AssertionResult EndedAndGaveTerminalBack(PtySession& session, int exit_status);
::testing::AssertionResult GaveTerminalBack(PtySession& session);

}  // namespace tabvert::e2e
