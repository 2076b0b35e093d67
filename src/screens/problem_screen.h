// A page that tells the user what went wrong and waits for a key, for the failures the
// program reports in its own words (a file that cannot be deleted, opened or written), and the
// words the screens give an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "contact/convert_records.h"
#include "platform/result.h"

namespace tabvert::screens {

// Clears the page, shows the two lines centred on rows 5 and 7 and waits for a key under
// "Press <Enter> to Continue". kQuit when the user quit at the terminal's size notice.
terminal::Flow ShowProblem(console::Console& console, std::string_view what, std::string_view why);

// What the program was doing with a file when it failed.
enum class Doing { kOpening, kReading, kCreating, kWriting, kDeleting };

// The screens' words for errors, the one place they put one into words; the flow hands the
// error here. What failed on which file: "Cannot read C:\DATA\T.DBF".
std::string CannotText(Doing doing, std::string_view name);

// Why something failed: the system's reason, or the screens' own words for a failure that has
// no reason of the system's.
std::string ReasonText(const platform::Error& error);

// The reason behind the name of the file or device when there is one: "/dev/lp0: Permission
// denied".
std::string NamedReasonText(const platform::Error& error);

// A failed run in one line: "Cannot write C:\DATA\T.KRV: Input/output error" ("the table" for
// a table without a name).
std::string FailureText(const contact::Conversion::Failure& failure);

// The page for a failure on a file: what failed on which file, and the reason.
terminal::Flow ShowFailure(console::Console& console, Doing doing, std::string_view name,
                           const platform::Error& error);

// The text cut from the left, behind "...", to fit width cells; shorter texts stay as they are.
std::string FitWidth(std::string_view text, std::size_t width);

}  // namespace tabvert::screens
