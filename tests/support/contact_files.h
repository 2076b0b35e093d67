// Contact files read back by the tests of conversion runs, and the tables they convert.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/dbf_builder.h"

namespace tabvert::testing {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t kRecordSize = 262;

// One contact record of a file, with its fields read back by offset.
struct Contact {
  std::span<const std::uint8_t> bytes;

  std::int32_t Integer(std::size_t offset, std::size_t width) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
  }
  std::string Text(std::size_t offset, std::size_t width) const {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + width));
  }
  std::int32_t Number() const { return Integer(0, 2); }
};

inline Contact ContactAt(const Bytes& file, std::size_t index) {
  return Contact{std::span<const std::uint8_t>(file).subspan(index * kRecordSize, kRecordSize)};
}

inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A record with every text field blank and every number 0.
inline Bytes ClearRecord() {
  Bytes record(kRecordSize, ' ');
  for (const auto& [offset, width] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {234, 6}, {252, 10}}) {
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), width, 0);
  }
  return record;
}

// A table of one 1-byte field, count records of which the first deleted ones are deleted.
inline Bytes CountedTable(int count, int deleted) {
  DbfBuilder builder;
  builder.Field("F", 'C', 1);
  for (int i = 0; i < count; ++i) builder.RawRecord(i < deleted ? "*x" : " x");
  return builder.Bytes();
}

}  // namespace tabvert::testing
