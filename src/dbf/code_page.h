// The code page a table declares its text in, and the one its text is recoded from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dbf/dbf_table.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace tabvert::dbf {

// A text that is no code page name at all, as written.
struct NotAName {
  std::string text;
};

// Why a text names no code page: it is no name, or the system knows no code page of the name
// (the recoder's error), or, for a .CPG file, the file could not be read.
using CodePageRefusal = std::variant<NotAName, platform::Error>;

struct DeclaredCodePage {
  enum class Source {
    kNone,        // the table declares nothing
    kCpgFile,     // the .CPG file beside the table
    kDriverByte,  // the language driver byte of the header
    kDriverName,  // the language driver name of a dBASE 7 header
  };
  std::string name;  // as iconv names it ("CP1252", "UTF-8"); empty for none
  Source source = Source::kNone;
  // The .CPG file beside the table when it is there but was not taken (it cannot be read, is
  // no regular file, or names no code page): its name, and why not.
  struct Refused {
    std::string file;
    CodePageRefusal why;
  };
  std::optional<Refused> cpg_refused;
};

// The code page of a language driver byte; none for 0 and for the ids that name none.
std::optional<std::string> CodePageOfDriver(std::uint8_t driver);

// The code pages the language drivers name, each once, in the order of the drivers' table.
std::vector<std::string> DriverCodePages();

// The code page of a dBASE 7 language driver name ("DB866RU0", "DBWINUS0"), letter case
// ignored; none for a name that names no driver the code-page table knows.
std::optional<std::string> CodePageOfDriverName(std::string_view name);

// The code page a .CPG file's text names ("UTF-8", "1252", "ISO-8859-1", "CP1250", "GBK"),
// blanks and line ends around it ignored; none for a text that names nothing. A text that is
// no name (see CodePageNamed) is given as written.
std::optional<std::string> CodePageOfCpgText(std::string_view text);

// Whether text in this code page is kept as its bytes: a DOS code page (437, 850, 852,
// 866...), whose bytes the KRV system of that machine read as they are.
bool IsDosCodePage(std::string_view name);

// Whether this is code page 437 by any of its names: the screen's own, whose characters the
// program knows without iconv.
bool IsCodePage437(std::string_view name);

// The .CPG file beside the table: its name without the extension, then ".CPG".
std::string CodePageFileName(std::string_view table_file);

// The code page a name names: the text without the blanks around it, when that is a name
// (ASCII letters, digits and "-_.:" only, so no blank, "/" or byte that iconv would pass over)
// of a DOS code page or of one iconv knows; else why not. --encoding and .CPG files alike.
platform::Result<std::string, CodePageRefusal> CodePageNamed(std::string_view text);

// What the table declares: a .CPG file beside it whose text names a code page as CodePageNamed
// takes it, else its language driver name, else its language driver byte, else none.
DeclaredCodePage DeclareCodePage(platform::FileSystem& files, std::string_view table_file,
                                 const DbfHeader& header);

// How the text of a run's tables is read: as each table declares, or as --encoding says.
struct Encoding {
  // none: as declared; "none": the bytes as they are; "auto": as declared, else as the text
  // itself most likely is (the caller makes the guess)
  std::optional<std::string> name;
};

// Whether the encoding is "auto" (any case).
bool IsAutomatic(const Encoding& encoding);

// The code page the table's text is recoded from, as iconv names it; empty keeps the bytes.
std::string RecodingFrom(const DeclaredCodePage& declared, const Encoding& encoding);

// What --encoding takes: "none" (any case, the bytes as they are), "auto" (any case: as the
// table declares, else as its text most likely is) or a code page as
// CodePageNamed takes it; else why not. Every face's --encoding goes through it.
platform::Result<Encoding, CodePageRefusal> EncodingNamed(std::string_view text);

}  // namespace tabvert::dbf
