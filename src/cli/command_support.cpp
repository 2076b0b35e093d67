#include "cli/command_support.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <variant>

#include "cli/commands.h"
#include "format/cp437.h"
#include "format/number_mask.h"
#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::cli {

std::string TryHelpLine(std::string_view command) {
  std::string line = "Try 'tabvert ";
  if (!command.empty()) line.append(command).append(" ");
  return line + "--help'.\n";
}

// Only the message is escaped on its way out; the command's name is written as it stands, so pass
// a fixed name and not something typed.
int UsageError(std::FILE* err, std::string_view message, std::string_view command) {
  Complain(err, message);
  std::fputs(TryHelpLine(command).c_str(), err);
  return 2;
}

int PrintHelp(std::FILE* out, std::FILE* err, std::string_view synopsis, std::string_view text) {
  // The views need not end in a null character, hence the explicit lengths. The synopsis gets its
  // newline here, while the text must bring its own.
  std::fprintf(out, "Usage: %.*s\n%.*s", static_cast<int>(synopsis.size()), synopsis.data(),
               static_cast<int>(text.size()), text.data());
  return Flushed(out, err) ? 0 : 1;
}

std::optional<std::string> TablesProblem(const std::vector<std::string>& tables) {
  if (tables.empty()) return "no table named";
  for (const std::string& table : tables) {
    if (table == "-") return "tables are not read from standard input ('-')";
  }
  return std::nullopt;
}

std::string Quoted(std::string_view name) {
  return "'" + std::string(name) + "'";
}

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return format::GroupedCount(count) + " " + std::string(count == 1 ? one : many);
}

std::string MemoLoss(const dbf::Table& table, std::int64_t lost) {
  if (const std::optional<platform::Error>& error = table.memo_file_error) {
    if (error->code == ENOENT) {
      return "memo file " + Quoted(table.memo_file_name) + " not found (memo values left empty)";
    }
    return "cannot read memo file " + Quoted(table.memo_file_name) + ": " + Reason(*error) +
           " (memo values left empty)";
  }
  if (lost == 0) return {};
  return Counted(lost, "memo value lost", "memo values lost") + " (damaged memo file)";
}

std::string CodePageFileNote(const dbf::DeclaredCodePage& declared, const dbf::Encoding& encoding) {
  if ((encoding.name && !dbf::IsAutomatic(encoding)) || !declared.cpg_refused) return {};
  return "code page file " + Quoted(declared.cpg_refused->file) +
         " not taken: " + RefusalText(declared.cpg_refused->why);
}

std::string LeftOverNote(std::int64_t bytes_left_over) {
  if (bytes_left_over <= 0) return {};
  return Counted(bytes_left_over, "byte", "bytes") + " after the last whole record " +
         (bytes_left_over == 1 ? "was" : "were") + " left out";
}

// The returned function keeps a reference to write_error, so that variable must outlive it. A
// short write counts as a failure, and errno is saved at once, before another call can change it.
std::function<bool(std::string_view lines)> WriterTo(std::FILE* out, int& write_error) {
  return [out, &write_error](std::string_view lines) {
    if (std::fwrite(lines.data(), 1, lines.size(), out) == lines.size()) return true;
    write_error = errno;
    return false;
  };
}

platform::Error Problem(std::string message) {
  return platform::Error{0, std::move(message), {}};
}

platform::Result<dbf::Encoding> EncodingOption(const std::string& name) {
  platform::Result<dbf::Encoding, dbf::CodePageRefusal> encoding = dbf::EncodingNamed(name);
  if (!encoding) return Problem("--encoding: " + RefusalText(encoding.error()));
  return std::move(encoding).value();
}

