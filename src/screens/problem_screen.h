// A page that tells the user what went wrong and waits for a key, for the failures the
// program reports in its own words (a file that cannot be deleted, opened or written).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/result.h"

namespace tabvert::screens {

// Clears the page, shows the two lines centred on rows 5 and 7 and waits for a key under
// "Press <Enter> to Continue". kQuit when the user quit at the terminal's size notice.
terminal::Flow ShowProblem(console::Console& console, std::string_view what, std::string_view why);

// Why something failed, in the screens' words: the system's reason, or theirs for a failure
// that has no reason of the system's.
std::string ReasonText(const platform::Error& error);

// The page for a failure of the system's: what the program was doing, and the system's reason.
terminal::Flow ShowProblem(console::Console& console, std::string_view what,
                           const platform::Error& error);

// The text cut from the left, behind "...", to fit width cells; shorter texts stay as they are.
std::string FitWidth(std::string_view text, std::size_t width);

}  // namespace tabvert::screens
