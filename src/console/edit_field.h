// The line editor: a one-line field of fixed width, edited in place on the screen. The field's
// cells are the text being edited; the text is read back from them when the edit ends.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace tabvert::console {

// The nine arguments, in and out.
struct EditFieldArguments {
  std::string text;             // in: initial content, its length the width; out: the cells
  std::int16_t length = 0;      // out: position of the last non-blank cell, 0 when all blank
  std::int16_t exit_code = 0;   // in: start mode 0 new, 1 resume, 2 resume at column;
                                // out: the EditResult
  std::int16_t numbers_only = 0;
  std::int16_t capitals = 0;
  std::int16_t done_colour = 112;
  std::int16_t editing_colour = 112;
  std::int16_t row = 0;
  std::int16_t column = 0;
};

void EditField(Console& console, EditFieldArguments& field);

}  // namespace tabvert::console
