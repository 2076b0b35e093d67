// A dBASE III table: its 32-byte header, its field descriptors and the open file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::dbf {

struct DbfHeader {
  std::uint8_t version = 0;
  std::uint8_t year = 0;  // counted from 1900
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int32_t record_count = 0;
  std::int16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint8_t language_driver = 0;  // the code page the table declares, by number
};

struct DbfFieldDescriptor {
  std::array<std::uint8_t, 11> name{};  // padded with NULs
  std::uint8_t type = 0;
  std::uint8_t length = 0;
  std::uint8_t decimal_count = 0;
};

// The table of the current cycle.
struct Table {
  std::unique_ptr<platform::InputFile> file;
  std::string name;  // as the user named the file, for messages; ReadHeader keeps it
  DbfHeader header;
  std::int16_t FieldCount = 0;
  // Indexed from 1 to FieldCount; element 0 is unused.
  std::vector<DbfFieldDescriptor> FieldDescriptors;
  // The code page the text is recoded from, as iconv names it; empty keeps the bytes.
  std::string code_page;
};

enum class HeaderCheck {
  kAccepted,
  kRefused,  // not a dBASE III table, or one too damaged to read
};

// Reads the header and every descriptor it announces from the freshly opened table into the
// table, which keeps nothing of an earlier table whatever the outcome. Refused: a first byte
// other than 3, a file cut inside the header or the descriptors, a header length below 32, a
// record length of 0, a negative record count. The error is the file's, when it could not be
// read.
platform::Result<HeaderCheck> ReadHeader(Table& table);

// What opening a table came to: the table with its header read, or why it cannot be used.
struct OpenedTable {
  enum class Outcome {
    kAccepted,
    kCannotOpen,  // error says why
    kCannotRead,  // error says why
    kRefused,     // as ReadHeader refuses
  };
  Outcome outcome = Outcome::kAccepted;
  Table table;
  platform::Error error;
};

// Opens the file and reads its header; the table keeps name for the messages about it.
OpenedTable OpenTable(platform::FileSystem& files, const std::string& file,
                      const std::string& name);

}  // namespace tabvert::dbf
