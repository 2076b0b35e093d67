// The terminal port: what the program needs of a character display and its keyboard.
// The console subsystem talks to a Terminal; the POSIX backend and the test doubles implement it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tabvert::terminal {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;

// One character cell: a code page 437 byte and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellGrid = std::array<Cell, kScreenCells>;

enum class CursorShape {
  kDefault,    // whatever the terminal shows when nobody asked for a shape
  kUnderline,  // the bottom scan lines of the cell: overwrite mode
  kLowerHalf,  // the lower half of the cell: insert mode
};

struct Cursor {
  int row = 1;  // counted from 1
  int column = 1;
  CursorShape shape = CursorShape::kDefault;
  bool visible = true;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

enum class LockState { kUnknown, kOff, kOn };

struct LockStates {
  LockState caps_lock = LockState::kUnknown;
  LockState num_lock = LockState::kUnknown;
};

// A key as the PC keyboard interface reports it: the character code (0 for a key that yields
// none) and the scan code (0 where only the character matters).
struct KeyPair {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
  friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

// The PC scan codes of the keys the decoder reports and the program answers to.
inline constexpr std::uint8_t kScanEscape = 1;
inline constexpr std::uint8_t kScanBackspace = 14;
inline constexpr std::uint8_t kScanTab = 15;
inline constexpr std::uint8_t kScanAltR = 19;
inline constexpr std::uint8_t kScanEnter = 28;
inline constexpr std::uint8_t kScanAltC = 46;
inline constexpr std::uint8_t kScanSpace = 57;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanCentre = 76;  // the keypad's 5 without Num Lock
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanAltTab = 165;

// Whether the program goes on after a call of the port, or the user has asked to leave it where
// none of its screens can be seen (at the notice that the window is too small): every layer then
// passes kQuit up, and the program ends as on a failure.
enum class Flow { kGoOn, kQuit };

// What a wait for a key ends with: a key, none when the time ran out, or the user's quit.
struct KeyWait {
  KeyWait() = default;
  KeyWait(std::nullopt_t) {}
  KeyWait(KeyPair pressed) : key(pressed) {}
  KeyWait(std::optional<KeyPair> pressed) : key(pressed) {}
  static KeyWait Quit() {
    KeyWait wait;
    wait.quit = true;
    return wait;
  }

  std::optional<KeyPair> key;  // never with quit
  bool quit = false;
  friend bool operator==(const KeyWait&, const KeyWait&) = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes the display show these cells and this cursor. Sends only what changed since the last
  // call and flushes, so that everything written is visible when the call returns. kQuit once
  // the user has quit, also when the call itself took the quit from the keys typed meanwhile.
  virtual Flow Present(const CellGrid& cells, const Cursor& cursor) = 0;

  // Waits up to timeout_ms milliseconds for one key; 0 polls, a negative time-out waits for as
  // long as it takes. Returns no key when the time ran out, and the quit from then on once the
  // user has quit.
  virtual KeyWait NextKey(int timeout_ms) = 0;

  // Caps Lock and Num Lock as the host reports them at this moment.
  virtual LockStates Locks() = 0;

  virtual void Bell() = 0;
};

}  // namespace tabvert::terminal
