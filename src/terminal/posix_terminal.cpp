#include "terminal/posix_terminal.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fatal_signals.h"
#include "platform/write_all.h"
#include "terminal/key_decoder.h"
#include "terminal/program_modes.h"
#include "terminal/screen_renderer.h"
#include "terminal/sequences.h"
#include "terminal/terminal_signals.h"

namespace tabvert::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr KeyPair kEscapeKey{27, 1};
constexpr std::uint8_t kControlC = 3;

// Disambiguate (1), report all keys as escape codes (8), with their text (16).
constexpr const char* kPushKeyboardFlags = "\x1b[>25u";

// The terminal takes its time when its buffer is full: wait for room as long as it takes.
void WriteAll(int fd, std::string_view bytes) {
  platform::WriteAll(fd, bytes.data(), bytes.size(), [fd](int code, int /*in_a_row*/) {
    if (code == 0) return false;
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, -1);
    return true;
  });
}

termios RawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int input_fd, int output_fd, const termios& original, int wake_fd,
                TerminalCapabilities capabilities, KeyDecoderOptions keys, RenderOptions render)
      : input_fd_(input_fd),
        output_fd_(output_fd),
        original_(original),
        wake_fd_(wake_fd),
        capabilities_(std::move(capabilities)),
        decoder_(keys, capabilities_.keys),
        renderer_(std::move(render)) {
    // The user's own suspend character stops the program as it would stop any other: it
    // reaches the program as a key, as the terminal is set without signals (so that Ctrl+C is
    // a key), or comes in a keyboard protocol's report, which the terminal never sees.
    if ((original_.c_lflag & ISIG) != 0 && original_.c_cc[VSUSP] != _POSIX_VDISABLE) {
      suspend_character_ = static_cast<std::uint8_t>(original_.c_cc[VSUSP]);
    }
    platform::SetFatalSignalModes(input_fd_, original_);
    SetRestoreBytes();
#if defined(__linux__)
    char flags = 0;
    console_locks_ = ::ioctl(input_fd_, KDGKBLED, &flags) == 0;
#endif
    last_input_ = Clock::now();
    EnterProgramMode();
    // Elsewhere the locks can only come from the kitty keyboard protocol's key reports, and
    // some of what the terminal can do only from its answers, which come among the keys.
    if (!console_locks_) {
      WriteAll(output_fd_, StartQueries(capabilities_));
      awaiting_reply_ = true;
    }
    CheckSize(true);
  }

  ~PosixTerminal() override {
    AwaitReply();
    WriteAll(output_fd_, EndSequence(capabilities_));
    LeaveProgramMode();
    // Keys typed ahead and never read would otherwise go to the shell as a command line.
    ::tcflush(input_fd_, TCIFLUSH);
    platform::ForgetFatalSignalWriteAndModes();
    StopWatchingTerminalSignals();
  }

  Flow Present(const CellGrid& cells, const Cursor& cursor) override {
    if (quit_) return Flow::kQuit;
    ServiceSignals();
    wanted_cells_ = cells;
    wanted_cursor_ = cursor;
    have_frame_ = true;
    if (too_small_) {
      // A long task, such as a conversion, draws without asking for keys: Q at the notice
      // must end it all the same, not once it is done.
      ReadWaitingInput();
      TakeKeysAtTheNotice();
      return quit_ ? Flow::kQuit : Flow::kGoOn;
    }
    WriteAll(output_fd_, renderer_.Render(cells, cursor));
    return Flow::kGoOn;
  }

  KeyWait NextKey(int timeout_ms) override {
    const auto start = Clock::now();
    bool polled = false;
    for (;;) {
      if (quit_) return KeyWait::Quit();
      ServiceSignals();
      if (too_small_) {
        if (TakeKeysAtTheNotice()) return KeyWait::Quit();
      } else if (const auto key = NextDecoded()) {
        return key;
      }
      if (input_ended_) {
        // Nobody can type any more (nor make the window larger): Esc leads every screen of the
        // program to its way out.
        return kEscapeKey;
      }
      int wait = -1;
      if (timeout_ms >= 0) {
        wait = std::max(0, timeout_ms - MillisecondsSince(start));
        if (wait == 0 && polled) return std::nullopt;
      }
      // Also while the window is too small, so that an Esc typed then is settled (and dropped)
      // there instead of reaching the program once the window is large enough.
      const int decide = decoder_.MillisecondsToDecide(IdleMilliseconds());
      if (decide >= 0 && (wait < 0 || decide < wait)) wait = decide;
      polled = true;
      pollfd fds[2] = {{input_ended_ ? -1 : input_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, wait);
      if (ready < 0 && errno != EINTR) input_ended_ = true;
      if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        ReadInput();
      }
    }
  }

  LockStates Locks() override {
    LockStates states;
#if defined(__linux__)
    char flags = 0;
    if (console_locks_ && ::ioctl(input_fd_, KDGKBLED, &flags) == 0) {
      states.caps_lock = (flags & K_CAPSLOCK) != 0 ? LockState::kOn : LockState::kOff;
      states.num_lock = (flags & K_NUMLOCK) != 0 ? LockState::kOn : LockState::kOff;
      return states;
    }
#endif
    if (const auto reported = decoder_.ReportedLocks()) states = *reported;
    return states;
  }

  void Bell() override {
    WriteAll(output_fd_, "\a");
  }

 private:
  static int MillisecondsSince(Clock::time_point then) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
  }

  int IdleMilliseconds() const {
    return MillisecondsSince(last_input_);
  }

  void EnterProgramMode() {
    const termios raw = RawModes(original_);
    ::tcsetattr(input_fd_, TCSANOW, &raw);
    // A continue without a stop of the program's own (SIGSTOP from outside) finds the flags
    // still pushed; pushing again would leave them on the terminal after the one pop at the end.
    const bool push = keyboard_protocol_ && !flags_pushed_;
    if (push) PushKeyboardFlags();
    // The screen is cleared by the first frame drawn, so that it is cleared once.
    WriteAll(output_fd_, std::string(push ? kPushKeyboardFlags : "") +
                             EnterSequence(capabilities_, modes_saved_));
    modes_saved_ = true;
    renderer_.Invalidate();
  }

  // Noted before the bytes go out: a signal in between then pops once too often, which only
  // resets the flags, rather than leaving them pushed for the shell.
  void PushKeyboardFlags() {
    flags_pushed_ = true;
    SetRestoreBytes();
  }

  void SetRestoreBytes() {
    restore_ = LeaveSequence(capabilities_, renderer_.options(), flags_pushed_);
    platform::SetFatalSignalWrite(output_fd_, SetAsideSequence() + restore_);
  }

  std::optional<KeyPair> NextDecoded() {
    const auto key = decoder_.Next(IdleMilliseconds());
    TakeAnswers();
    if (key && suspend_character_ && key->character == *suspend_character_ &&
        StopForegroundJob(input_fd_)) {
      return std::nullopt;  // the stop is taken with the signals, before any further key
    }
    return key;
  }

  void TakeAnswers() {
    if (decoder_.TakeDeviceAttributesReply()) awaiting_reply_ = false;
    if (const auto style = decoder_.TakeCursorStyleReply(); style && !capabilities_.linux_console) {
      // The shape the user had, to be given back exactly.
      renderer_.UseCursorReset("\x1b[" + std::to_string(*style) + " q");
      SetRestoreBytes();
    }
    if (const auto mode = decoder_.TakeMetaSendsEscapeReply();
        mode && (*mode == 1 || *mode == 2) && !capabilities_.meta_sends_escape) {
      capabilities_.meta_sends_escape = true;
      SetRestoreBytes();
      WriteAll(output_fd_, MetaSendsEscapeOn());
    }
    if (decoder_.TakeKeyboardFlagsReply() && !keyboard_protocol_ && !console_locks_) {
      // Every key as a report, with its text and the lock bits; popped on every way out.
      keyboard_protocol_ = true;
      PushKeyboardFlags();
      WriteAll(output_fd_, kPushKeyboardFlags);
      decoder_.BelieveLockBits(true);
    }
  }

  void LeaveProgramMode() {
    WriteAll(output_fd_, restore_);
    modes_saved_ = false;
    if (flags_pushed_) {
      flags_pushed_ = false;
      SetRestoreBytes();
    }
    ::tcsetattr(input_fd_, TCSADRAIN, &original_);
  }

  // A reply still on its way when the program ends would land in the shell's command line,
  // so the end waits a little for it (only a program that ends at once ever has to).
  void AwaitReply() {
    const auto start = Clock::now();
    constexpr int kLongest = 200;
    while (awaiting_reply_ && !input_ended_) {
      while (NextDecoded()) {
      }
      const int wait = kLongest - MillisecondsSince(start);
      if (!awaiting_reply_ || wait <= 0) return;
      pollfd ready{input_fd_, POLLIN, 0};
      if (::poll(&ready, 1, wait) > 0) ReadInput();
    }
  }

  // Keys typed at a screen that cannot be seen are not the program's; the terminal's answers
  // are still taken. Q or Ctrl+C is the way out for a user whose window cannot grow; true, and
  // so from then on, once it was pressed.
  bool TakeKeysAtTheNotice() {
    while (!quit_) {
      const auto key = NextDecoded();
      if (!key) break;
      quit_ = key->character == 'q' || key->character == 'Q' || key->character == kControlC;
    }
    return quit_;
  }

  // What has been typed so far, without waiting for more.
  void ReadWaitingInput() {
    if (input_ended_) return;
    pollfd ready{input_fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0 &&
        (ready.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ReadInput();
    }
  }

  void ReadInput() {
    char bytes[4096];
    const ssize_t count = ::read(input_fd_, bytes, sizeof bytes);
    if (count > 0) {
      decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
      last_input_ = Clock::now();
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      input_ended_ = true;
    }
  }

  void ServiceSignals() {
    TerminalSignals signals = TakeTerminalSignals();
    if (signals.stop_requested) {
      WriteAll(output_fd_, SetAsideSequence());
      LeaveProgramMode();
      StopAsSuspended();
      signals.continued = true;
    }
    if (signals.continued) {
      // The shell may have changed the modes while the program stood still.
      EnterProgramMode();
      signals.resized = true;
    }
    if (signals.resized) CheckSize(signals.continued);
  }

  // Reads the window size; shows the notice while it is too small, everything when it is not.
  // A window change that leaves the size as it was repaints nothing unless asked to.
  void CheckSize(bool repaint) {
    winsize size{};
    const bool known =
        ::ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    const bool small = known && (size.ws_col < kScreenColumns || size.ws_row < kScreenRows);
    const bool changed = size.ws_col != columns_ || size.ws_row != rows_;
    columns_ = size.ws_col;
    rows_ = size.ws_row;
    if (small) {
      if (!too_small_ || repaint || changed) {
        WriteAll(output_fd_,
                 std::string(renderer_.options().hide_cursor ? sequences::kHideCursor : "") +
                     std::string(sequences::kPlainPen) + std::string(sequences::kHomeAndClear) +
                     "Tabvert needs a terminal of " + std::to_string(kScreenColumns) + " x " +
                     std::to_string(kScreenRows) + ";\x1b[2;1Hthis one is " +
                     std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
                     ".\x1b[3;1HPress Q to quit.");
      }
      too_small_ = true;
      renderer_.Invalidate();
      return;
    }
    if (too_small_ || repaint || changed) {
      too_small_ = false;
      renderer_.Invalidate();
      if (have_frame_) WriteAll(output_fd_, renderer_.Render(wanted_cells_, wanted_cursor_));
    }
  }

  const int input_fd_;
  const int output_fd_;
  const termios original_;
  const int wake_fd_;
  TerminalCapabilities capabilities_;  // with what the terminal's answers add
  KeyDecoder decoder_;
  ScreenRenderer renderer_;
  std::string restore_;
  std::optional<std::uint8_t> suspend_character_;
  bool console_locks_ = false;
  bool keyboard_protocol_ = false;
  bool flags_pushed_ = false;    // the keyboard protocol's flags are on the terminal's stack
  bool modes_saved_ = false;     // the terminal holds its own modes saved, to be restored
  bool awaiting_reply_ = false;  // the device attributes asked for and not yet answered
  bool input_ended_ = false;
  Clock::time_point last_input_;

  CellGrid wanted_cells_{};
  Cursor wanted_cursor_{};
  bool have_frame_ = false;
  bool too_small_ = false;
  bool quit_ = false;           // Q or Ctrl+C at the notice: the program is on its way out
  unsigned short columns_ = 0;  // the window's size when last read
  unsigned short rows_ = 0;
};

