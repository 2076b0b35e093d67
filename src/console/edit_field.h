// The line editor: a one-line field of fixed width, edited in place on the screen. The field's
// cells are the text being edited; the text is read back from them when the edit ends.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace tabvert::console {

// The nine arguments, in and out.
struct EditFieldArguments {
  std::string text;            // in: initial content, its length the width; out: the cells
  std::int16_t length = 0;     // out: position of the last non-blank cell, 0 when all blank
  std::int16_t exit_code = 0;  // in: start mode 0 new, 1 resume, 2 resume at column;
                               // out: the EditResult
  std::int16_t numbers_only = 0;
  std::int16_t capitals = 0;
  std::int16_t done_colour = 112;
  std::int16_t editing_colour = 112;
  std::int16_t row = 0;
  std::int16_t column = 0;
};

// Edits the field until a key it does not handle itself ends the edit, and reports that key in
// exit_code. Only the low byte of exit_code is read on entry: 1 resumes the field of the last
// call (its place, width, mode, capitals option and cursor), 2 does the same with the cursor put
// on column, clamped to the field; any other value, or a resume before any field was set up,
// starts a new field. An empty text, or a field whose first cell is off the screen, returns at
// once with nothing changed. A text longer than the rest of the row is edited only up to
// column 80; the characters beyond come back as they were given.
void EditField(Console& console, EditFieldArguments& field);

}  // namespace tabvert::console
