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

#include "contact/contact_record.h"
#include "dbf/decode_field.h"
#include "dbf/memo_file.h"
#include "dbf/table_records.h"
#include "format/text.h"
#include "platform/text_recoder.h"

namespace tabvert::contact {
namespace {

constexpr std::int32_t kProgressBatch = 25;
constexpr std::uint8_t kDeleted = '*';

// How a mapped field's value is found, settled once for the run so that each record takes the
// shortest way its fields allow.
enum class Decoding {
  kAsStored,     // a character field in the contact file's code page, never null: its bytes
  kWholeNumber,  // a numeric field into a number field: read straight to the number, where it can
  kDecoded,      // the rest: decoded, recoded or read from the memo file as its type asks
};

// Where each mapped field lies in the record text and where its value goes, worked out once for
// the whole run, in the table's order. A field that runs past the end of the record text is cut
// short there; one that starts beyond it is empty. Fields whose value goes nowhere are left out.
struct FieldSlice {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint8_t type = 0;
  bool binary = false;  // a memo of bytes, which holds no text
  bool text = false;    // text in the table's code page
  const ContactField* target = nullptr;
  Decoding decoding = Decoding::kDecoded;
  // The field's null bit and length bit as a byte of the record text and a mask; a mask of 0
  // where the field has none.
  std::size_t null_at = 0;
  std::uint8_t null_mask = 0;
  std::size_t varlength_at = 0;
  std::uint8_t varlength_mask = 0;
};

// Where a bit of the null flags lies in the record text: none when it is no bit, or lies
// past the record text.
void PlaceBit(const dbf::Table& table, std::int16_t bit, std::size_t record_length, std::size_t& at,
              std::uint8_t& mask) {
  if (bit < 0) return;
  const std::size_t byte = table.null_flags_offset + static_cast<std::size_t>(bit) / 8;
  if (byte >= record_length) return;
  at = byte;
  mask = static_cast<std::uint8_t>(1U << (static_cast<unsigned>(bit) % 8));
}

std::vector<FieldSlice> SliceFields(const dbf::Table& table, const FieldMap& map,
                                    std::size_t record_length, bool recoding) {
  std::vector<FieldSlice> slices;
  std::size_t position = 1;  // after the deletion flag
  for (int f = 1; f <= table.FieldCount; ++f) {
    const dbf::DbfFieldDescriptor& descriptor = table.FieldDescriptors[static_cast<std::size_t>(f)];
    const std::int16_t target = static_cast<std::size_t>(f) < map.size()
                                    ? map[static_cast<std::size_t>(f)]
                                    : std::int16_t{0};
    FieldSlice slice;
    slice.offset = std::min(position, record_length);
    slice.length = std::min<std::size_t>(descriptor.length, record_length - slice.offset);
    slice.type = descriptor.type;
    slice.binary = (descriptor.flags & dbf::kBinaryField) != 0;
    slice.text = slice.type == 'C' || slice.type == 'M' ||
                 (slice.type == 'V' && table.dialect == dbf::Dialect::kVisualFoxPro);
    slice.target = StorableField(target);
    PlaceBit(table, descriptor.null_bit, record_length, slice.null_at, slice.null_mask);
    PlaceBit(table, descriptor.varlength_bit, record_length, slice.varlength_at,
             slice.varlength_mask);
    if (slice.type == 'C' && !recoding && slice.null_mask == 0 && slice.varlength_mask == 0) {
      slice.decoding = Decoding::kAsStored;
    } else if ((slice.type == 'N' || slice.type == 'F') && slice.target != nullptr &&
               (slice.target->kind == FieldKind::kInteger16 ||
                slice.target->kind == FieldKind::kInteger32)) {
      slice.decoding = Decoding::kWholeNumber;
    }
    if (slice.target != nullptr) slices.push_back(slice);
    position += descriptor.length;
  }
  return slices;
}

// The text of a memo field from the table's memo file; empty without one, for a memo of bytes,
// and where the file is damaged, which is counted.
std::string_view MemoText(const dbf::Table& table, std::string_view field, bool binary,
                          std::string& text, Conversion& conversion) {
  text.clear();
  if (!table.memo_file || binary) return text;
  const std::optional<std::uint32_t> block = dbf::MemoBlockNumber(field, table.dialect);
  if (!block || table.memo_file->Read(*block, text) == dbf::MemoFile::Outcome::kDamaged) {
    ++conversion.memo_values_lost;
  }
  return text;
}

// The live records among the first records of the table, counted no further than one past
// what a contact file holds. Stopping there refuses a huge table as soon as it is known to be
// too large.
platform::Result<std::int64_t> CountLiveRecords(platform::InputFile& file,
                                                std::uint64_t header_length, std::int64_t records,
                                                std::span<std::uint8_t> text) {
  file.Seek(header_length);
  std::int64_t live = 0;
  for (std::int64_t n = 0; n < records && live <= kMostContacts; ++n) {
    if (platform::Result<void> read = dbf::ReadRecord(file, text); !read) return read.error();
    if (text[0] != kDeleted) ++live;
  }
  return live;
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
std::int32_t RecordsToRead(dbf::Table& table, Conversion& conversion) {
  conversion.records_announced = table.header.record_count;
  const dbf::HeldRecords held = dbf::RecordsHeld(*table.file, table.header);
  conversion.records_held = static_cast<std::int32_t>(
      std::min<std::int64_t>(held.whole, std::numeric_limits<std::int32_t>::max()));
  conversion.bytes_left_over = held.bytes_left_over;
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(0, std::min<std::int64_t>(held.whole, table.header.record_count)));
}

}  // namespace

std::optional<Conversion> Unconvertible(dbf::Table& table, ConversionObserver& observer) {
  Conversion conversion;
  const std::int32_t records = RecordsToRead(table, conversion);
  // Without fields nothing is written, so only a table with fields can hold too many contacts.
  if (records <= kMostContacts || table.FieldCount <= 0) return std::nullopt;
  observer.Counting();
  if (observer.StopRequested()) return Stopped(conversion);
  std::vector<std::uint8_t> text(table.header.record_length);
  const platform::Result<std::int64_t> live = CountLiveRecords(
      *table.file, static_cast<std::uint16_t>(table.header.header_length), records, text);
  if (!live) return ReadFailed(conversion, table, live.error());
  if (*live <= kMostContacts) return std::nullopt;
  return TooLarge(conversion, *live);
}

Conversion ConvertRecords(dbf::Table& table, const FieldMap& map, platform::FileSystem& files,
                          const std::string& OutputName, platform::Replacing replacing,
                          ConversionObserver& observer) {
  platform::InputFile& input = *table.file;
  const dbf::DbfHeader& header = table.header;
  // The header stores both lengths as unsigned 16-bit numbers.
  const auto header_length = static_cast<std::uint16_t>(header.header_length);
  const std::size_t record_length = header.record_length;

  Conversion conversion;
  const std::int32_t records = RecordsToRead(table, conversion);

  // Text in a code page other than the contact file's is recoded before it is trimmed and
  // stored, so that widths and cuts are those of the text the contact file holds.
  std::optional<platform::TextRecoder> recoder;
  if (!table.code_page.empty()) {
    platform::Result<platform::TextRecoder> opened = platform::TextRecoder::Open(table.code_page);
    if (!opened) return ReadFailed(conversion, table, opened.error());
    recoder.emplace(std::move(opened).value());
  }

  std::vector<std::uint8_t> text(record_length);
  const std::vector<FieldSlice> slices =
      SliceFields(table, map, record_length, recoder.has_value());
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
  input.Seek(header_length);
  std::int32_t read = 0;
  std::int32_t batch = 0;
  if (records > 0) observer.Progress(0, records);
  if (observer.StopRequested()) return Stopped(conversion);

  const std::string_view record_text(reinterpret_cast<const char*>(text.data()), text.size());
  std::string decoded;
  std::string recoded;
  std::string memo_text;
  dbf::DecodeLosses decode_losses;
  StoreLosses store_losses;
  for (std::int32_t n = 0; n < records; ++n) {
    if (platform::Result<void> record_read = dbf::ReadRecord(input, text); !record_read) {
      return ReadFailed(conversion, table, record_read.error());
    }
    if (text[0] == kDeleted) {
      ClearContactRecord(record);
    } else if (has_fields) {
      // A table changed in place since it was counted may hold more live records than it did.
      if (transferred == kMostContacts) return TooLarge(conversion, transferred + 1);
      ++transferred;
      SetRecordNumber(record, static_cast<std::int16_t>(transferred));
      for (const FieldSlice& slice : slices) {
        // Every slice lies within the record text: SliceFields cut it to fit.
        std::string_view field(record_text.data() + slice.offset, slice.length);
        std::string_view value;
        if (slice.decoding == Decoding::kAsStored) {
          value = format::TrimBlanks(field);
        } else if ((text[slice.null_at] & slice.null_mask) == 0) {
          // A field whose null bit is set holds no value: it stores as an empty one.
          if ((text[slice.varlength_at] & slice.varlength_mask) != 0 && !field.empty()) {
            // The value is shorter than its field; the last byte says how long.
            field = field.substr(0, std::min<std::size_t>(field.size() - 1,
                                                          static_cast<std::uint8_t>(field.back())));
          }
          if (slice.decoding == Decoding::kWholeNumber) {
            if (const std::optional<std::int32_t> number = dbf::DecodedWholeNumber(field)) {
              StoreNumber(record, *number, *slice.target, store_losses);
              continue;
            }
          }
          if (slice.type == 'M') {
            field = MemoText(table, field, slice.binary, memo_text, conversion);
          }
          // Memo text is text like a character field's, in the table's code page.
          if (recoder && slice.text) {
            recoded.clear();
            conversion.characters_replaced +=
                static_cast<std::int64_t>(recoder->Recode(field, recoded));
            field = recoded;
          }
          value = format::TrimBlanks(
              slice.type == 'M'
                  ? field
                  : dbf::DecodeField(field, slice.type, table.dialect, decoded, decode_losses));
        }
        StoreValue(record, value, *slice.target, store_losses);
      }
      // The record is complete once the table's last field is read, whether any value went
      // into it or not.
      if (const platform::Result<void> written = WriteRecord(record, *contact_file); !written) {
        return Failed(conversion, Conversion::Failure::Step::kWriting, OutputName, written.error());
      }
    }
    ++read;
    if (++batch == kProgressBatch) {
      observer.Progress(read, records);
      if (observer.StopRequested()) return Stopped(conversion);
      batch = 0;
    }
  }
  if (records > 0) observer.Progress(read, records);
  if (observer.StopRequested()) return Stopped(conversion);
  conversion.values_cut = store_losses.values_cut;
  conversion.numbers_out_of_range =
      decode_losses.numbers_out_of_range + store_losses.numbers_out_of_range;
  conversion.dates_not_dates = decode_losses.dates_not_dates;

  if (const platform::Result<void> committed = contact_file->Commit(replacing); !committed) {
    return Failed(conversion, Conversion::Failure::Step::kWriting, OutputName, committed.error());
  }
  conversion.RecordsTransferred = static_cast<std::int16_t>(transferred);
  return conversion;
}

}  // namespace tabvert::contact
