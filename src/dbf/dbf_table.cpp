#include "dbf/dbf_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "dbf/memo_file.h"
#include "dbf/table_names.h"

namespace tabvert::dbf {
namespace {

constexpr std::size_t kBlockSize = 32;
// The sortable-binary layout's header carries a language driver name after the usual block,
// and its descriptors have room for 32-byte names.
constexpr std::size_t kWideHeaderSize = 68;
constexpr std::size_t kDriverNameSize = 32;
constexpr std::size_t kWideDescriptorSize = 48;

struct VersionLayout {
  std::uint8_t version;
  Dialect dialect;
  MemoLayout memo;
};

constexpr std::array kVersions = {
    VersionLayout{0x03, Dialect::kDbaseThree, MemoLayout::kNone},
    VersionLayout{0x83, Dialect::kDbase, MemoLayout::kDbaseThree},
    VersionLayout{0x8B, Dialect::kDbase, MemoLayout::kDbaseFour},
    VersionLayout{0xF5, Dialect::kFoxPro, MemoLayout::kFoxPro},
    VersionLayout{0x30, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},
    VersionLayout{0x31, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},
    VersionLayout{0x32, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},  // with V, Q or W fields
    VersionLayout{0x04, Dialect::kSortableBinary, MemoLayout::kNone},
    VersionLayout{0x8C, Dialect::kSortableBinary, MemoLayout::kDbaseFour},
};

const VersionLayout* LayoutOf(std::uint8_t version, Versions versions) {
  for (const VersionLayout& layout : kVersions) {
    if (layout.version != version) continue;
    if (versions == Versions::kDbaseThree && layout.dialect != Dialect::kDbaseThree) return nullptr;
    return &layout;
  }
  return nullptr;
}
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
  header.header_length = LittleEndian16(bytes, 8);
  header.record_length = LittleEndian16(bytes, 10);
  header.language_driver = bytes[29];
  return header;
}

DbfFieldDescriptor DecodeDescriptor(std::span<const std::uint8_t> bytes, Dialect dialect) {
  DbfFieldDescriptor descriptor;
  // Longer names of the wide descriptors are cut to the 11 bytes every screen has room for.
  std::copy_n(bytes.begin(), descriptor.name.size(), descriptor.name.begin());
  if (dialect == Dialect::kSortableBinary) {
    descriptor.type = bytes[32];
    descriptor.length = bytes[33];
    descriptor.decimal_count = bytes[34];
    return descriptor;
  }
  descriptor.type = bytes[11];
  descriptor.length = bytes[16];
  descriptor.decimal_count = bytes[17];
  if (dialect == Dialect::kVisualFoxPro) descriptor.flags = bytes[18];
  return descriptor;
}

// Writers of long character fields keep the high byte of the length in the decimal count, so
// that the two bytes are one 16-bit length. A character field has no decimals, but some
// writers leave a count there all the same: the 16-bit reading is taken only when the record
// length adds up by it, and then for every character field.
void ReadLongCharacterLengths(Table& table) {
  std::size_t wide_record = 1;  // the deletion flag
  bool any_wide = false;
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    const DbfFieldDescriptor& field = table.FieldDescriptors[f];
    if (field.type == 'C' && field.decimal_count != 0) {
      any_wide = true;
      wide_record += field.length + (std::size_t{field.decimal_count} << 8);
    } else {
      wide_record += field.length;
    }
  }
  if (!any_wide || wide_record != table.header.record_length) return;
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    DbfFieldDescriptor& field = table.FieldDescriptors[f];
    if (field.type != 'C' || field.decimal_count == 0) continue;
    field.length = static_cast<std::uint16_t>(field.length | field.decimal_count << 8);
    field.decimal_count = 0;
  }
}

// Leaves the table as if nothing had been read, so that a refused table shows nothing of the
// one before it.
void Forget(Table& table) {
  table.header = DbfHeader{};
  table.dialect = Dialect::kDbaseThree;
  table.memo = MemoLayout::kNone;
  table.FieldCount = 0;
  table.FieldDescriptors.clear();
  table.null_flags_offset = 0;
  table.null_flags_length = 0;
  table.memo_file.reset();
  table.memo_file_name.clear();
  table.memo_file_error.reset();
}

bool HasMemoFields(const Table& table) {
  return std::any_of(table.FieldDescriptors.begin(), table.FieldDescriptors.end(),
                     [](const DbfFieldDescriptor& field) { return field.type == 'M'; });
}

// A Visual FoxPro table keeps its null flags in a system field of type '0'. Each variable-length
// field (V, Q) has a bit there that says its length is in its last byte, and each nullable
// field a bit that says it holds no value, in the order of the fields, the length bit first;
// bits count from the low bit of the first byte. Bits the flags have no room for are none.
void FindNullFlags(Table& table) {
  std::size_t offset = 1;  // after the deletion flag
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    const DbfFieldDescriptor& field = table.FieldDescriptors[f];
    if (field.type == '0' && (field.flags & kSystemField) != 0) {
      table.null_flags_offset = offset;
      table.null_flags_length = field.length;
    }
    offset += field.length;
  }
  const std::size_t room = table.null_flags_length * 8;
  std::size_t bit = 0;
  const auto next_bit = [&bit, room]() {
    const std::size_t taken = bit++;
    return taken < room ? static_cast<std::int16_t>(taken) : std::int16_t{-1};
  };
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    DbfFieldDescriptor& field = table.FieldDescriptors[f];
    if ((field.flags & kSystemField) != 0) continue;
    if (field.type == 'V' || field.type == 'Q') field.varlength_bit = next_bit();
    if ((field.flags & kNullableField) != 0) field.null_bit = next_bit();
  }
}

}  // namespace

