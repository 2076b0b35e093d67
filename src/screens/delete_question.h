// The warning that the contact file is already there, and the question whether to delete it.
#pragma once

#include <string_view>

#include "console/console.h"

namespace tabvert::screens {

enum class DeleteAnswer {
  kDelete,
  kKeep,          // any answer but Y
  kLeaveProgram,  // the user quit at the terminal's size notice: the program ends
};

// Clears the page, says that name exists and must go, rings the bell and waits for the answer
// to " Delete this file (Y/N)? "; the page is cleared again once it is answered.
DeleteAnswer AskToDelete(console::Console& console, std::string_view name);

}  // namespace tabvert::screens
