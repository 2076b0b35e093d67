#include "dbf/table_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

std::int64_t RecordsToRead(const HeldRecords& held, const DbfHeader& header) {
  return std::max<std::int64_t>(0, std::min<std::int64_t>(held.whole, header.record_count));
}

RecordBatches::RecordBatches(platform::InputFile& file, const DbfHeader& header,
                             std::int64_t records)
    : file_(file), record_length_(header.record_length), left_(record_length_ == 0 ? 0 : records) {
  // A read of 64 KiB or more goes straight into the batch, past the file's own buffer.
  constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;
  if (left_ > 0) buffer_.resize((kBatchBytes / record_length_ + 1) * record_length_);
  file_.Seek(header.header_length);
}

platform::Result<std::string_view> RecordBatches::Next() {
  if (failure_) return *failure_;
  if (left_ == 0) return std::string_view();
  const auto records = static_cast<std::size_t>(
      std::min<std::int64_t>(left_, static_cast<std::int64_t>(buffer_.size() / record_length_)));
  const std::span<std::uint8_t> batch(reinterpret_cast<std::uint8_t*>(buffer_.data()),
                                      records * record_length_);
  std::size_t got = 0;
  while (got < batch.size()) {
    const platform::Result<std::size_t> count = file_.Read(batch.subspan(got));
    // Only whole records are read: those that end early were there when the file was measured.
    if (!count || *count == 0) {
      failure_ = count ? platform::FileShortened() : count.error();
      break;
    }
    got += *count;
  }
  // The whole records read before a failure are handed on; the failure comes next.
  const std::size_t whole = got / record_length_;
  if (failure_ && whole == 0) return *failure_;
  left_ -= static_cast<std::int64_t>(whole);
  return std::string_view(buffer_.data(), whole * record_length_);
}

platform::Result<void> ForEachRecord(Table& table,
                                     const std::function<bool(std::string_view record)>& visit) {
  if (!table.file) return {};
  TABVERT_TRY(const HeldRecords held, RecordsHeld(*table.file, table.header));
  const std::size_t length = table.header.record_length;
  RecordBatches batches(*table.file, table.header, RecordsToRead(held, table.header));
  for (;;) {
    TABVERT_TRY(const std::string_view batch, batches.Next());
    if (batch.empty()) return {};
    for (std::size_t at = 0; at < batch.size(); at += length) {
      if (!visit(std::string_view(batch.data() + at, length))) return {};
    }
  }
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
