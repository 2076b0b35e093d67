// Builds dBASE III tables as bytes for tests: header, descriptors, terminator and records, with
// switches that damage the header or cut the file short.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tabvert::testing {

struct DbfFieldSpec {
  std::string name;  // raw bytes, cut to 11 and padded with NULs
  char type = 'C';
  // Beyond 255 its high byte takes the decimal count's place, as long character fields keep it.
  std::uint16_t length = 10;
  std::uint8_t decimals = 0;
  std::uint8_t flags = 0;  // the descriptor's flag byte (offset 18)
};

class DbfBuilder {
 public:
  DbfBuilder& Version(std::uint8_t version) {
    version_ = version;
    return *this;
  }
  // Year counted from 1900.
  DbfBuilder& Date(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
    year_ = year;
    month_ = month;
    day_ = day;
    return *this;
  }
  DbfBuilder& Field(std::string name, char type, std::uint16_t length, std::uint8_t decimals = 0) {
    fields_.push_back(DbfFieldSpec{std::move(name), type, length, decimals});
    return *this;
  }
  // The flag byte of the last field added.
  DbfBuilder& Flags(std::uint8_t flags) {
    fields_.back().flags = flags;
    return *this;
  }
  // n character fields F1, F2, ... of the given length.
  DbfBuilder& CharacterFields(int n, std::uint8_t length = 10) {
    for (int i = 1; i <= n; ++i) Field("F" + std::to_string(i), 'C', length);
    return *this;
  }

  // One record from one value per field (missing values are blank). Each value is cut to its
  // field's length and padded with blanks: on the left for N and F fields, on the right for
  // the others, as dBASE stores them.
  DbfBuilder& Record(const std::vector<std::string>& values, bool deleted = false) {
    std::string record(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const DbfFieldSpec& field = fields_[i];
      std::string value = i < values.size() ? values[i] : std::string();
      value.resize(std::min<std::size_t>(value.size(), field.length));
      const std::string padding(field.length - value.size(), ' ');
      const bool numeric = field.type == 'N' || field.type == 'F';
      record += numeric ? padding + value : value + padding;
    }
    records_.push_back(std::move(record));
    return *this;
  }
  // A record exactly as these bytes, deletion flag included.
  DbfBuilder& RawRecord(std::string bytes) {
    records_.push_back(std::move(bytes));
    return *this;
  }

  // Values stored in the header in place of the ones that match the layout. They change only
  // the header fields; the bytes of the file stay laid out as the fields and records are.
  DbfBuilder& HeaderLength(std::int16_t length) {
    header_length_ = length;
    return *this;
  }
  DbfBuilder& RecordLength(std::uint16_t length) {
    record_length_ = length;
    return *this;
  }
  DbfBuilder& RecordCount(std::int32_t count) {
    record_count_ = count;
    return *this;
  }

  // Bytes after the terminator that the (default) header length covers.
  DbfBuilder& HeaderPadding(std::size_t bytes) {
    header_padding_ = bytes;
    return *this;
  }
  DbfBuilder& Terminator(std::uint8_t byte) {
    terminator_ = byte;
    return *this;
  }
  DbfBuilder& NoEndOfFileMarker() {
    end_marker_ = false;
    return *this;
  }
  // Cuts the finished file to this many bytes.
  DbfBuilder& TruncateTo(std::size_t size) {
    truncate_to_ = size;
    return *this;
  }

  // The length the header gives when nothing overrides it.
  std::size_t LayoutHeaderLength() const { return 32 * (fields_.size() + 1) + 1 + header_padding_; }
  std::size_t LayoutRecordLength() const {
    std::size_t length = 1;
    for (const DbfFieldSpec& field : fields_) length += field.length;
    return length;
  }

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out(32, 0);
    out[0] = version_;
    out[1] = year_;
    out[2] = month_;
    out[3] = day_;
    const auto count = static_cast<std::uint32_t>(
        record_count_.value_or(static_cast<std::int32_t>(records_.size())));
    PutLittleEndian(out, 4, count, 4);
    const auto header = static_cast<std::uint16_t>(
        header_length_.value_or(static_cast<std::int16_t>(LayoutHeaderLength())));
    PutLittleEndian(out, 8, header, 2);
    PutLittleEndian(out, 10,
                    record_length_.value_or(static_cast<std::uint16_t>(LayoutRecordLength())), 2);
    for (const DbfFieldSpec& field : fields_) {
      std::vector<std::uint8_t> descriptor(32, 0);
      std::copy_n(field.name.begin(), std::min<std::size_t>(field.name.size(), 11),
                  descriptor.begin());
      descriptor[11] = static_cast<std::uint8_t>(field.type);
      descriptor[16] = static_cast<std::uint8_t>(field.length);
      descriptor[17] =
          field.length > 255 ? static_cast<std::uint8_t>(field.length >> 8) : field.decimals;
      descriptor[18] = field.flags;
      out.insert(out.end(), descriptor.begin(), descriptor.end());
    }
    out.push_back(terminator_);
    out.insert(out.end(), header_padding_, 0);
    for (const std::string& record : records_) out.insert(out.end(), record.begin(), record.end());
    if (end_marker_) out.push_back(0x1A);
    if (truncate_to_ && *truncate_to_ < out.size()) out.resize(*truncate_to_);
    return out;
  }

 private:
  static void PutLittleEndian(std::vector<std::uint8_t>& out, std::size_t offset,
                              std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }

  std::uint8_t version_ = 3;
  std::uint8_t year_ = 93;
  std::uint8_t month_ = 12;
  std::uint8_t day_ = 24;
  std::vector<DbfFieldSpec> fields_;
  std::vector<std::string> records_;
  std::optional<std::int16_t> header_length_;
  std::optional<std::uint16_t> record_length_;
  std::optional<std::int32_t> record_count_;
  std::size_t header_padding_ = 0;
  std::uint8_t terminator_ = 0x0D;
  bool end_marker_ = true;
  std::optional<std::size_t> truncate_to_;
};

// A dBASE 7 table of character fields of one byte and no records: the wide header with its
// language driver name, then 48-byte descriptors.
inline std::vector<std::uint8_t> DbaseSevenTable(int fields, const std::string& driver_name) {
  const std::size_t header_length = 68 + 48 * static_cast<std::size_t>(fields) + 1;
  std::vector<std::uint8_t> bytes(header_length, 0);
  bytes[0] = 0x04;
  bytes[8] = static_cast<std::uint8_t>(header_length);
  bytes[9] = static_cast<std::uint8_t>(header_length >> 8);
  const std::size_t record_length = 1 + static_cast<std::size_t>(fields);
  bytes[10] = static_cast<std::uint8_t>(record_length);
  bytes[11] = static_cast<std::uint8_t>(record_length >> 8);
  std::copy(driver_name.begin(), driver_name.end(), bytes.begin() + 32);
  for (int f = 0; f < fields; ++f) {
    const auto descriptor = bytes.begin() + 68 + 48 * f;
    const std::string name = "F" + std::to_string(f + 1);
    std::copy(name.begin(), name.end(), descriptor);
    descriptor[32] = 'C';
    descriptor[33] = 1;
  }
  bytes.back() = 0x0D;
  return bytes;
}

// Writes the table's bytes to a new file at path.
inline void WriteTable(const std::string& path, const DbfBuilder& table) {
  const std::vector<std::uint8_t> bytes = table.Bytes();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tabvert::testing
