// tabvert convert [--force] [--output FILE.KRV] --map MAP TABLE.DBF...
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/headless_terminal.h"
#include "cli/map_argument.h"
#include "console/console.h"
#include "contact/conversion_report.h"
#include "format/text.h"
#include "platform/dos_names.h"
#include "select/select_table.h"

namespace tabvert::cli {
namespace {

// One named table on its way: what it is called, and the table once its header is read.
struct Job {
  std::string argument;
  select::Selection selection;
  dbf::Table table;
  contact::FieldMap map;
  bool accepted = false;
};

platform::Result<std::string> ReadWhole(platform::InputFile& file) {
  std::string contents(file.Size(), '\0');
  const platform::Result<std::size_t> got =
      file.ReadAt(0, {reinterpret_cast<std::uint8_t*>(contents.data()), contents.size()});
  if (!got) return got.error();
  contents.resize(*got);
  return contents;
}

// The map as asked for: the argument itself, or the lines of the file after an "@".
ParsedMap ReadMapArgument(std::string_view argument, platform::FileSystem& files) {
  if (!argument.starts_with('@')) return ParseMapText(argument);
  const std::string name(argument.substr(1));
  const std::string what = "cannot read the map file " + name;
  const platform::Result<std::unique_ptr<platform::InputFile>> file = files.OpenForReading(name);
  if (!file) return MapError{Failure(what, file.error())};
  const platform::Result<std::string> contents = ReadWhole(**file);
  if (!contents) return MapError{Failure(what, contents.error())};
  return ParseMapLines(*contents, name);
}

// Clears the way for the contact file as the screens do after Y: the contact file and its
// companions go, but only when the user said --force; false, after saying why, otherwise.
bool ClearOutput(platform::FileSystem& files, const std::string& output, bool force,
                 std::FILE* err) {
  std::vector<std::string> names = {output};
  for (std::string& companion : select::CompanionNames(select::BaseName(output))) {
    names.push_back(std::move(companion));
  }
  for (const std::string& name : names) {
    if (!files.Exists(name)) continue;
    if (!force) {
      Complain(err, name + " exists; --force replaces it");
      return false;
    }
    if (const platform::Result<void> deleted = files.Delete(name); !deleted) {
      Complain(err, "cannot delete " + name, deleted.error());
      return false;
    }
  }
  return true;
}

// Converts one accepted table; false, after saying why, when it was not converted.
bool Convert(Job& job, platform::FileSystem& files, const std::string& output, bool force,
             std::FILE* out, std::FILE* err) {
  if (!ClearOutput(files, output, force, err)) return false;
  const contact::Conversion conversion = ConvertWithoutScreen(job.table, job.map, files, output);
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted: {
      std::string line = job.argument + " -> " + output + ": " +
                         std::to_string(conversion.RecordsTransferred) + " records transferred";
      const std::string note = contact::ShortTableNote(conversion);
      if (!note.empty()) line += ". " + note;
      std::fprintf(out, "%s\n", line.c_str());
      return true;
    }
    case contact::Conversion::Outcome::kFailed:
      Complain(err, conversion.failure);
      return false;
    case contact::Conversion::Outcome::kTooLarge:
      Complain(err, contact::TooLargeText(job.argument) + "; " +
                        std::string(contact::kTooLargeConsequence));
      return false;
  }
  return false;
}

}  // namespace

contact::Conversion ConvertWithoutScreen(dbf::Table& table, const contact::FieldMap& map,
                                         platform::FileSystem& files,
                                         const std::string& OutputName) {
  HeadlessTerminal terminal;
  console::Console console(terminal);
  return contact::ConvertRecords(console, table, map, files, OutputName);
}

int RunConvert(const std::vector<std::string>& arguments, platform::FileSystem& files,
               std::FILE* out, std::FILE* err) {
  static const option kOptions[] = {
      {"force", no_argument, nullptr, 'f'},
      {"output", required_argument, nullptr, 'o'},
      {"map", required_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  OptionParser parser(arguments, ":fo:m:h", kOptions);
  bool force = false;
  std::optional<std::string> output;
  std::optional<std::string> map_argument;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'f':
        force = true;
        break;
      case 'o':
        output = parser.Argument();
        break;
      case 'm':
        map_argument = parser.Argument();
        break;
      case 'h':
        return PrintUsage(out, err, kConvertSynopsis);
      default:
        return UsageError(err, parser.Problem(), kConvertSynopsis);
    }
  }
  const std::vector<std::string> tables = parser.Operands();
  if (const auto problem = TablesProblem(tables))
    return UsageError(err, *problem, kConvertSynopsis);
  if (!map_argument) return UsageError(err, "--map is required", kConvertSynopsis);
  if (output && tables.size() > 1) {
    return UsageError(err, "--output takes one table only", kConvertSynopsis);
  }
  if (output && output->empty()) return UsageError(err, "--output names no file", kConvertSynopsis);
  // The contact file replaces its name when the run ends: over a table, that table is lost.
  if (output && platform::HasDbfExtension(format::TrimBlanks(*output))) {
    return UsageError(err, "--output " + *output + " names a table, not a contact file",
                      kConvertSynopsis);
  }
  const ParsedMap parsed = ReadMapArgument(*map_argument, files);
  if (const auto* error = std::get_if<MapError>(&parsed)) {
    return UsageError(err, "--map: " + error->message, kConvertSynopsis);
  }
  const MapRequest& request = std::get<MapRequest>(parsed);

  // Every table is read and its map fitted before anything is written, so that a map that
  // does not fit one of them leaves all of them as they were.
  std::vector<Job> jobs(tables.size());
  bool failed = false;
  bool misfit = false;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    Job& job = jobs[i];
    job.argument = tables[i];
    job.accepted = OpenTable(files, job.argument, job.selection, job.table, err);
    failed = failed || !job.accepted;
    if (!job.accepted) continue;
    auto fitted = FitMap(request, job.table);
    if (const auto* error = std::get_if<MapError>(&fitted)) {
      Complain(err, "--map: " + job.argument + ": " + error->message);
      misfit = true;
      continue;
    }
    job.map = std::move(std::get<contact::FieldMap>(fitted));
  }
  if (misfit) {
    std::fprintf(err, "usage: %.*s\n", static_cast<int>(kConvertSynopsis.size()),
                 kConvertSynopsis.data());
    return 2;
  }

  for (Job& job : jobs) {
    if (!job.accepted) continue;
    const std::string& target = output ? *output : job.selection.OutputName;
    failed = !Convert(job, files, target, force, out, err) || failed;
    job.table.file.reset();
  }
  return Flushed(out, err) && !failed ? 0 : 1;
}

}  // namespace tabvert::cli
