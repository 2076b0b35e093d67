// A dBASE table: its header, its field descriptors and the open file. Version 3 is the table
// the program was made for; the other versions are read when the caller accepts them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::dbf {

class MemoFile;

struct DbfHeader {
  std::uint8_t version = 0;
  std::uint8_t year = 0;  // counted from 1900
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint8_t language_driver = 0;  // the code page the table declares, by number
  // The code page the table declares by name, where its header has room for one (the wide
  // header of the sortable-binary layout: "DB866RU0"); empty where it has none.
  std::string language_driver_name;
};

struct DbfFieldDescriptor {
  std::array<std::uint8_t, 11> name{};  // padded with NULs
  std::uint8_t type = 0;
  // One byte in the descriptor; a character field's may take the decimal count's byte as its
  // high byte (ReadHeader says when).
  std::uint16_t length = 0;
  std::uint8_t decimal_count = 0;
  std::uint8_t flags = 0;  // the descriptor's flag byte where the layout has one, else 0
  // The field's bits among the null flags of a Visual FoxPro record, counted from the low bit
  // of their first byte; -1 where it has none.
  std::int16_t null_bit = -1;       // set: the field holds no value
  std::int16_t varlength_bit = -1;  // set: the last byte of the field is its value's length
};

// Flags of a descriptor's flag byte.
inline constexpr std::uint8_t kSystemField = 0x01;    // kept by the writer for itself
inline constexpr std::uint8_t kNullableField = 0x02;  // may hold no value, as its null bit says
inline constexpr std::uint8_t kBinaryField = 0x04;    // a memo of bytes, not of text

// How a version lays out its values: the version-3 table as it always was read, and the others
// by what their writers store in each type.
enum class Dialect {
  kDbaseThree,      // 0x03: types beyond C, N, F, D, L and M go on as their bytes
  kDbase,           // 0x83, 0x8B: decimal text, memo text in a .DBT
  kFoxPro,          // 0xF5: as kDbase, memo text in a .FPT
  kVisualFoxPro,    // 0x30, 0x31, 0x32: binary numbers little-endian, memo blocks as binary numbers
  kSortableBinary,  // 0x04, 0x8C: 48-byte descriptors, binary numbers stored big-endian with
                    // the sign bit flipped so that they sort as bytes
};

// Where a table's memo text lives, if it has any.
enum class MemoLayout {
  kNone,
  kDbaseThree,  // .DBT of 512-byte blocks, text ended by 0x1A 0x1A
  kDbaseFour,   // .DBT with its block size in the header and a length before each text
  kFoxPro,      // .FPT with a big-endian block size and a type and length before each entry
};

// The table of the current cycle.
struct Table {
  std::unique_ptr<platform::InputFile> file;
  std::string name;  // as the user named the file, for messages; ReadHeader keeps it
  DbfHeader header;
  Dialect dialect = Dialect::kDbaseThree;
  MemoLayout memo = MemoLayout::kNone;
  std::int16_t FieldCount = 0;
  // Indexed from 1 to FieldCount; element 0 is unused.
  std::vector<DbfFieldDescriptor> FieldDescriptors;
  // Where the null flags of a Visual FoxPro record lie, from the record's first byte; a length
  // of 0 where the table has none.
  std::size_t null_flags_offset = 0;
  std::size_t null_flags_length = 0;
  // The code page the text is recoded from, as iconv names it; empty keeps the bytes.
  std::string code_page;
  // The memo file of a table with memo fields, as OpenTable found it beside the table; none
  // when the table has no memo fields, or when it cannot be opened (memo_file_error says why:
  // not there, not a regular file, no permission...).
  std::shared_ptr<MemoFile> memo_file;
  std::string memo_file_name;
  std::optional<platform::Error> memo_file_error;
};

// What reading a header found: a table to use, or why it is none.
enum class HeaderCheck {
  kAccepted,
  kVersionNotAccepted,   // a version the caller does not accept, or one of no table at all
  kCutInsideHeader,      // the file ends inside the header or its descriptors (or there is none)
  kHeaderBelowItself,    // a header length shorter than the header itself
  kNoRecordLength,       // records of 0 bytes
  kNegativeRecordCount,  // a record count above 2^31 - 1, which announces nothing
};

enum class Versions {
  kDbaseThree,  // version 3 only
  kAll,         // every version a Dialect names
};

// Reads the header and every descriptor it announces, up to the 0x0D terminator, from the
// freshly opened table into the table, which keeps nothing of an earlier table whatever the
// outcome. Refused, and why: a version not accepted, a file cut inside the header or the
// descriptors, a header length below the header itself, a record length of 0, a negative
// record count. System
// fields at the end of the record (the null flags of a Visual FoxPro table) are not kept as
// fields: they hold nothing to convert; where the null flags lie, and each field's bits among
// them, are. Character fields longer than 255 bytes keep their length's high byte in the
// decimal count: that reading is taken when the record length adds up only by it. The error
// is the file's, when it could not be read.
platform::Result<HeaderCheck> ReadHeader(Table& table, Versions versions = Versions::kDbaseThree);

// Why a table was not opened: the system failed to open its file or to read its header (the
// error says why), or its header is refused, for the reason ReadHeader gives.
struct NotOpened {
  struct CannotOpen {
    platform::Error error;
  };
  struct CannotRead {
    platform::Error error;
  };
  struct Refused {
    HeaderCheck why = HeaderCheck::kVersionNotAccepted;
  };
  std::variant<CannotOpen, CannotRead, Refused> why;
};

// Opens the file and reads its header; the table keeps name for the messages about it.
platform::Result<Table, NotOpened> OpenTable(platform::FileSystem& files, const std::string& file,
                                             const std::string& name,
                                             Versions versions = Versions::kDbaseThree);

}  // namespace tabvert::dbf
