// tabvert show [OPTION]... TABLE.DBF...: the structure screen's words and numbers
// as plain text and the facts of the table the screen has no room for; the same as JSON; or a
// map file to fill in.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "cli/map_argument.h"
#include "dbf/structure.h"
#include "dbf/table_records.h"
#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::cli {
namespace {

// What the screen shows as nothing: blanks and NULs.
constexpr std::string_view kBlanks(" \0", 2);

// A row of the structure as the structure screen lays it out: each text from its column, the
// rest blank, then without its trailing blanks and in the characters the screen shows. The
// table's name goes in as given, in the user's own characters, rather than through the
// screen's character set and 80 columns.
std::string LineOf(const dbf::StructureRow& row, const std::string& name) {
  std::string bytes;
  for (const dbf::StructureText& text : row) {
    if (text.role == dbf::StructureText::Role::kTableName) {
      // Last in its row: after what the screen shows before it, as far as its column.
      std::string line = Cp437AsUtf8(format::TrimEnd(bytes, kBlanks));
      line.resize(std::max(line.size(), text.column - 1), ' ');
      return line + format::EscapeControls(name);
    }
    const std::size_t start = text.column - 1;
    if (bytes.size() < start + text.text.size()) bytes.resize(start + text.text.size(), ' ');
    bytes.replace(start, text.text.size(), text.text);
  }
  return Cp437AsUtf8(format::TrimEnd(bytes, kBlanks));
}

// The structure screen's words and figures, one line for each of its rows and one for each
// field.
std::vector<std::string> StructureLines(const dbf::Table& table, const std::string& name) {
  const dbf::Structure structure = dbf::StructureOf(table);
  std::vector<std::string> lines;
  for (const dbf::StructureRow& row : dbf::HeadingRows(structure)) {
    lines.push_back(LineOf(row, name));
  }
  for (const dbf::StructureField& field : structure.fields) {
    lines.push_back(LineOf(dbf::FieldRow(field), name));
  }
  return lines;
}

// Where the code page the text is read in came from.
enum class CodePageFrom { kCpgFile, kDriverName, kDriverByte, kEncodingOption, kGuess, kNone };

// What show tells of a table beyond its structure.
struct Facts {
  std::string code_page;  // as iconv names it; empty for none
  CodePageFrom from = CodePageFrom::kNone;
  dbf::RecordCounts counts;
};

Facts FactsOf(const NamedTable& named, const dbf::Encoding& encoding,
              const dbf::RecordCounts& counts) {
  Facts facts;
  facts.counts = counts;
  if (dbf::IsAutomatic(encoding) && named.guess && !named.guess->code_page.empty()) {
    facts.from = CodePageFrom::kGuess;
    facts.code_page = named.guess->code_page;
    return facts;
  }
  if (encoding.name && !dbf::IsAutomatic(encoding)) {
    facts.from = CodePageFrom::kEncodingOption;
    if (!format::EqualIgnoringAsciiCase(*encoding.name, "none")) facts.code_page = *encoding.name;
    return facts;
  }
  facts.code_page = named.declared.name;
  switch (named.declared.source) {
    case dbf::DeclaredCodePage::Source::kCpgFile:
      facts.from = CodePageFrom::kCpgFile;
      break;
    case dbf::DeclaredCodePage::Source::kDriverName:
      facts.from = CodePageFrom::kDriverName;
      break;
    case dbf::DeclaredCodePage::Source::kDriverByte:
      facts.from = CodePageFrom::kDriverByte;
      break;
    case dbf::DeclaredCodePage::Source::kNone:
      facts.from = CodePageFrom::kNone;
      break;
  }
  return facts;
}

// The key of the JSON object's code_page_source.
std::string_view FromKey(CodePageFrom from) {
  switch (from) {
    case CodePageFrom::kCpgFile:
      return "cpg";
    case CodePageFrom::kDriverName:
      return "language_driver_name";
    case CodePageFrom::kDriverByte:
      return "language_driver";
    case CodePageFrom::kEncodingOption:
      return "encoding";
    case CodePageFrom::kGuess:
      return "guess";
    case CodePageFrom::kNone:
      break;
  }
  return "none";
}

std::string Hex(std::uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

// The facts in lines laid out as the structure's first ones, one fact a line.
std::vector<std::string> FactLines(const NamedTable& named, const Facts& facts) {
  const dbf::Table& table = named.table;
  const auto line = [](std::string_view label, const std::string& value) {
    std::string text(label);
    text.resize(17, ' ');
    return text + ": " + format::EscapeControls(value);
  };
  std::string source = "none";
  switch (facts.from) {
    case CodePageFrom::kCpgFile:
      source = ".CPG file";
      break;
    case CodePageFrom::kDriverName:
      source = "language driver name " + table.header.language_driver_name;
      break;
    case CodePageFrom::kDriverByte:
      source = "language driver byte " + Hex(table.header.language_driver);
      break;
    case CodePageFrom::kEncodingOption:
      source = "--encoding";
      break;
    case CodePageFrom::kGuess:
      source = "the text (--encoding auto), " + std::string(CertaintyWord(named.guess->certainty));
      break;
    case CodePageFrom::kNone:
      break;
  }
  std::string code_page = facts.code_page.empty() ? "none" : facts.code_page;
  if (facts.from == CodePageFrom::kGuess) {
    code_page = GuessedPage(*named.guess);
  } else if (facts.from == CodePageFrom::kNone && named.guess) {
    code_page = "none declared; " + (named.guess->code_page.empty()
                                         ? std::string("not sure what the text is in")
                                         : "the text reads as " + GuessedPage(*named.guess));
    if (!named.guess->code_page.empty()) {
      source =
          "none; the guess from the text is " + std::string(CertaintyWord(named.guess->certainty));
    }
  }
  std::string memo = "none";
  if (!table.memo_file_name.empty()) {
    memo = table.memo_file_name;
    if (const std::optional<platform::Error>& error = table.memo_file_error) {
      memo += error->code == ENOENT ? " (missing)" : " (cannot be read: " + Reason(*error) + ")";
    }
  }
  std::vector<std::string> lines = {
      line("Kind of table", std::string(dbf::TableKind(table.header.version))),
      line("Code page", code_page),
      line("Code page from", source),
  };
  // Only a .CPG file that is there and was not taken has a line of its own.
  if (const auto& refused = named.declared.cpg_refused) {
    lines.push_back(
        line("Code page file", refused->file + " not taken: " + RefusalText(refused->why)));
  }
  lines.insert(lines.end(), {
                                line("Header length", std::to_string(table.header.header_length)),
                                line("Record length", std::to_string(table.header.record_length)),
                                line("Live records", std::to_string(facts.counts.live)),
                                line("Deleted records", std::to_string(facts.counts.deleted)),
                                line("Memo file", memo),
                            });
  return lines;
}

std::string JsonOrNull(const std::string& text) {
  return text.empty() ? "null" : JsonString(text);
}

std::string ReasonOrNull(const std::optional<platform::Error>& error) {
  return error ? JsonString(Reason(*error)) : "null";
}

// A .CPG file that was not taken, and why, or null.
std::string RefusedOrNull(const std::optional<dbf::DeclaredCodePage::Refused>& refused) {
  if (!refused) return "null";
  return "{\"file\":" + JsonString(refused->file) +
         ",\"reason\":" + JsonString(RefusalText(refused->why)) + "}";
}

// The guess as an object of its page, script and certainty; null where none was made.
std::string JsonGuess(const std::optional<dbf::CodePageGuess>& guess) {
  if (!guess) return "null";
  return "{\"code_page\":" + JsonOrNull(guess->code_page) +
         ",\"script\":" + JsonOrNull(std::string(guess->script)) +
         ",\"certainty\":" + JsonString(CertaintyWord(guess->certainty)) + "}";
}

// One table as one JSON object on one line.
std::string JsonLine(const NamedTable& named, const Facts& facts, const std::string& argument) {
  const dbf::Table& table = named.table;
  const dbf::DbfHeader& header = table.header;
  const dbf::Structure structure = dbf::StructureOf(table);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + header.year, header.month, header.day);
  std::string json =
      "{\"table\":" + JsonString(argument) +
      ",\"kind\":" + JsonString(dbf::TableKind(header.version)) +
      ",\"version\":" + std::to_string(header.version) + ",\"last_modified\":" + JsonString(date) +
      ",\"code_page\":" + JsonOrNull(facts.code_page) +
      ",\"code_page_source\":" + JsonString(FromKey(facts.from)) +
      ",\"cpg_refused\":" + RefusedOrNull(named.declared.cpg_refused) +
      ",\"code_page_guess\":" + JsonGuess(named.guess) +
      ",\"language_driver\":" + std::to_string(header.language_driver) +
      ",\"language_driver_name\":" + JsonOrNull(header.language_driver_name) +
      ",\"header_length\":" + std::to_string(header.header_length) +
      ",\"record_length\":" + std::to_string(header.record_length) +
      ",\"records\":" + std::to_string(header.record_count) +
      ",\"live_records\":" + std::to_string(facts.counts.live) +
      ",\"deleted_records\":" + std::to_string(facts.counts.deleted) +
      ",\"memo_file\":" + JsonOrNull(table.memo_file_name) +
      ",\"memo_file_missing\":" + (table.memo_file_error ? "true" : "false") +
      ",\"memo_file_error\":" + ReasonOrNull(table.memo_file_error) + ",\"fields\":[";
  for (std::size_t i = 0; i < structure.fields.size(); ++i) {
    const dbf::DbfFieldDescriptor& descriptor = table.FieldDescriptors[i + 1];
    const dbf::StructureField& field = structure.fields[i];
    if (i > 0) json += ',';
    json += "{\"name\":" + JsonString(Cp437AsUtf8(field.name)) + ",\"type\":" +
            JsonString(Cp437AsUtf8(std::string(1, static_cast<char>(descriptor.type)))) +
            ",\"type_name\":" + JsonString(field.type) +
            ",\"length\":" + std::to_string(descriptor.length) +
            ",\"decimals\":" + std::to_string(descriptor.decimal_count) + "}";
  }
  return json + "]}";
}

enum class Form { kText, kJson, kMapTemplate };

// Prints one table in the form asked for, the text after a blank line when another came before
// it, or says why it cannot be read.
platform::Result<void> Show(const std::string& argument, platform::FileSystem& files,
                            const dbf::Encoding& encoding, Form form, bool after_another,
                            std::FILE* out) {
  TABVERT_TRY(NamedTable named, OpenTable(files, argument, encoding));
  if (form != Form::kMapTemplate && (!encoding.name || dbf::IsAutomatic(encoding))) {
    TABVERT_TRY_VOID(GuessCodePageOf(named, argument));
  }
  if (form == Form::kMapTemplate) {
    const std::string text = MapTemplate(named.table, argument);
    std::fwrite(text.data(), 1, text.size(), out);
    return {};
  }
  // Everything is known before anything is printed, so that a table that cannot be read
  // leaves no half of its lines.
  const platform::Result<dbf::RecordCounts> counts = dbf::CountRecords(named.table);
  if (!counts) return Failed("cannot read " + Quoted(argument), counts.error());
  const Facts facts = FactsOf(named, encoding, *counts);
  if (form == Form::kJson) {
    std::fprintf(out, "%s\n", JsonLine(named, facts, argument).c_str());
    return {};
  }
  if (after_another) std::fputc('\n', out);
  for (const std::string& line : StructureLines(named.table, argument)) {
    std::fprintf(out, "%s\n", line.c_str());
  }
  for (const std::string& line : FactLines(named, facts)) std::fprintf(out, "%s\n", line.c_str());
  return {};
}

// What --help tells after the synopsis.
constexpr std::string_view kShowHelp =
    "Prints what the structure screen shows of each TABLE.DBF (its name, date,\n"
    "counts and one line per field), then its kind, code page, header and record\n"
    "lengths, live and deleted records and memo file. For a table that declares no\n"
    "code page, the code page its text most likely is in, and how sure that is.\n"
    "With several tables, a blank line comes between them.\n"
    "\n"
    "Options:\n"
    "      --json             each table as one JSON object, one table a line\n"
    "      --map-template     a map file for the one table named, each field with\n"
    "                         its type in a comment, at 0 or, for the usual names\n"
    "                         (FIRSTNAME, CITY, ZIP...), at their KRV field, to\n"
    "                         fill in for 'tabvert convert --map @FILE'\n";

constexpr std::string_view kShowExample =
    "\n"
    "Example, in the folder of the sample tables:\n"
    "  tabvert show --map-template CONTACTS.DBF\n";

}  // namespace