// What stopped the terminal's set-up, with the system's reason after it.
platform::Error SetUpError(const char* what, int code) {
  platform::Error error = platform::SystemError(code);
  error.reason.insert(0, what);
  return error;
}

}  // namespace

platform::Result<std::unique_ptr<Terminal>> OpenPosixTerminal(int input_fd, int output_fd,
                                                              const TerminalSettings& settings) {
  if (::isatty(input_fd) == 0 || ::isatty(output_fd) == 0) {
    return platform::Error{
        0,
        "standard input and output must be a terminal: start tabvert in a terminal "
        "window (tabvert --help tells more)",
        {}};
  }
  const TerminalCapabilities capabilities = ReadCapabilities(settings.term, output_fd);
  if (auto refusal = RefusalFor(capabilities, settings.term)) {
    return platform::Error{0, std::move(*refusal), {}};
  }
  termios original{};
  if (::tcgetattr(input_fd, &original) != 0) {
    return SetUpError("cannot read the terminal's modes: ", errno);
  }
  platform::InstallFatalSignalHandlers();
  const platform::Result<int> wake_fd = WatchTerminalSignals();
  if (!wake_fd) return SetUpError("cannot watch the terminal's signals: ", wake_fd.error().code);
  KeyDecoderOptions keys;
  keys.escape_delay_ms = settings.escape_delay_ms;
  keys.utf8 = settings.utf8;
  const RenderOptions render = OptionsForTerminal(capabilities, settings.utf8);
  return std::make_unique<PosixTerminal>(input_fd, output_fd, original, *wake_fd, capabilities,
                                         keys, render);
}

}  // namespace tabvert::terminal
