// The listing the dump command makes of a table: a line of its field names, then one line for
// each live record with its fields' texts as a conversion takes them (memo text from the memo
// file), in UTF-8, as aligned text, as CSV or as JSON Lines like the listing of a contact file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/contact_listing.h"
#include "dbf/dbf_table.h"
#include "platform/result.h"

namespace tabvert::cli {

struct TableListing {
  bool refused = false;               // write took no more, and the listing stopped there
  std::int64_t memo_values_lost = 0;  // memo values left empty where the memo file is damaged
};

// Hands the headings and then the lines of the table's live records to write, some records at
// a time, in order, stopping at the first piece write refuses by returning false. Character and
// memo text is read in the code page code_page names (as iconv names it); with none, or one
// iconv does not know, it is shown as the contact file shows it, in code page 437. JSON keys
// are the field names (a field without one, or with an earlier field's, adds its number);
// numbers and logicals are JSON numbers, a blank number null. The error is the table's, when a
// read failed; the lines before it have been handed on.
platform::Result<TableListing> ListTable(dbf::Table& table, const std::string& code_page,
                                         ListingForm form,
                                         const std::function<bool(std::string_view lines)>& write);

}  // namespace tabvert::cli
