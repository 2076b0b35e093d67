// The end of the program: the question whether to convert another table, and the exit banner.
#pragma once

#include <array>
#include <string>

#include "console/console.h"

namespace tabvert::screens {

enum class ClosingAnswer {
  kAnotherTable,
  kNoMore,        // any answer but Y: the question's row is blanked
  kLeaveProgram,  // the user quit at the terminal's size notice: the program ends
};

// " Convert another dB file to KRV format (Y/N)? " centred on row 23, and the answer.
ClosingAnswer AskForAnotherTable(console::Console& console);

// The program's title, the notice line and the maker's three lines, the status line blanked and
// the cursor shown at row 23, column 1, where the shell's prompt follows. kQuit when the user
// quit at the terminal's size notice.
terminal::Flow ShowExitBanner(console::Console& console, const std::string& notice_line,
                              const std::array<std::string, 3>& maker_lines);

}  // namespace tabvert::screens
