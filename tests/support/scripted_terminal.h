// A terminal for tests: keys come from a script, every presented frame is kept, and a wait
// with an empty script fails the test instead of hanging it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"

namespace tabvert::testing {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waited for a key the script does not have") {}
};

// What the display showed when the program began to wait for a key.
struct Snapshot {
  terminal::CellGrid cells;
  terminal::Cursor cursor;
};

class ScriptedTerminal : public terminal::Terminal {
 public:
  // Each character of the text is one key press.
  ScriptedTerminal& Type(std::string_view text) {
    for (char c : text) keys_.push_back(terminal::KeyPair{static_cast<std::uint8_t>(c), 0});
    return *this;
  }
  // A key without a character, by its scan code.
  ScriptedTerminal& PressScan(std::uint8_t scan_code) {
    keys_.push_back(terminal::KeyPair{0, scan_code});
    return *this;
  }
  ScriptedTerminal& Press(terminal::KeyPair key) {
    keys_.push_back(key);
    return *this;
  }
  // One wake-up without a key (a time-out of the wait).
  ScriptedTerminal& Idle() {
    keys_.push_back(std::nullopt);
    return *this;
  }

  // The user quits at the notice that the window is too small at the first wait or frame once
  // the keys so far are used up, or while the frame of this number (counted from 1) is drawn;
  // from then on every wait and every frame reports the quit.
  ScriptedTerminal& Quit() {
    quit_when_done_ = true;
    return *this;
  }
  ScriptedTerminal& QuitAtPresent(int present) {
    quit_at_present_ = present;
    return *this;
  }

  terminal::Flow Present(const terminal::CellGrid& cells, const terminal::Cursor& cursor) override {
    if (quit_) ++presents_after_quit;
    shown.cells = cells;
    shown.cursor = cursor;
    ++presents;
    if (record_frames) frames.push_back(shown);
    if ((quit_at_present_ > 0 && presents >= quit_at_present_) ||
        (quit_when_done_ && keys_.empty())) {
      quit_ = true;
    }
    return quit_ ? terminal::Flow::kQuit : terminal::Flow::kGoOn;
  }

  terminal::KeyWait NextKey(int timeout_ms) override {
    if (quit_) return terminal::KeyWait::Quit();
    if (keys_.empty()) {
      if (quit_when_done_) quit_ = true;
      if (quit_) return terminal::KeyWait::Quit();
      if (timeout_ms == 0) return std::nullopt;
      throw ScriptExhausted();
    }
    if (timeout_ms != 0) waits.push_back(shown);
    const auto key = keys_.front();
    keys_.pop_front();
    return key;
  }

  terminal::LockStates Locks() override { return locks; }
  void Bell() override { ++bells; }

  bool ScriptDone() const { return keys_.empty(); }

  terminal::LockStates locks{terminal::LockState::kOff, terminal::LockState::kOff};
  int bells = 0;
  int presents = 0;
  int presents_after_quit = 0;  // frames drawn once the quit had been reported
  Snapshot shown{};
  std::vector<Snapshot> waits;  // the display at every wait for a key, in order
  bool record_frames = false;
  std::vector<Snapshot> frames;  // every presented frame, in order, when record_frames is set

 private:
  std::deque<std::optional<terminal::KeyPair>> keys_;
  bool quit_when_done_ = false;
  int quit_at_present_ = 0;
  bool quit_ = false;
};

// The 80 characters of a row (counted from 1).
inline std::string RowText(const terminal::CellGrid& cells, int row) {
  std::string text;
  for (int column = 0; column < terminal::kScreenColumns; ++column) {
    text.push_back(static_cast<char>(
        cells[static_cast<std::size_t>((row - 1) * terminal::kScreenColumns + column)].character));
  }
  return text;
}

// A row without its trailing blanks.
inline std::string RowTrimmed(const terminal::CellGrid& cells, int row) {
  std::string text = RowText(cells, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

inline terminal::Cell CellAt(const terminal::CellGrid& cells, int row, int column) {
  return cells[static_cast<std::size_t>((row - 1) * terminal::kScreenColumns + (column - 1))];
}

}  // namespace tabvert::testing
