// The structure screen: the table's name, date and counts, then its fields page by page.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "dbf/structure.h"

namespace tabvert::screens {

// Draws the structure's heading and its fields, up to 19 a page. page_question runs at the end
// of every page (it asks whether to print the screen); its kQuit, the user's quit at the
// terminal's size notice, ends the pages.
terminal::Flow ShowStructure(console::Console& console, const dbf::Structure& structure,
                             const std::string& TableName,
                             const std::function<terminal::Flow()>& page_question);

}  // namespace tabvert::screens