platform::Result<std::optional<NamedTable>> OpenIfTable(platform::FileSystem& files,
                                                        const std::string& argument,
                                                        const dbf::Encoding& encoding) {
  NamedTable named{dbf::NamesForPath(files, argument), {}, {}, {}};
  platform::Result<dbf::Table, dbf::NotOpened> opened =
      dbf::OpenTable(files, named.selection.TableFile, argument, dbf::Versions::kAll);
  if (!opened) {
    const auto& why = opened.error().why;
    if (const auto* failed = std::get_if<dbf::NotOpened::CannotOpen>(&why)) {
      return Failed("cannot open " + Quoted(argument), failed->error);
    }
    if (const auto* failed = std::get_if<dbf::NotOpened::CannotRead>(&why)) {
      return Failed("cannot read " + Quoted(argument), failed->error);
    }
    return std::optional<NamedTable>();
  }
  named.table = std::move(opened).value();
  named.declared = dbf::DeclareCodePage(files, named.selection.TableFile, named.table.header);
  named.table.code_page = dbf::RecodingFrom(named.declared, encoding);
  if (dbf::IsAutomatic(encoding)) {
    TABVERT_TRY_VOID(GuessCodePageOf(named, argument));
    if (named.guess && !named.guess->code_page.empty()) {
      named.table.code_page = dbf::RecodingFrom({named.guess->code_page, {}, {}}, {});
    }
  }
  return std::optional<NamedTable>(std::move(named));
}

platform::Result<void> GuessCodePageOf(NamedTable& named, const std::string& argument) {
  if (named.declared.source != dbf::DeclaredCodePage::Source::kNone || named.guess) return {};
  const platform::Result<std::string> sample = dbf::SampleText(named.table);
  if (!sample) return Failed("cannot read " + Quoted(argument), sample.error());
  named.guess = dbf::GuessCodePage(*sample);
  return {};
}

std::string_view CertaintyWord(dbf::CodePageGuess::Certainty certainty) {
  switch (certainty) {
    case dbf::CodePageGuess::Certainty::kSure:
      return "sure";
    case dbf::CodePageGuess::Certainty::kLikely:
      return "likely";
    case dbf::CodePageGuess::Certainty::kNotSure:
      break;
  }
  return "not sure";
}

std::string GuessedPage(const dbf::CodePageGuess& guess) {
  std::string page = guess.code_page;
  if (!guess.script.empty()) page.append(" (").append(guess.script).append(")");
  return page;
}

std::optional<std::string> GuessNote(const NamedTable& named, std::string_view argument) {
  if (!named.guess) return std::nullopt;
  const std::string table(argument);
  if (named.guess->code_page.empty()) {
    return table +
           ": no code page declared, and not sure what the text is in; read as code "
           "page 437";
  }
  return table + ": no code page declared; the text read as " + GuessedPage(*named.guess) + " (" +
         std::string(CertaintyWord(named.guess->certainty)) + ")";
}

std::string NotATable(std::string_view argument) {
  // The words of the screens' own refusal, which the commands take for theirs.
  return Quoted(argument) + " isn't a data base file that Tabvert recognizes";
}

platform::Result<NamedTable> OpenTable(platform::FileSystem& files, const std::string& argument,
                                       const dbf::Encoding& encoding) {
  TABVERT_TRY(std::optional<NamedTable> named, OpenIfTable(files, argument, encoding));
  // The file could be read but was refused, so there is no system error to pass on and the message
  // is made here.
  if (!named) return Problem(NotATable(argument));
  return std::move(*named);
}

void Complain(std::FILE* err, std::string_view message) {
  // Names and lines in messages come from outside: never raw to the terminal.
  std::fprintf(err, "tabvert: %s\n", format::EscapeControls(message).c_str());
}

void Complain(std::FILE* err, const platform::Error& failure) {
  Complain(err, failure.reason);
}

std::string Reason(const platform::Error& error) {
  switch (error.kind) {
    case platform::Error::Kind::kSystem:
      break;
    case platform::Error::Kind::kFileShortened:
      // The screens' words, which the commands take for theirs.
      return "the file became shorter while it was read";
  }
  return error.reason;
}