int RunShow(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {{"encoding", required_argument, nullptr, 'e'},
                                    {"json", no_argument, nullptr, 'j'},
                                    {"map-template", no_argument, nullptr, 't'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {nullptr, 0, nullptr, 0}};
  OptionParser parser(arguments, ":e:h", kOptions);
  dbf::Encoding encoding;
  bool json = false;
  bool map_template = false;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'e': {
        platform::Result<dbf::Encoding> chosen = EncodingOption(parser.Argument());
        if (!chosen) return UsageError(err, chosen.error().reason, "show");
        encoding = std::move(chosen).value();
        break;
      }
      case 'j':
        json = true;
        break;
      case 't':
        map_template = true;
        break;
      case 'h':
        return PrintHelp(out, err, kShowSynopsis,
                         std::string(kShowHelp) + std::string(kEncodingHelp) +
                             std::string(kHelpHelp) + std::string(kShowExample));
      default:
        return UsageError(err, parser.Problem(), "show");
    }
  }
  const std::vector<std::string> tables = parser.Operands();
  if (const auto problem = TablesProblem(tables)) return UsageError(err, *problem, "show");
  if (json && map_template) {
    return UsageError(err, "--json and --map-template do not go together", "show");
  }
  if (map_template && tables.size() > 1) {
    return UsageError(err, "--map-template takes one table only", "show");
  }
  const Form form = json ? Form::kJson : map_template ? Form::kMapTemplate : Form::kText;
  bool failed = false;
  bool shown = false;
  for (const std::string& table : tables) {
    if (const platform::Result<void> done = Show(table, files, encoding, form, shown, out); done) {
      shown = true;
    } else {
      // After what the tables before it gave, also where both streams share a pipe.
      std::fflush(out);
      Complain(err, done.error());
      failed = true;
    }
  }
  // A map file is written to be kept: it is read whole, not by a reader that may stop early.
  const Reader reader = map_template ? Reader::kWantsAll : Reader::kMayStopEarly;
  return Flushed(out, err, reader) && !failed ? 0 : 1;
}

}  // namespace tabvert::cli
