#include "console/text_screen.h"

#include <string>
#include <string_view>

namespace tabvert::console {
void WriteCells(Console& console, int row, int column, std::string_view text,
                std::uint8_t attribute) {
  // Rows and columns count from 1: row 2, column 1 gives index 80. The signed type lets a start
  // before the screen come out negative.
  const long start = static_cast<long>(row - 1) * terminal::kScreenColumns + (column - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long index = start + static_cast<long>(i);
    // Skipped, not ended, so that the tail of a text starting before the screen still shows: from
    // row 1, column -1 the third character lands in the first cell.
    if (index < 0) continue;
    if (index >= terminal::kScreenCells) break;
    console.screen.cells[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(text[i]),
                                                             attribute};
  }
}

terminal::Flow Present(Console& console) {
  return console.terminal.Present(console.screen.cells, console.screen.cursor);
}

void PrintAt(Console& console) {
  const PrintState& print = console.print;
  WriteCells(console, print.row, print.column, print.text,
             static_cast<std::uint8_t>(print.colour & 0xFF));
}

void PrintAt(Console& console, int row, int column, std::string_view text, int colour) {
  console.print.text = text;
  console.print.row = static_cast<std::int16_t>(row);
  console.print.column = static_cast<std::int16_t>(column);
  console.print.colour = static_cast<std::uint16_t>(colour);
  PrintAt(console);
}

void PrintCentred(Console& console, int row, std::string_view text, int colour) {
  console.print.text = text;
  console.print.row = static_cast<std::int16_t>(row);
  console.print.colour = static_cast<std::uint16_t>(colour);
  PrintCentred(console);
}

void PrintCentred(Console& console) {
  PrintState& print = console.print;
  print.column = static_cast<std::int16_t>(CentredColumn(print.text));
  if (print.colour < 2) print.colour = kGreyOnBlack;
  if (print.row > 0) {
    PrintAt(console);
  } else {
    print.row = 0;
  }
}

int CentredColumn(std::string_view text) {
  // The half is rounded down, so lengths 4 and 5 both start in column 38. The cast keeps the
  // subtraction signed for long texts.
  return static_cast<int>(40 - static_cast<long>(text.size() / 2));
}

void PrintCentredOnRow23(Console& console) {
  console.print.row = 23;
  PrintCentred(console);
}

void ClearFromRow(Console& console) {
  PrintState& print = console.print;
  print.column = 1;
  const int count = 2001 - 80 * print.row;
  print.text.assign(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
  print.colour = kGreyOnBlack;
  PrintAt(console);
  print.row = 0;
  ShowLockIndicators(console);
}

void ClearScreen(Console& console) {
  console.print.row = 1;
  ClearFromRow(console);
}

void BlankRow(Console& console) {
  PrintState& print = console.print;
  print.text.assign(terminal::kScreenColumns, ' ');
  print.column = 1;
  print.colour = kGreyOnBlack;
  PrintAt(console);
}

void BlankRow23(Console& console) {
  console.print.row = 23;
  BlankRow(console);
}

int ReadScreenChar(const Console& console, int row, int column, int which) {
  // Checked before the index is formed, because a row or column below 1 would wrap in the unsigned
  // arithmetic.
  if (row < 1 || row > terminal::kScreenRows || column < 1 || column > terminal::kScreenColumns) {
    return 0;
  }
  const auto index = static_cast<std::size_t>(row - 1) * terminal::kScreenColumns +
                     static_cast<std::size_t>(column - 1);
  const terminal::Cell& cell = console.screen.cells[index];
  return which == 0 ? cell.character : cell.attribute;
}

void ShowCursor(Console& console) {
  console.screen.cursor.visible = true;
}

void HideCursor(Console& console) {
  console.screen.cursor.visible = false;
}

void SetCursorPosition(Console& console, int row, int column) {
  console.screen.cursor.row = row;
  console.screen.cursor.column = column;
}

void SetCursorShape(Console& console, terminal::CursorShape shape) {
  console.screen.cursor.shape = shape;
}

// The lock indicators write through the same cell primitive as PrintAt, with their own
// variables, so that the print variables of the page being drawn stay as they were.
void ShowLockIndicators(Console& console) {
  const terminal::LockStates locks = console.terminal.Locks();
  const bool caps = locks.caps_lock == terminal::LockState::kOn;
  const bool num = locks.num_lock == terminal::LockState::kOn;
  WriteCells(console, 25, 69, caps ? " CAP " : "     ", caps ? kBlackOnGrey : kGreyOnBlack);
  WriteCells(console, 25, 75, num ? " NUM " : "     ", num ? kBlackOnGrey : kGreyOnBlack);
}

}  // namespace tabvert::console
