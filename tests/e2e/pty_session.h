// Runs a program on a pseudo-terminal and reads its screen through a real terminal emulator
// (libvterm), so that end-to-end tests see what a person at that terminal would see.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tabvert::e2e {

using std::chrono::milliseconds;

inline constexpr milliseconds kScreenTimeout{5000};

struct SessionOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LANG and LC_ALL
  std::string working_directory;   // empty: the test's own
  std::string home;                // empty: the working directory
  int columns = 80;
  int rows = 25;
  // Variables added to the small environment the program gets (TERM, LANG, LC_ALL, HOME, PATH
  // and the sanitizers' options of the test's own environment).
  std::vector<std::pair<std::string, std::string>> environment;
  // Answer the program's queries (device attributes, cursor position) as the emulator would.
  bool answer_queries = true;
  // Standard error on a pipe of its own, so that a test sees what the program reports there
  // (sanitizer reports included) apart from the screen.
  bool stderr_to_pipe = true;
  // Leave a shell's prompt and some coloured text on the screen before the program starts, as
  // a real terminal would have; the program must clear it.
  bool shell_output_before = true;
  // Start the program as a job-control shell does: in a process group of its own in the
  // terminal's foreground, so that stop signals stop it.
  bool job_control = false;
  // Answer the kitty keyboard protocol's query (CSI ? u), as terminals that speak it do,
  // before the emulator answers the device attributes query that follows it.
  bool kitty_keyboard = false;
};

// A key as a person presses it; the bytes depend on the terminal and on the modes the
// program has set (application cursor keys).
enum class Key {
  kEnter,
  kEscape,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kF1,
};

// One cell as the emulator shows it.
struct CellView {
  std::string glyph;  // UTF-8; a blank for an empty cell
  char32_t code = U' ';
  // PC colour numbers 0-15 as a person would see them (bold brightens where the terminal
  // does so), or -1 for the terminal's default colour or a colour outside the 16.
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  // The PC attribute (foreground + 16 x background), or -1 when a colour is not one of the 16.
  int Attribute() const;
};

struct CursorView {
  int row = 1;  // counted from 1
  int column = 1;
  bool visible = true;
  int shape = 0;  // VTERM_PROP_CURSORSHAPE_*
  bool blink = false;
};

// What the terminal's own state says once the program has gone.
struct TerminalModes {
  bool cursor_visible = true;
  bool default_pen = true;         // no colour, bold, reverse or other attribute left set
  bool autowrap_restored = true;   // no CSI ? 7 l without a later CSI ? 7 h
  bool cursor_keys_normal = true;  // Up sends CSI A, not SS3 A
  bool mouse_off = true;
  bool alternate_screen = false;
  int kitty_flags_left = 0;  // keyboard protocol flags pushed and not popped
  int cursor_shape = 0;
  bool cursor_blink = false;
};