platform::Result<HeaderCheck> ReadHeader(Table& table, Versions versions) {
  Forget(table);
  if (!table.file) return HeaderCheck::kCutInsideHeader;

  std::array<std::uint8_t, kBlockSize> block{};
  const platform::Result<std::size_t> got = table.file->ReadAt(0, block);
  if (!got) return got.error();
  if (*got < kBlockSize) return HeaderCheck::kCutInsideHeader;
  const DbfHeader header = DecodeHeader(block);
  const VersionLayout* layout = LayoutOf(header.version, versions);
  if (layout == nullptr) return HeaderCheck::kVersionNotAccepted;
  const bool wide = layout->dialect == Dialect::kSortableBinary;
  const std::size_t header_size = wide ? kWideHeaderSize : kBlockSize;
  const std::size_t slot_size = wide ? kWideDescriptorSize : kBlockSize;

  // A header shorter than itself, or records of no bytes, cannot describe a table; reading on
  // would count fields from a negative number or step through the records without moving. A
  // negative count of records is as damaged: it would convert nothing of what the file holds.
  if (header.header_length < header_size) {
    return HeaderCheck::kHeaderBelowItself;
  }
  if (header.record_length == 0) return HeaderCheck::kNoRecordLength;
  if (header.record_count < 0) return HeaderCheck::kNegativeRecordCount;
  const std::size_t slots = (std::size_t{header.header_length} - header_size) / slot_size;

  // The rest of a wide header and all descriptors in one read, so that a file cut inside them
  // is refused here instead of being shown with fields made of whatever the buffer held.
  const std::size_t rest_of_header = header_size - kBlockSize;
  std::vector<std::uint8_t> area(rest_of_header + slots * slot_size);
  if (!area.empty()) {
    const platform::Result<std::size_t> area_got = table.file->ReadAt(kBlockSize, area);
    if (!area_got) return area_got.error();
    if (*area_got < area.size()) return HeaderCheck::kCutInsideHeader;
  }

  table.header = header;
  if (wide) {
    // The language driver name opens the rest of the wide header, padded with NULs (or blanks,
    // by some writers).
    const auto name = area.begin();
    const auto end = std::find(name, name + kDriverNameSize, std::uint8_t{0});
    table.header.language_driver_name.assign(name, end);
    std::string& driver_name = table.header.language_driver_name;
    while (!driver_name.empty() && driver_name.back() == ' ') driver_name.pop_back();
  }
  table.dialect = layout->dialect;
  table.memo = layout->memo;
  table.FieldDescriptors.assign(1, DbfFieldDescriptor{});
  // The descriptors end at the terminator: what the header length covers after it is padding
  // (or the backlink of a Visual FoxPro table), never a field.
  for (std::size_t i = 0; i < slots; ++i) {
    const std::span<const std::uint8_t> slot =
        std::span<const std::uint8_t>(area).subspan(rest_of_header + i * slot_size, slot_size);
    if (slot[0] == kTerminator) break;
    table.FieldDescriptors.push_back(DecodeDescriptor(slot, layout->dialect));
  }
  if (!wide) ReadLongCharacterLengths(table);
  if (table.dialect == Dialect::kVisualFoxPro) FindNullFlags(table);
  while (table.FieldDescriptors.size() > 1 &&
         (table.FieldDescriptors.back().flags & kSystemField) != 0) {
    table.FieldDescriptors.pop_back();
  }
  table.FieldCount = static_cast<std::int16_t>(table.FieldDescriptors.size() - 1);
  return HeaderCheck::kAccepted;
}

platform::Result<Table, NotOpened> OpenTable(platform::FileSystem& files, const std::string& file,
                                             const std::string& name, Versions versions) {
  platform::Result<std::unique_ptr<platform::InputFile>> input = files.OpenForReading(file);
  if (!input) return NotOpened{NotOpened::CannotOpen{input.error()}};
  Table table;
  table.file = std::move(input).value();
  table.name = name;
  const platform::Result<HeaderCheck> header = ReadHeader(table, versions);
  if (!header) return NotOpened{NotOpened::CannotRead{header.error()}};
  if (*header != HeaderCheck::kAccepted) return NotOpened{NotOpened::Refused{*header}};
  if (table.memo != MemoLayout::kNone && HasMemoFields(table)) {
    // Found by the same name rules as the table; a memo file that cannot be opened leaves the
    // memo values empty, and the rest of the table still converts.
    table.memo_file_name = MemoFileName(file, table.memo);
    platform::Result<std::unique_ptr<platform::InputFile>> memo =
        files.OpenForReading(table.memo_file_name);
    if (memo) {
      table.memo_file = std::make_shared<MemoFile>(std::move(memo).value(), table.memo);
      // Told as the folder spells it: notes.dbt, not the NOTES.DBT it was looked up as.
      table.memo_file_name = SpelledAsOnDisk(files, table.memo_file_name);
    } else {
      table.memo_file_error = memo.error();
    }
  }
  return table;
}

}  // namespace tabvert::dbf
