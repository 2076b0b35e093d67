// What the commands share: their synopses, their messages, and text
// from the screen's character set made fit for standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "dbf/code_page.h"
#include "dbf/code_page_guess.h"
#include "dbf/dbf_table.h"
#include "dbf/table_names.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace tabvert::cli {

inline constexpr std::string_view kConvertSynopsis =
    "tabvert convert [OPTION]... --map MAP TABLE.DBF...";
inline constexpr std::string_view kShowSynopsis = "tabvert show [OPTION]... TABLE.DBF...";
inline constexpr std::string_view kDumpSynopsis = "tabvert dump [OPTION]... FILE.KRV|TABLE.DBF";

// "tabvert: " and the message on err, then the line that points at the command's --help (the
// program's own for an empty command), as a mistake in the arguments is told; returns 2.
int UsageError(std::FILE* err, std::string_view message, std::string_view command);

// "Usage: " and the synopsis, then the rest of the command's help, on out, for --help; returns
// the exit status.
int PrintHelp(std::FILE* out, std::FILE* err, std::string_view synopsis, std::string_view text);

// The --encoding option as a command's --help tells it.
inline constexpr std::string_view kEncodingHelp =
    "      --encoding NAME    read the text in code page NAME (as iconv names it,\n"
    "                         such as CP1252 or UTF-8), not in the one the table\n"
    "                         declares; none keeps the bytes as they are; auto\n"
    "                         reads a table that declares none in the code page\n"
    "                         its text most likely is in, and says which; NAME\n"
    "                         is letters, digits and -_.: only\n";

// The --help option, last in every command's list.
inline constexpr std::string_view kHelpHelp = "  -h, --help             show this text and exit\n";

// The operands as table names: a usage error for none, or for "-" (tables are files).
std::optional<std::string> TablesProblem(const std::vector<std::string>& tables);

// The helpers of the commands fail with a platform::Error whose reason is the whole message, the
// line after "tabvert: "; the command reports it at its top. A mistake in the arguments is
// reported there too, with the pointer at the command's help after it (UsageError), so the two
// never mix.

// A name (of a file, a field, an option) or a typed value as a message quotes it inside its
// sentence: 'CONTACTS.DBF'. A name that starts a message, before its colon, stands bare.
std::string Quoted(std::string_view name);

// "1 value" or "3 values": a count and the word for what it counts.
std::string Counted(std::int64_t count, std::string_view one, std::string_view many);

// What a table's memo values lost, as part of a command's note: its memo file missing or
// unreadable (and why), or the values a damaged one could not give; empty when none were lost.
std::string MemoLoss(const dbf::Table& table, std::int64_t lost);

// The .CPG file beside a table that was there but not taken, and why, as a command's note:
// only when the text is read as the table declares it (no --encoding); else empty.
std::string CodePageFileNote(const dbf::DeclaredCodePage& declared, const dbf::Encoding& encoding);

// "17 bytes after the last whole record were left out", as part of a command's note, for the
// bytes of a record its header announces that a table's file ends inside; empty for none.
std::string LeftOverNote(std::int64_t bytes_left_over);

// A listing's writer onto out: false, with the error noted in write_error, once a write fails.
std::function<bool(std::string_view lines)> WriterTo(std::FILE* out, int& write_error);

// A failure that the command itself finds, in words.
platform::Error Problem(std::string message);

// Why something failed, in the commands' words: the system's reason, or theirs for a failure
// that has no reason of the system's.
std::string Reason(const platform::Error& error);

// Why a text names no code page, in the commands' words: "'UTF 8' is not a code page name", or
// the system's reason.
std::string RefusalText(const dbf::CodePageRefusal& refusal);

// What the command was doing and the reason, in one line: the commands' only way of putting a
// failure of the system's into words.
std::string Failure(std::string_view what, const platform::Error& error);

// The same line as a failure to report, keeping the system's code and the file's name.
platform::Error Failed(std::string_view what, const platform::Error& error);

// A table that a name chose, opened and its header read.
struct NamedTable {
  dbf::TableNames selection;
  dbf::Table table;
  dbf::DeclaredCodePage declared;  // what the table declares, whatever --encoding says
  // What its text most likely is in, where it declares nothing and GuessCodePageOf looked;
  // with --encoding auto the text is read in the page it names.
  std::optional<dbf::CodePageGuess> guess;
};

// Looks at the text of a table that declares no code page for the one it most likely is in.
platform::Result<void> GuessCodePageOf(NamedTable& named, const std::string& argument);

// What --encoding auto tells on standard error of the page it read a table's text in: the
// guess, or that it was not sure; none where nothing was guessed.
std::optional<std::string> GuessNote(const NamedTable& named, std::string_view argument);

// "CP866 (Cyrillic)": a guessed page and its script.
std::string GuessedPage(const dbf::CodePageGuess& guess);

// "sure", "likely" or "not sure".
std::string_view CertaintyWord(dbf::CodePageGuess::Certainty certainty);

// Names the table as choosing it from its directory would, opens it, reads its header and
// settles the code page its text is read in; the failure says why when it is not a table that
// can be used.
platform::Result<NamedTable> OpenTable(platform::FileSystem& files, const std::string& argument,
                                       const dbf::Encoding& encoding = {});

// As OpenTable, but a file that is no table the commands read is not a failure: none then.
platform::Result<std::optional<NamedTable>> OpenIfTable(platform::FileSystem& files,
                                                        const std::string& argument,
                                                        const dbf::Encoding& encoding = {});

// The message for a file that is no table the commands read.
std::string NotATable(std::string_view argument);

// The --encoding option's value, or the usage problem of a name it does not take: the one
// check of --encoding, for the commands and the full-screen program alike.
platform::Result<dbf::Encoding> EncodingOption(const std::string& name);

// "tabvert: " and the message on err.
void Complain(std::FILE* err, std::string_view message);

// "tabvert: " and the failure's message on err.
void Complain(std::FILE* err, const platform::Error& failure);

// "tabvert: " and the failure on err.
void Complain(std::FILE* err, std::string_view what, const platform::Error& error);

// Who reads standard output: a reader of data (a pager, head) may stop early, and then a
// closed pipe fails the command without a message; any other reader should have seen it all.
enum class Reader { kWantsAll, kMayStopEarly };

// Standard output took everything (a full disk or a closed pipe is a failure), or a message
// says why not.
bool Flushed(std::FILE* out, std::FILE* err, Reader reader = Reader::kWantsAll);

// Says why standard output took no more (error is the errno of the failed write), unless its
// reader may stop early and did.
void WriteFailed(std::FILE* err, int error, Reader reader);

// Whether a code page 437 byte is the same character in UTF-8: printable ASCII, most text.
constexpr bool IsSameInUtf8(char byte) {
  return static_cast<std::uint8_t>(byte) - 0x20U < 0x7FU - 0x20U;
}

// Code page 437 bytes as the characters the screen shows for them, in UTF-8.
std::string Cp437AsUtf8(std::string_view bytes);
// The same as a view: of the bytes themselves where they are all printable ASCII, which is the
// same in both, else of their UTF-8 in buffer.
std::string_view Cp437AsUtf8(std::string_view bytes, std::string& buffer);

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped, and each
// byte that starts no well-formed character replaced by U+FFFD, so that any text gives valid
// JSON.
std::string JsonString(std::string_view text);
// The same written at out, where there is room for kMostJsonBytes for each byte of the text and
// two more; returns the end of what it wrote.
char* WriteJsonString(std::string_view text, char* out);
inline constexpr std::size_t kMostJsonBytes = 6;  // a control character as \u00XX

}  // namespace tabvert::cli
