// The sentences that report how a conversion ended, shared by the screens and the commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contact/contact_record.h"
#include "contact/convert_records.h"
#include "format/number_mask.h"

namespace tabvert::contact {

// "The header announced 40 records; the file held 36." for a table that holds fewer records
// than its header announces; empty otherwise.
std::string ShortTableNote(const Conversion& conversion);

// "17 bytes after the last whole record were left out", without a full stop, for the bytes of a
// record its header announces that a table's file ends inside; empty for none.
std::string LeftOverNote(std::int64_t bytes_left_over);

// "<table> holds more than 32,767 live records", for a table refused as too large: counting
// stops at the first live record too many.
std::string TooLargeText(std::string_view table_name);

inline const std::string kTooLargeConsequence = "A contact file holds at most " +
                                                format::GroupedCount(kMostContacts) +
                                                "; nothing was written.";

}  // namespace tabvert::contact
