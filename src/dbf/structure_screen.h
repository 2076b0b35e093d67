// The structure screen: the table's name, date and counts, then its fields page by page.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "dbf/dbf_table.h"

namespace tabvert::dbf {

// Draws the fields that ReadHeader put into table.FieldCount and table.FieldDescriptors, up to
// 19 a page. page_question runs at the end of every page (it asks whether to print the screen).
void ShowStructure(console::Console& console, const Table& table, const std::string& TableName,
                   const std::function<void()>& page_question);

}  // namespace tabvert::dbf
