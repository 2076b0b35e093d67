#include "dbf/table_records.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace tabvert::dbf {
namespace {

constexpr std::uint8_t kEndOfFileMarker = 0x1A;

}  // namespace

platform::Result<HeldRecords> RecordsHeld(platform::InputFile& file, const DbfHeader& header) {
  // The header stores both lengths as unsigned 16-bit numbers.
  const std::uint64_t header_length = header.header_length;
  const std::uint64_t record_length = header.record_length;
  const std::uint64_t size = file.Size();
  HeldRecords held;
  if (record_length == 0 || size <= header_length) return held;
  const std::uint64_t data = size - header_length;
  held.whole = static_cast<std::int64_t>(data / record_length);
  const std::uint64_t tail = data % record_length;
  // Bytes after the records the header announces are no part of the table.
  if (tail == 0 || held.whole >= header.record_count) return held;
  if (tail == 1) {
    std::uint8_t last = 0;
    TABVERT_TRY(const std::size_t got, file.ReadAt(size - 1, std::span<std::uint8_t>(&last, 1)));
    if (got == 1 && last == kEndOfFileMarker) return held;
  }
  held.bytes_left_over = static_cast<std::int64_t>(tail);
  return held;
}

platform::Result<void> ReadRecord(platform::InputFile& file, std::span<std::uint8_t> record) {
  std::size_t got = 0;
  while (got < record.size()) {
    const platform::Result<std::size_t> count = file.Read(record.subspan(got));
    if (!count) return count.error();
    // Only whole records are read: one that ends early was there when the file was measured.
    if (*count == 0) return platform::FileShortened();
    got += *count;
  }
  return {};
}

platform::Result<void> ForEachRecord(Table& table,
                                     const std::function<bool(std::string_view record)>& visit) {
  if (!table.file) return {};
  platform::InputFile& file = *table.file;
  TABVERT_TRY(const HeldRecords held, RecordsHeld(file, table.header));
  const std::int64_t records =
      std::max<std::int64_t>(0, std::min<std::int64_t>(held.whole, table.header.record_count));
  std::string text(table.header.record_length, ' ');
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  file.Seek(table.header.header_length);
  for (std::int64_t n = 0; n < records; ++n) {
    TABVERT_TRY_VOID(ReadRecord(file, bytes));
    if (!visit(text)) break;
  }
  return {};
}

bool IsDeleted(std::string_view record) {
  return !record.empty() && record.front() == '*';
}

platform::Result<RecordCounts> CountRecords(Table& table, std::int64_t most_live) {
  RecordCounts counts;
  TABVERT_TRY_VOID(ForEachRecord(table, [&counts, most_live](std::string_view record) {
    ++(IsDeleted(record) ? counts.deleted : counts.live);
    return counts.live <= most_live;
  }));
  return counts;
}

}  // namespace tabvert::dbf
