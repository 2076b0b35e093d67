// What a dBASE table's bytes say, worked out the plain way and apart from the program's reader,
// so that tests over tables from elsewhere can check the reader against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabvert::testing {

struct DbfFieldFacts {
  std::string name;  // the descriptor's 11 bytes as they are, NULs and all
  std::uint8_t type = 0;
  std::uint8_t length = 0;
  std::uint8_t decimal_count = 0;
};

struct DbfFacts {
  std::uint8_t version = 0;
  std::int32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;
  // The descriptors the header's length makes room for, up to the first that starts with the
  // 0x0D terminator; descriptor i is fields[i - 1].
  int field_count = 0;
  std::vector<DbfFieldFacts> fields;
  // The records the file holds, as far as it goes, that are not marked deleted.
  int live_records = 0;
};

// The unsigned little-endian number of width bytes at offset; 0 for bytes past the end.
inline std::uint32_t LittleEndianAt(std::string_view bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    const std::size_t at = offset + static_cast<std::size_t>(i);
    value = value << 8 | (at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u);
  }
  return value;
}

inline DbfFacts DescribeDbf(std::string_view bytes) {
  DbfFacts facts;
  if (bytes.size() < 32) return facts;
  facts.version = static_cast<std::uint8_t>(bytes[0]);
  facts.record_count = static_cast<std::int32_t>(LittleEndianAt(bytes, 4, 4));
  facts.header_length = static_cast<int>(LittleEndianAt(bytes, 8, 2));
  facts.record_length = static_cast<int>(LittleEndianAt(bytes, 10, 2));
  facts.field_count = facts.header_length / 32 - 1;
  for (int i = 1; i <= facts.field_count; ++i) {
    const std::size_t at = 32 * static_cast<std::size_t>(i);
    if (LittleEndianAt(bytes, at, 1) == 0x0D) {
      facts.field_count = i - 1;
      break;
    }
    DbfFieldFacts field;
    if (at < bytes.size()) field.name = std::string(bytes.substr(at, 11));
    field.type = static_cast<std::uint8_t>(LittleEndianAt(bytes, at + 11, 1));
    field.length = static_cast<std::uint8_t>(LittleEndianAt(bytes, at + 16, 1));
    field.decimal_count = static_cast<std::uint8_t>(LittleEndianAt(bytes, at + 17, 1));
    facts.fields.push_back(field);
  }
  for (std::int32_t i = 0; i < facts.record_count; ++i) {
    const std::size_t at =
        static_cast<std::size_t>(facts.header_length) +
        static_cast<std::size_t>(i) * static_cast<std::size_t>(facts.record_length);
    if (at >= bytes.size()) break;
    if (bytes[at] != '*') ++facts.live_records;
  }
  return facts;
}

inline DbfFacts DescribeDbf(std::span<const std::uint8_t> bytes) {
  return DescribeDbf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tabvert::testing
