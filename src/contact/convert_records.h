// The conversion run: every live record of the table becomes one contact record.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "contact/field_map.h"
#include "dbf/dbf_table.h"
#include "platform/file_system.h"

namespace tabvert::contact {

struct Conversion {
  enum class Outcome {
    kConverted,  // the contact file is complete under its name
    kFailed,     // creating or writing it, or reading the table, failed: failure says what
                 // and why, and no contact file is left
    kTooLarge,   // more live records than a contact file can number; nothing written
  };
  Outcome outcome = Outcome::kConverted;
  std::int16_t RecordsTransferred = 0;
  std::string failure;
  std::int32_t records_announced = 0;  // the header's record count
  std::int32_t records_held = 0;       // the records the file really holds (whole or cut)
  std::int32_t live_records = 0;       // counted before writing, up to one past what fits
};

// Converts every live record the table really holds (no more than its header announces) into
// one contact record of OutputName, under the heading "Field Name  Data" and the progress
// indicator, each state of which is presented at once. The contact file appears under its
// name only when the whole run succeeded, taking the place of what replacing allows.
Conversion ConvertRecords(console::Console& console, dbf::Table& table, const FieldMap& map,
                          platform::FileSystem& files, const std::string& OutputName,
                          platform::Replacing replacing = platform::Replacing::kNothing);

}  // namespace tabvert::contact
