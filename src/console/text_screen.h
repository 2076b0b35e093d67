// Text screen services: absolute cell addressing over the TextScreen through the PrintState.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace tabvert::console {

// Writes text from (row, column) in this attribute, running on into the next row; cells outside
// the screen are not written. Neither the cursor nor the print variables change.
void WriteCells(Console& console, int row, int column, std::string_view text,
                std::uint8_t attribute);

// Writes print.text from (print.row, print.column) in the low byte of print.colour, running on
// into the next row; cells outside the screen are not written. Changes no print variable.
void PrintAt(Console& console);

// The usual way a page writes one text: set the print variables, then PrintAt.
void PrintAt(Console& console, int row, int column, std::string_view text, int colour);

// The column a text starts in when it is centred: 40 - length / 2.
int CentredColumn(std::string_view text);

// Sets print.column to CentredColumn(print.text), turns a colour below 2 into 7, and prints when
// print.row > 0; otherwise sets print.row to 0 and prints nothing.
void PrintCentred(Console& console);
// Sets the print variables, then PrintCentred.
void PrintCentred(Console& console, int row, std::string_view text, int colour);
// The same on row 23.
void PrintCentredOnRow23(Console& console);

// Blanks 2001 - 80 * print.row cells from column 1 of that row in colour 7 (rows row..24 and
// the first cell of row 25), leaves row 0, column 1, colour 7, and redraws the lock indicators.
void ClearFromRow(Console& console);
// The same from row 1: the whole page, but for the status line.
void ClearScreen(Console& console);

// Blanks print.row with 80 blanks in colour 7; print.row is kept, column 1, colour 7.
void BlankRow(Console& console);
// The same on row 23.
void BlankRow23(Console& console);

// The character code (which == 0) or the attribute (any other which) of a cell.
int ReadScreenChar(const Console& console, int row, int column, int which);

// " CAP " at row 25, column 69 and " NUM " at column 75 in reverse video when on, five blanks in
// colour 7 when off or unknown.
void ShowLockIndicators(Console& console);

void ShowCursor(Console& console);
void HideCursor(Console& console);
void SetCursorPosition(Console& console, int row, int column);
void SetCursorShape(Console& console, terminal::CursorShape shape);

}  // namespace tabvert::console
