// A table's records as its file holds them, read in order for the commands that list or count
// them without converting.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "platform/result.h"

namespace tabvert::dbf {

// What the file holds after its header, as its size was when it was opened: whole records, and
// the bytes of a record the header announces that the file ends inside (the end-of-file marker
// alone is none). Such a piece is no record: it is never read as one. The error is the file's,
// when the byte that may be that marker could not be read.
struct HeldRecords {
  std::int64_t whole = 0;
  std::int64_t bytes_left_over = 0;
};
platform::Result<HeldRecords> RecordsHeld(platform::InputFile& file, const DbfHeader& header);

// The records a run reads: the whole ones the file holds, no more than its header announces (a
// negative count announces none).
std::int64_t RecordsToRead(const HeldRecords& held, const DbfHeader& header);

// A table's first records after its header, read in order many at a time, so that one read
// serves the records of about 64 KiB.
class RecordBatches {
 public:
  RecordBatches(platform::InputFile& file, const DbfHeader& header, std::int64_t records);

  // The next whole records, back to back, at least one; empty once all are read. The error is
  // the file's, when a read failed, or says that the file ended inside them: it was cut short
  // after its size was taken.
  platform::Result<std::string_view> Next();

 private:
  platform::InputFile& file_;
  std::size_t record_length_;
  std::int64_t left_;
  std::vector<char> buffer_;
  std::optional<platform::Error> failure_;
};

// Hands each whole record the file holds, no more than its header announces, to visit in
// order: the record's bytes from its deletion flag. Stops early when visit returns false. The
// error is the file's, when a read failed or the file was cut short while it was read.
platform::Result<void> ForEachRecord(Table& table,
                                     const std::function<bool(std::string_view record)>& visit);

// Whether a record's deletion flag marks it deleted.
bool IsDeleted(std::string_view record);

struct RecordCounts {
  std::int64_t live = 0;
  std::int64_t deleted = 0;
};

// The live and deleted records among those ForEachRecord hands on, counted no further than one
// live record past most_live: a caller that only needs to know whether there are more stops
// there.
platform::Result<RecordCounts> CountRecords(
    Table& table, std::int64_t most_live = std::numeric_limits<std::int64_t>::max());

}  // namespace tabvert::dbf
