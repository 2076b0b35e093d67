// The code page a table declares its text in, and the one its text is recoded from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tabvert::dbf {

struct DeclaredCodePage {
  enum class Source {
    kNone,        // the table declares nothing
    kCpgFile,     // the .CPG file beside the table
    kDriverByte,  // the language driver byte of the header
  };
  std::string name;  // as iconv names it ("CP1252", "UTF-8"); empty for none
  Source source = Source::kNone;
};

// The code page of a language driver byte; none for 0 and for the ids that name none.
std::optional<std::string> CodePageOfDriver(std::uint8_t driver);

// The code page a .CPG file's text names ("UTF-8", "1252", "ISO-8859-1", "CP1250", "GBK"),
// blanks and line ends around it ignored; none for a text that names nothing.
std::optional<std::string> CodePageOfCpgText(std::string_view text);

// Whether text in this code page is kept as its bytes: a DOS code page (437, 850, 852,
// 866...), whose bytes the KRV system of that machine read as they are.
bool IsDosCodePage(std::string_view name);

// The .CPG file beside the table: its name without the extension, then ".CPG".
std::string CodePageFileName(std::string_view table_file);

// What the table declares: a .CPG file beside it whose text names a code page iconv knows,
// else its language driver byte, else none.
DeclaredCodePage DeclareCodePage(platform::FileSystem& files, std::string_view table_file,
                                 std::uint8_t driver);

// How the text of a run's tables is read: as each table declares, or as --encoding says.
struct Encoding {
  std::optional<std::string> name;  // none: as declared; "none": the bytes as they are
};

// The code page the table's text is recoded from, as iconv names it; empty keeps the bytes.
std::string RecodingFrom(const DeclaredCodePage& declared, const Encoding& encoding);

// Whether the name is one --encoding takes: "none" (any case) or a code page iconv knows.
bool IsKnownEncoding(const std::string& name);

}  // namespace tabvert::dbf
