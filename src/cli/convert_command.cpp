// tabvert convert [--force] [--output FILE.KRV] --map MAP TABLE.DBF...
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/map_argument.h"
#include "contact/conversion_report.h"
#include "contact/convert_records.h"
#include "dbf/table_names.h"
#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::cli {
namespace {

// One named table on its way: what it is called, and the table once its header is read.
struct Job {
  std::string argument;
  dbf::Selection selection;
  dbf::Table table;
  contact::FieldMap map;
  bool accepted = false;
};

// A map has a few hundred short lines at most; anything much longer is not a map.
constexpr std::size_t kLongestMapFile = std::size_t{1} << 20;

// The map as asked for: the argument itself, or the lines of the file after an "@", which
// may be any file that can be read (a pipe of the shell's, a device).
ParsedMap ReadMapArgument(std::string_view argument, platform::FileSystem& files) {
  if (!argument.starts_with('@')) return ParseMapText(argument);
  const std::string name(argument.substr(1));
  if (name.empty()) return platform::Error{0, "\"@\" names no map file", {}};
  const platform::Result<std::string> contents = files.ReadSmallFile(name, kLongestMapFile);
  if (!contents) {
    return platform::Error{0, Failure("cannot read the map file " + name, contents.error()), {}};
  }
  return ParseMapLines(*contents, name);
}

// The contact file and its companions: the files a conversion replaces or removes.
std::vector<std::string> OutputNames(const std::string& output) {
  std::vector<std::string> names = {output};
  for (std::string& companion : dbf::CompanionNames(dbf::BaseName(output))) {
    names.push_back(std::move(companion));
  }
  return names;
}

// Whether the contact file may be written: each of its names is free, or (with --force) a
// regular file other than the table itself. Nothing is removed here: the contact file takes
// the old one's place only once it is complete, and the companions go after it. False, after
// saying why, when it may not.
bool OutputIsClear(platform::FileSystem& files, const Job& job, const std::string& output,
                   bool force, std::FILE* err) {
  const platform::FileIdentity table = job.table.file->Identity();
  for (const std::string& name : OutputNames(output)) {
    const platform::Result<platform::Entry> entry = files.EntryOf(name);
    if (!entry) {
      Complain(err, "cannot look at " + name, entry.error());
      return false;
    }
    switch (entry->kind) {
      case platform::EntryKind::kNone:
        continue;
      case platform::EntryKind::kRegularFile:
        break;
      case platform::EntryKind::kDirectory:
      case platform::EntryKind::kOther:
        // Devices, pipes and folders are never replaced, --force or not.
        Complain(err, name + " exists and is not a regular file; it is left as it is");
        return false;
    }
    if (table != platform::FileIdentity{} && entry->identity == table) {
      Complain(err, name + " is the table " + job.argument + " itself; --output names another");
      return false;
    }
    if (!force) {
      Complain(err, name + " exists; --force replaces it");
      return false;
    }
  }
  return true;
}

// After a forced conversion: the companions of the old contact file go, as they go before a
// conversion on the screens. False, after saying why, when one cannot be removed.
bool RemoveCompanions(platform::FileSystem& files, const std::string& output, std::FILE* err) {
  bool removed = true;
  const std::vector<std::string> names = OutputNames(output);
  for (auto name = names.begin() + 1; name != names.end(); ++name) {
    const platform::Result<platform::Entry> entry = files.EntryOf(*name);
    if (!entry || entry->kind != platform::EntryKind::kRegularFile) continue;
    if (const platform::Result<void> deleted = files.Delete(*name); !deleted) {
      Complain(err, "cannot delete " + *name, deleted.error());
      removed = false;
    }
  }
  return removed;
}

// Converts one accepted table; false, after saying why, when it was not converted.
bool Convert(Job& job, platform::FileSystem& files, const std::string& output, bool force,
             std::FILE* out, std::FILE* err) {
  if (!OutputIsClear(files, job, output, force, err)) return false;
  contact::ConversionObserver silent;
  const contact::Conversion conversion = contact::ConvertRecords(
      job.table, job.map, files, output,
      force ? platform::Replacing::kRegularFile : platform::Replacing::kNothing, silent);
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted: {
      std::string line = job.argument + " -> " + output + ": " +
                         std::to_string(conversion.RecordsTransferred) + " records transferred";
      const std::string note = contact::ShortTableNote(conversion);
      if (!note.empty()) line += ". " + note;
      std::fprintf(out, "%s\n", format::EscapeControls(line).c_str());
      return !force || RemoveCompanions(files, output, err);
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
  if (output && output->find_last_of("/\\") + 1 == format::TrimBlanks(*output).size()) {
    return UsageError(err, "--output " + *output + " names a folder, not a contact file",
                      kConvertSynopsis);
  }
  // The contact file replaces its name when the run ends: over a table, that table is lost.
  if (output && platform::HasDbfExtension(format::TrimBlanks(*output))) {
    return UsageError(err, "--output " + *output + " names a table, not a contact file",
                      kConvertSynopsis);
  }
  const ParsedMap parsed = ReadMapArgument(*map_argument, files);
  if (!parsed) return UsageError(err, "--map: " + parsed.error().reason, kConvertSynopsis);
  const MapRequest& request = *parsed;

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
    platform::Result<contact::FieldMap> fitted = FitMap(request, job.table);
    if (!fitted) {
      Complain(err, "--map: " + job.argument + ": " + fitted.error().reason);
      misfit = true;
      continue;
    }
    job.map = std::move(fitted).value();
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
