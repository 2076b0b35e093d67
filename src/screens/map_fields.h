// The field mapping dialog: one typed contact-field number per dBASE field.
#pragma once

#include "console/console.h"
#include "contact/field_map.h"
#include "dbf/dbf_table.h"

namespace tabvert::screens {

enum class MapOutcome { kMapped, kQuit, kLeaveProgram };

// Fills map with table.FieldCount + 1 entries. kQuit when a prompt ended with Esc (go to the
// closing stage), kLeaveProgram when the user quit at the terminal's size notice.
MapOutcome MapFields(console::Console& console, const dbf::Table& table, contact::FieldMap& map);

}  // namespace tabvert::screens
