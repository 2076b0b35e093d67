// The console: the program's 25 x 80 video buffer, its print variables and the terminal that
// mirrors it. One Console is owned by the main flow and passed by reference to every screen.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/terminal.h"

namespace tabvert::console {

// The attributes the screens write, named by their look: the PC's colour byte, the background
// in the high half and the foreground in the low one.
inline constexpr std::uint8_t kBlackOnBlack = 0;  // nothing shows
inline constexpr std::uint8_t kGreyOnBlack = 7;   // the plain screen
inline constexpr std::uint8_t kYellowOnBlack = 14;
inline constexpr std::uint8_t kWhiteOnBlack = 15;
inline constexpr std::uint8_t kBlackOnGrey = 112;  // bars, entry fields, lit indicators

// The print variables that page-drawing code sets before calling PrintAt and the layout
// operations; some of those operations change them, and callers rely on that.
struct PrintState {
  std::string text;  // code page 437 bytes
  std::int16_t row = 0;
  std::int16_t column = 0;
  std::uint16_t colour = 0;  // the low byte is the attribute written
};

struct TextScreen {
  terminal::CellGrid cells{};
  terminal::Cursor cursor{};
};

// What the line editor keeps from one call to the next, so that a later call can resume the
// same field. Only the resume start modes read it.
struct LineEditorMemory {
  bool set_up = false;  // a field has been set up in this run
  std::int16_t row = 0;
  std::int16_t column = 0;  // the field's first cell
  std::int16_t width = 0;
  std::int16_t cursor_column = 0;
  bool insert = false;
  bool capitals = false;
  std::uint8_t editing_colour = 0;
  terminal::CursorShape found_shape = terminal::CursorShape::kDefault;
};

struct Console {
  explicit Console(terminal::Terminal& host) : terminal(host) {}

  TextScreen screen;
  PrintState print;
  LineEditorMemory editor;
  terminal::Terminal& terminal;
};

// Mirrors the screen to the terminal, so that everything written so far can be seen; kQuit
// when the user has quit at the terminal's size notice.
[[nodiscard]] terminal::Flow Present(Console& console);

}  // namespace tabvert::console