class PtySession {
 public:
  explicit PtySession(SessionOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t Pid() const { return program_pid_; }
  // The program's state letter from /proc: 'S' sleeping, 'R' running, 'T' stopped.
  char ProcessState() const;

  // Reads what the program writes until the predicate holds or the time runs out. Returns
  // early, false, when the program has ended and nothing more can come.
  bool WaitFor(const std::function<bool()>& predicate, milliseconds timeout = kScreenTimeout);
  // The row (counted from 1) contains the UTF-8 text.
  bool WaitForText(int row, std::string_view text, milliseconds timeout = kScreenTimeout);
  // Reads for the given time whatever comes; for the idle checks.
  void Pump(milliseconds duration);
  // Reads everything the program has written up to now; for a program that has stopped.
  void Sync();

  int Rows() const;
  int Columns() const;
  // The row as UTF-8, every cell one character, trailing blanks removed.
  std::string Row(int row) const;
  // The row as code page 437 bytes (the program's own encoding), trailing blanks removed;
  // characters code page 437 lacks come back as '?'.
  std::string RowCp437(int row) const;
  CellView Cell(int row, int column) const;
  int Attribute(int row, int column) const { return Cell(row, column).Attribute(); }
  CursorView Cursor() const;
  // The cursor's shape and blinking as the terminal had them before the program started.
  const CursorView& CursorShapeBefore() const { return cursor_before_; }
  TerminalModes Modes();
  // The 25 rows with their numbers, the attributes by runs, the cursor and the unknown
  // sequences: for failure messages.
  std::string Dump() const;

  void Send(std::string_view bytes);
  void SendKey(Key key);
  // Text with named keys in angle brackets: "n<Enter>", "<Esc>", "<Down><Down><Enter>",
  // "<Alt-x>", "<C-c>".
  // After a lone Esc the next key waits until the program cannot take both for one sequence.
  void Type(std::string_view keys);
  // The program has visibly acted on the keys sent so far, a lone Esc included, so the next
  // key need not wait.
  void KeysTaken() { lone_escape_pending_ = false; }
  // Changes the window size; the kernel sends SIGWINCH.
  void Resize(int columns, int rows);
  // Stops the terminal's output, as a terminal that takes nothing more: the program's next
  // write waits until the output is let go. Catches a run in the middle without a race.
  void HoldOutput(bool held);
  // Waits until the keys sent have reached the program's side of the terminal, not yet read.
  bool KeysWaiting(milliseconds timeout = kScreenTimeout);
  // Bytes for the emulator alone, as if something else had drawn on the terminal; the
  // program does not see them.
  void EmulatorInput(std::string_view bytes);

  void Kill(int signal);
  // The wait status of the ended program, or no value when it still runs after the time-out.
  std::optional<int> WaitExit(milliseconds timeout = kScreenTimeout);
  bool Exited() const { return status_.has_value(); }

  // Everything the program wrote to the terminal, and to standard error.
  const std::string& Output() const { return output_; }
  const std::string& ErrorOutput() const { return error_output_; }
  // Lines pushed off the top of the screen: the program scrolled the terminal.
  int ScrolledLines() const { return scrolled_lines_; }
  int Bells() const { return bells_; }
  // Sequences the emulator did not act on, as readable text ("CSI ? 2 c").
  const std::vector<std::string>& UnknownSequences() const { return unknown_sequences_; }
  // The terminal's modes before the program started and now (readable after it has ended).
  const termios& ModesBefore() const { return modes_before_; }
  termios ModesNow() const;
  // User and system CPU time of the program so far, in clock ticks.
  long CpuTicks() const;

 private:
  friend struct VtermCallbacks;
  // Makes the emulator, with a shell's leftovers on its screen when the options ask for them.
  void StartEmulator();
  void Feed(std::string_view bytes);
  void OnOutput(std::string_view bytes);
  // Writes while the emulator parses: waits for room without reading back into it.
  void WriteAll(std::string_view bytes);
  // Writes all bytes to the terminal within a few seconds, calling wait when it has no room.
  void WriteToMaster(std::string_view bytes, const std::function<void()>& wait);
  bool PumpOnce(int timeout_ms);
  void ReapIfExited();
  std::string KeyBytes(Key key);

  SessionOptions options_;
  pid_t pid_ = -1;          // the child this session waits for
  pid_t program_pid_ = -1;  // the program itself: the same, or the job-control shell's child
  int master_ = -1;
  int slave_ = -1;
  int error_pipe_ = -1;
  int pidfd_ = -1;
  std::optional<int> status_;
  termios modes_before_{};

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::string held_back_;  // the start of an escape sequence whose end has not come yet
  std::string error_output_;
  std::string captured_keyboard_;
  bool capturing_keyboard_ = false;
  std::chrono::steady_clock::time_point lone_escape_sent_{};
  bool lone_escape_pending_ = false;

  CursorView cursor_;
  CursorView cursor_before_;
  bool altscreen_ = false;
  int mouse_ = 0;
  int scrolled_lines_ = 0;
  int bells_ = 0;
  std::vector<std::string> unknown_sequences_;
};

// The program ended normally with this exit status.
bool ExitedWith(const std::optional<int>& status, int code);
// The program was ended by this signal.
bool KilledBy(const std::optional<int>& status, int signal);
std::string DescribeStatus(const std::optional<int>& status);

}  // namespace tabvert::e2e
