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
    kConverted,    // the contact file is complete under its name
    kFailed,       // creating or writing it failed: failure names the file and the reason
    kTooLarge,     // more live records than a contact file can number; nothing written
  };
  Outcome outcome = Outcome::kConverted;
  std::int16_t RecordsTransferred = 0;
  std::string failure;
  std::int32_t records_announced = 0;  // the header's record count
  std::int32_t records_held = 0;       // the records the file really holds (whole or cut)
  std::int32_t live_records = 0;       // counted before writing, for kTooLarge
};

Conversion ConvertRecords(console::Console& console, dbf::Table& table, const FieldMap& map,
                          platform::FileSystem& files, const std::string& OutputName);

}  // namespace tabvert::contact
