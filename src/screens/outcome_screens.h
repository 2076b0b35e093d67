// The pages that end a cycle: a table refused, a conversion that failed, and the totals.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "screens/print_screen.h"
#include "screens/selection.h"

namespace tabvert::screens {

// "Sorry, <name> isn't a data base file that Tabvert recognizes" ("there" for a blank name),
// then the continue prompt; P prints the screen first. Each page returns kQuit when the user quit
// at the terminal's size notice.
terminal::Flow ShowRejection(console::Console& console, PrintContext& print,
                             const std::string& table_name);

// Why the chosen table was not opened: what failed on its file and the system's reason, or
// the rejection, whatever the header's reason, for a table the screens refuse.
terminal::Flow ShowNotOpened(console::Console& console, PrintContext& print,
                             const Selection& selection, const dbf::NotOpened& not_opened);

// What stopped a conversion that did not finish, and what that means for the contact file;
// nothing for one that did (nor for one the user stopped).
terminal::Flow ShowConversionProblem(console::Console& console,
                                     const contact::Conversion& conversion,
                                     const std::string& TableName);

// "The header announced 40 records; the file held 36." for a table that holds fewer records
// than its header announces; empty otherwise.
std::string ShortTableNote(const contact::Conversion& conversion);

// "17 bytes after the last whole record were left out." for the bytes of a record its header
// announces that a table's file ends inside; empty for none.
std::string LeftOverNote(std::int64_t bytes_left_over);

// The records transferred, and a note for a table that held fewer records than it announced;
// waits for a key.
terminal::Flow ShowTotals(console::Console& console, const contact::Conversion& conversion);

}  // namespace tabvert::screens
