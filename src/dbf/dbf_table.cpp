#include "dbf/dbf_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace tabvert::dbf {
namespace {

constexpr std::uint8_t kDbaseThree = 3;
constexpr std::size_t kBlockSize = 32;
constexpr std::uint8_t kTerminator = 0x0D;

std::uint16_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

DbfHeader DecodeHeader(std::span<const std::uint8_t, kBlockSize> bytes) {
  DbfHeader header;
  header.version = bytes[0];
  header.year = bytes[1];
  header.month = bytes[2];
  header.day = bytes[3];
  header.record_count = static_cast<std::int32_t>(LittleEndian32(bytes, 4));
  header.header_length = static_cast<std::int16_t>(LittleEndian16(bytes, 8));
  header.record_length = LittleEndian16(bytes, 10);
  return header;
}

DbfFieldDescriptor DecodeDescriptor(std::span<const std::uint8_t> bytes) {
  DbfFieldDescriptor descriptor;
  std::copy_n(bytes.begin(), descriptor.name.size(), descriptor.name.begin());
  descriptor.type = bytes[11];
  descriptor.length = bytes[16];
  descriptor.decimal_count = bytes[17];
  return descriptor;
}

// Leaves the table as if nothing had been read, so that a refused table shows nothing of the
// one before it.
void Forget(Table& table) {
  table.header = DbfHeader{};
  table.FieldCount = 0;
  table.FieldDescriptors.clear();
}

}  // namespace

platform::Result<HeaderCheck> ReadHeader(Table& table) {
  Forget(table);
  if (!table.file) return HeaderCheck::kRefused;

  std::array<std::uint8_t, kBlockSize> block{};
  const platform::Result<std::size_t> got = table.file->ReadAt(0, block);
  if (!got) return got.error();
  if (*got < kBlockSize) return HeaderCheck::kRefused;
  const DbfHeader header = DecodeHeader(block);
  if (header.version != kDbaseThree) return HeaderCheck::kRefused;

  // A header shorter than itself, or records of no bytes, cannot describe a table; reading on
  // would count fields from a negative number or step through the records without moving. A
  // negative count of records is as damaged: it would convert nothing of what the file holds.
  if (header.header_length < static_cast<std::int16_t>(kBlockSize) || header.record_length == 0 ||
      header.record_count < 0) {
    return HeaderCheck::kRefused;
  }
  const auto field_count = static_cast<std::int16_t>(header.header_length / 32 - 1);

  // All descriptors in one read, so that a file cut inside them is refused here instead of
  // being shown with fields made of whatever the buffer held.
  std::vector<std::uint8_t> area(static_cast<std::size_t>(field_count) * kBlockSize);
  if (!area.empty()) {
    const platform::Result<std::size_t> area_got = table.file->ReadAt(kBlockSize, area);
    if (!area_got) return area_got.error();
    if (*area_got < area.size()) return HeaderCheck::kRefused;
  }

  table.header = header;
  table.FieldDescriptors.assign(1, DbfFieldDescriptor{});
  // The descriptors end at the terminator: what the header length covers after it is padding
  // (or another layout's extra block), never a field.
  for (std::size_t i = 0; i < static_cast<std::size_t>(field_count); ++i) {
    const std::span<const std::uint8_t> slot =
        std::span<const std::uint8_t>(area).subspan(i * kBlockSize);
    if (slot[0] == kTerminator) break;
    table.FieldDescriptors.push_back(DecodeDescriptor(slot));
  }
  table.FieldCount = static_cast<std::int16_t>(table.FieldDescriptors.size() - 1);
  return HeaderCheck::kAccepted;
}

OpenedTable OpenTable(platform::FileSystem& files, const std::string& file,
                      const std::string& name) {
  OpenedTable opened;
  platform::Result<std::unique_ptr<platform::InputFile>> input = files.OpenForReading(file);
  if (!input) {
    opened.outcome = OpenedTable::Outcome::kCannotOpen;
    opened.error = input.error();
    return opened;
  }
  opened.table.file = std::move(input).value();
  opened.table.name = name;
  const platform::Result<HeaderCheck> header = ReadHeader(opened.table);
  if (!header) {
    opened.outcome = OpenedTable::Outcome::kCannotRead;
    opened.error = header.error();
  } else if (*header == HeaderCheck::kRefused) {
    opened.outcome = OpenedTable::Outcome::kRefused;
  }
  return opened;
}

}  // namespace tabvert::dbf
