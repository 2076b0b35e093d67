// Clearing the way for the contact file: an existing one is deleted only when the user
// agrees; the ".LOG" and ".NOT" companions of the table's base name go without asking.
#pragma once

#include "console/console.h"
#include "dbf/table_names.h"
#include "platform/file_system.h"

namespace tabvert::app {

enum class PrepareOutcome {
  kGoOn,
  kRefused,       // the user would not delete the existing contact file
  kFailed,        // a file could not be deleted; the user has been told which and why
  kLeaveProgram,  // the user quit at the terminal's size notice: the program ends
};

PrepareOutcome PrepareOutput(console::Console& console, platform::FileSystem& files,
                             const dbf::TableNames& names);

}  // namespace tabvert::app