std::string RefusalText(const dbf::CodePageRefusal& refusal) {
  if (const auto* no_name = std::get_if<dbf::NotAName>(&refusal)) {
    return Quoted(no_name->text) + " is not a code page name";
  }
  return Reason(std::get<platform::Error>(refusal));
}

std::string Failure(std::string_view what, const platform::Error& error) {
  return std::string(what) + ": " + Reason(error);
}

// With "cannot open 'A.DBF'" and the reason "No such file or directory", the new reason is "cannot
// open 'A.DBF': No such file or directory".
platform::Error Failed(std::string_view what, const platform::Error& error) {
  return platform::Error{error.code, Failure(what, error), error.name};
}

void Complain(std::FILE* err, std::string_view what, const platform::Error& error) {
  Complain(err, Failure(what, error));
}

bool Flushed(std::FILE* out, std::FILE* err, Reader reader) {
  // errno is that of the failed flush, or of the failed write that set the stream's error.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return true;
  // The result is false even when WriteFailed stays silent, so a command whose reader stopped
  // early still ends with a failing status.
  WriteFailed(err, errno, reader);
  return false;
}

void WriteFailed(std::FILE* err, int error, Reader reader) {
  // A reader of the data that stopped early (dump | head) needs no message.
  if (error == EPIPE && reader == Reader::kMayStopEarly) return;
  // An error of 0 means no cause is known; strerror(0) would speak of success.
  const std::string reason = error != 0 ? std::strerror(error) : "write error";
  Complain(err, "cannot write to standard output: " + reason);
}

std::string_view Cp437AsUtf8(std::string_view bytes, std::string& buffer) {
  if (std::all_of(bytes.begin(), bytes.end(), IsSameInUtf8)) return bytes;
  // Each byte's UTF-8 worked out once: at most three bytes, the fourth its length.
  static const auto kUtf8 = [] {
    std::array<std::array<char, 4>, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
      std::string one;
      format::AppendUtf8(one, format::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
      std::copy(one.begin(), one.end(), table[byte].begin());
      table[byte][3] = static_cast<char>(one.size());
    }
    return table;
  }();
  buffer.resize(3 * bytes.size());
  char* out = buffer.data();
  for (const char byte : bytes) {
    const std::array<char, 4>& utf8 = kUtf8[static_cast<std::uint8_t>(byte)];
    std::memcpy(out, utf8.data(), 3);
    out += utf8[3];
  }
  buffer.resize(static_cast<std::size_t>(out - buffer.data()));
  return buffer;
}

std::string Cp437AsUtf8(std::string_view bytes) {
  std::string buffer;
  const std::string_view text = Cp437AsUtf8(bytes, buffer);
  return text.data() == buffer.data() ? buffer : std::string(text);
}

std::string JsonString(std::string_view text) {
  std::string json(kMostJsonBytes * text.size() + 2, '\0');
  json.resize(static_cast<std::size_t>(WriteJsonString(text, json.data()) - json.data()));
  return json;
}

char* WriteJsonString(std::string_view text, char* out) {
  *out++ = '"';
  while (!text.empty()) {
    const format::Utf8Character next = format::DecodeUtf8(text);
    const std::size_t length =
        std::min<std::size_t>(next.length > 0 ? next.length : 1, text.size());
    if (next.status != format::Utf8Character::Status::kComplete) {
      out = std::copy_n("\xEF\xBF\xBD", 3, out);  // U+FFFD
    } else if (next.character == '"' || next.character == '\\') {
      *out++ = '\\';
      *out++ = static_cast<char>(next.character);
    } else if (next.character < 0x20 || (next.character >= 0x7F && next.character < 0xA0)) {
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      out = std::copy_n("\\u00", 4, out);
      *out++ = kDigits[next.character >> 4];
      *out++ = kDigits[next.character & 0xF];
    } else {
      out = std::copy_n(text.data(), length, out);
    }
    text.remove_prefix(length);
  }
  *out++ = '"';
  return out;
}

}  // namespace tabvert::cli
