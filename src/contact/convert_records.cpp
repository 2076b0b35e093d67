#include "contact/convert_records.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "contact/contact_reader.h"
#include "contact/contact_record.h"
#include "dbf/record_reader.h"
#include "dbf/table_records.h"
#include "platform/text_recoder.h"

namespace tabvert::contact {
namespace {

constexpr std::int32_t kProgressBatch = 25;

// How each field's value is wanted: as a whole number where its KRV field holds a number and
// it reads as one straight away, as text where it goes to any other KRV field, not at all
// where it goes nowhere.
std::vector<dbf::Wanted> WantedFields(const dbf::Table& table, const FieldMap& map) {
  std::vector<dbf::Wanted> wanted(static_cast<std::size_t>(std::max<int>(table.FieldCount, 0)) + 1,
                                  dbf::Wanted::kNot);
  for (std::size_t f = 1; f < wanted.size() && f < map.size(); ++f) {
    const ContactField* target = StorableField(map[f]);
    if (target == nullptr) continue;
    const bool number =
        target->kind == FieldKind::kInteger16 || target->kind == FieldKind::kInteger32;
    wanted[f] = number ? dbf::Wanted::kNumber : dbf::Wanted::kText;
  }
  return wanted;
}

// The run failed at step on the file of this name, for the system's reason.
Conversion Failed(Conversion conversion, Conversion::Failure::Step step, std::string name,
                  platform::Error error) {
  conversion.outcome = Conversion::Outcome::kFailed;
  conversion.RecordsTransferred = 0;
  error.name = std::move(name);
  conversion.failure = {step, std::move(error)};
  return conversion;
}

// More live records than a contact file numbers: counting went no further than the first
// one too many.
Conversion TooLarge(Conversion conversion, std::int64_t live) {
  conversion.outcome = Conversion::Outcome::kTooLarge;
  conversion.live_records = static_cast<std::int32_t>(live);
  return conversion;
}

Conversion Stopped(Conversion conversion) {
  conversion.outcome = Conversion::Outcome::kStopped;
  return conversion;
}

Conversion ReadFailed(Conversion conversion, const dbf::Table& table,
                      const platform::Error& error) {
  return Failed(std::move(conversion), Conversion::Failure::Step::kReading, table.name, error);
}

// The records a run reads: the whole ones the file really holds, no more than its header announces,
// both noted in the conversion. Blanks past the file's end are no contacts, and a negative
// count announces nothing.
platform::Result<std::int32_t> RecordsToRead(dbf::Table& table, Conversion& conversion) {
  conversion.records_announced = table.header.record_count;
  TABVERT_TRY(const dbf::HeldRecords held, dbf::RecordsHeld(*table.file, table.header));
  conversion.records_held = static_cast<std::int32_t>(
      std::min<std::int64_t>(held.whole, std::numeric_limits<std::int32_t>::max()));
  conversion.bytes_left_over = held.bytes_left_over;
  return static_cast<std::int32_t>(dbf::RecordsToRead(held, table.header));
}

}  // namespace

std::optional<Conversion> Unconvertible(dbf::Table& table, ConversionObserver& observer) {
  Conversion conversion;
  const platform::Result<std::int32_t> to_read = RecordsToRead(table, conversion);
  if (!to_read) return ReadFailed(conversion, table, to_read.error());
  const std::int32_t records = *to_read;
  // Without fields nothing is written, so only a table with fields can hold too many contacts.
  if (records <= kMostContacts || table.FieldCount <= 0) return std::nullopt;
  observer.Counting();
  if (observer.StopRequested()) return Stopped(conversion);
  // Counting stops at the first live record too many, so that a huge table is refused as soon
  // as it is known to be too large.
  const platform::Result<dbf::RecordCounts> counts = dbf::CountRecords(table, kMostContacts);
  if (!counts) return ReadFailed(conversion, table, counts.error());
  if (counts->live <= kMostContacts) return std::nullopt;
  return TooLarge(conversion, counts->live);
}

Conversion ConvertRecords(dbf::Table& table, const FieldMap& map, platform::FileSystem& files,
                          const std::string& OutputName, platform::Replacing replacing,
                          ConversionObserver& observer) {
  platform::InputFile& input = *table.file;
  const dbf::DbfHeader& header = table.header;
  const std::size_t record_length = header.record_length;

  Conversion conversion;
  const platform::Result<std::int32_t> to_read = RecordsToRead(table, conversion);
  if (!to_read) return ReadFailed(conversion, table, to_read.error());
  const std::int32_t records = *to_read;

  // Text in a code page other than the contact file's is recoded before it is trimmed and
  // stored, so that widths and cuts are those of the text the contact file holds.
  std::optional<platform::TextRecoder> recoder;
  if (!table.code_page.empty()) {
    platform::Result<platform::TextRecoder> opened = platform::TextRecoder::Open(table.code_page);
    if (!opened) return ReadFailed(conversion, table, opened.error());
    recoder.emplace(std::move(opened).value());
  }

  const std::vector<dbf::Wanted> wanted = WantedFields(table, map);
  dbf::RecordReader reader(table, wanted, std::move(recoder));
  // Where each planned field's value goes, in the plan's order.
  std::vector<const ContactField*> targets;
  for (const dbf::PlannedField& field : reader.Fields()) {
    targets.push_back(StorableField(map[static_cast<std::size_t>(field.number)]));
    // A text field takes no more than its width; a number is read from the whole text.
    if (IsTextField(*targets.back()))
      reader.TakeNoMoreThan(targets.size() - 1, targets.back()->width);
  }
  if (std::optional<Conversion> refused = Unconvertible(table, observer)) return *refused;
  const bool has_fields = table.FieldCount > 0;

  platform::Result<std::unique_ptr<platform::OutputFile>> created =
      files.CreateContactFile(OutputName);
  if (!created)
    return Failed(conversion, Conversion::Failure::Step::kCreating, OutputName, created.error());
  const std::unique_ptr<platform::OutputFile> contact_file = std::move(created).value();

  ContactRecord record;
  ClearContactRecord(record);
  observer.Writing();
  if (observer.StopRequested()) return Stopped(conversion);

  std::int32_t transferred = 0;
  std::int32_t read = 0;
  std::int32_t batch = 0;
  if (records > 0) observer.Progress(0, records);
  if (observer.StopRequested()) return Stopped(conversion);

  StoreLosses store_losses;
  dbf::RecordBatches batches(input, header, records);
  for (;;) {
    const platform::Result<std::string_view> got = batches.Next();
    if (!got) return ReadFailed(conversion, table, got.error());
    if (got->empty()) break;
    for (std::size_t at = 0; at < got->size(); at += record_length) {
      const std::string_view record_text(got->data() + at, record_length);
      if (!dbf::IsDeleted(record_text) && has_fields) {
        // A table changed in place since it was counted may hold more live records than it did.
        if (transferred == kMostContacts) return TooLarge(conversion, transferred + 1);
        ++transferred;
        SetRecordNumber(record, static_cast<std::int16_t>(transferred));
        const platform::Result<void> values =
            reader.Read(record_text, [&](std::size_t i, const dbf::FieldValue& value) {
              if (value.number) {
                StoreNumber(record, *value.number, *targets[i], store_losses);
              } else {
                StoreValue(record, value.text, *targets[i], store_losses);
              }
            });
        if (!values) return ReadFailed(conversion, table, values.error());
        // The record is complete once the table's last field is read, whether any value went
        // into it or not.
        if (const platform::Result<void> written = WriteRecord(record, *contact_file); !written) {
          return Failed(conversion, Conversion::Failure::Step::kWriting, OutputName,
                        written.error());
        }
      }
      ++read;
      if (++batch == kProgressBatch) {
        observer.Progress(read, records);
        if (observer.StopRequested()) return Stopped(conversion);
        batch = 0;
      }
    }
  }
  if (records > 0) observer.Progress(read, records);
  if (observer.StopRequested()) return Stopped(conversion);
  const dbf::ReadLosses& read_losses = reader.Losses();
  conversion.values_cut = store_losses.values_cut;
  conversion.numbers_out_of_range =
      read_losses.decoded.numbers_out_of_range + store_losses.numbers_out_of_range;
  conversion.dates_not_dates = read_losses.decoded.dates_not_dates;
  conversion.characters_replaced = read_losses.characters_replaced;
  conversion.memo_values_lost = read_losses.memo_values_lost;

  if (const platform::Result<void> committed = contact_file->Commit(replacing); !committed) {
    return Failed(conversion, Conversion::Failure::Step::kWriting, OutputName, committed.error());
  }
  conversion.RecordsTransferred = static_cast<std::int16_t>(transferred);
  return conversion;
}

}  // namespace tabvert::contact
