// The conversion run: every live record of the table becomes one contact record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contact/field_map.h"
#include "dbf/dbf_table.h"
#include "platform/file_system.h"

namespace tabvert::contact {

struct Conversion {
  enum class Outcome {
    kConverted,  // the contact file is complete under its name
    kFailed,     // creating or writing it, or reading the table, failed: failure says which
                 // and why, and no contact file is left
    kTooLarge,   // more live records than a contact file can number; nothing written
    kStopped,    // the observer asked the run to stop; no contact file is left
  };
  // What a run that failed was doing, and the system's error, which names the file: the
  // contact file as the run was asked to name it, or the table by its name (empty for none).
  struct Failure {
    enum class Step { kCreating, kWriting, kReading };
    Step step = Step::kReading;
    platform::Error error;
  };
  Outcome outcome = Outcome::kConverted;
  std::int16_t RecordsTransferred = 0;
  Failure failure;
  std::int32_t records_announced = 0;  // the header's record count
  std::int32_t records_held = 0;       // the whole records the file really holds
  // The bytes of a record the header announces that the file ends inside: never converted.
  std::int64_t bytes_left_over = 0;
  std::int32_t live_records = 0;  // counted before writing, up to one past what fits
  // What did not go over whole, of the values of mapped fields (64 bits: a run of 32,767
  // records of many memo fields holds billions of characters): texts cut to fit their KRV
  // field, numbers out of the range of their KRV field or of the numeric mask, date fields
  // that held no date.
  std::int64_t values_cut = 0;
  std::int64_t numbers_out_of_range = 0;
  std::int64_t dates_not_dates = 0;
  // Characters of the table's code page that code page 437 lacks, stored in a plain form or
  // as '?'.
  std::int64_t characters_replaced = 0;
  // Memo values of mapped fields left empty because their memo file is damaged there.
  std::int64_t memo_values_lost = 0;
};

// Whoever watches a run is told each step as it comes; each is a no-op unless overridden, so
// that a command's silence is the observer itself.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // Before a table that announces more records than a contact file numbers is counted, which
  // may take a while.
  virtual void Counting() {}
  // The contact file was created and the records are about to be read.
  virtual void Writing() {}
  // read of total records (total above 0) have been processed: 0 before the first, then every
  // 25 records, and once more at the end.
  virtual void Progress(std::int32_t /*read*/, std::int32_t /*total*/) {}
  // Asked after each step told: true ends the run there, as one that failed, with nothing left.
  virtual bool StopRequested() { return false; }
};

// Why the table cannot be converted whatever its map, found before anything is written or
// deleted: more live records than a contact file numbers (kTooLarge, the observer told it is
// Counting first), a read that failed on the way (kFailed), the observer's stop (kStopped).
// None for a table that can be converted.
std::optional<Conversion> Unconvertible(dbf::Table& table, ConversionObserver& observer);

// Converts every live record the table really holds (no more than its header announces) into
// one contact record of OutputName, telling the observer how far it has come. The contact file
// appears under its name only when the whole run succeeded, taking the place of what replacing
// allows.
Conversion ConvertRecords(dbf::Table& table, const FieldMap& map, platform::FileSystem& files,
                          const std::string& OutputName, platform::Replacing replacing,
                          ConversionObserver& observer);

}  // namespace tabvert::contact
