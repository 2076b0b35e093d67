// A table's records as its file holds them, read in order for the commands that list or count
// them without converting.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "dbf/dbf_table.h"
#include "platform/result.h"

namespace tabvert::dbf {

// The records the file holds after its header: the whole ones, and a last one cut short unless
// all that is left is the end-of-file marker.
std::int64_t RecordsHeld(platform::InputFile& file, const DbfHeader& header);

// Reads the next record into record; the part a read that stops at the end of the file leaves
// unfilled becomes blanks. The error is the file's, when a read failed.
platform::Result<void> ReadRecord(platform::InputFile& file, std::span<std::uint8_t> record);

// Hands each record the file holds, no more than its header announces, to visit in order: the
// record's bytes from its deletion flag, a cut last record completed with blanks. Stops early
// when visit returns false. The error is the file's, when a read failed.
platform::Result<void> ForEachRecord(Table& table,
                                     const std::function<bool(std::string_view record)>& visit);

// Whether a record's deletion flag marks it deleted.
bool IsDeleted(std::string_view record);

struct RecordCounts {
  std::int64_t live = 0;
  std::int64_t deleted = 0;
};

// The live and deleted records among those ForEachRecord hands on.
platform::Result<RecordCounts> CountRecords(Table& table);

}  // namespace tabvert::dbf
