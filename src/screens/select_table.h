// Table selection: the path prompt, the listing of the directory's tables and the pick list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/file_system.h"
#include "screens/selection.h"

namespace tabvert::screens {

enum class SelectOutcome {
  kFinished,      // look at SelectionState
  kQuit,          // Esc at the prompt or in the list: go to the closing stage
  kLeaveProgram,  // the user quit at the terminal's size notice: the program ends
};

SelectOutcome SelectTable(console::Console& console, platform::FileSystem& files,
                          Selection& selection);

// The pure steps of the prompt, on their own for tests.

inline constexpr std::size_t kPathFieldWidth = 28;

// The prompt's initial text: DataPath padded with blanks to the field's width. A DataPath one
// longer than the field ends in the backslash that was appended to a full field; the field then
// starts with what was typed, and accepting it appends the backslash again.
std::string InitialFieldText(std::string_view data_path);

// The edited text without its leading and trailing blanks and NULs; unless empty, it ends in
// a backslash (a slash does not count).
std::string NormaliseDataPath(std::string_view edited);

}  // namespace tabvert::screens
