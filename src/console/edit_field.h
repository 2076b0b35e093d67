// The line editor: a one-line field of fixed width, edited in place on the screen. The field's
// cells are the text being edited; the text is read back from them when the edit ends.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace tabvert::console {

// How an edit starts: a new field from the arguments, or the field of the last call again.
enum class EditStart {
  kNew,
  kResume,          // its place, width, mode, capitals option and cursor
  kResumeAtColumn,  // the same, with the cursor put on column, clamped to the field
};

// The arguments, in and out.
struct EditFieldArguments {
  std::string text;         // in: initial content, its length the width; out: the cells
  std::int16_t length = 0;  // out: position of the last non-blank cell, 0 when all blank
  EditStart start = EditStart::kNew;
  std::int16_t exit_key = 0;  // out: the key code of the key that ended the edit
  bool numbers_only = false;
  bool capitals = false;
  std::int16_t done_colour = kBlackOnGrey;
  std::int16_t editing_colour = kBlackOnGrey;
  std::int16_t row = 0;
  std::int16_t column = 0;
};

// Edits the field until a key it does not handle itself ends the edit, and reports that key in
// exit_key. A resume before any field was set up starts a new field. An empty text, or a field
// whose first cell is off the screen, returns at once with nothing changed. A text longer than
// the rest of the row is edited only up to column 80; the characters beyond come back as they
// were given. kQuit, with the field as it stood, when the user quit at the terminal's size notice.
[[nodiscard]] terminal::Flow EditField(Console& console, EditFieldArguments& field);

}  // namespace tabvert::console
