// tabvert convert [OPTION]... --map MAP TABLE.DBF...
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/map_argument.h"
#include "contact/contact_record.h"
#include "contact/convert_records.h"
#include "dbf/code_page.h"
#include "dbf/memo_file.h"
#include "dbf/table_names.h"
#include "format/number_mask.h"
#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::cli {
namespace {

// One named table on its way: what it is called, the table with its header read, and its map.
struct Job {
  std::string argument;
  dbf::TableNames selection;
  dbf::Table table;
  contact::FieldMap map;
  std::string code_page_note;             // a .CPG file not taken, and why; empty for none
  std::optional<std::string> guess_note;  // what --encoding auto read the text as
};

// What --help tells after the synopsis.
constexpr std::string_view kConvertHelp =
    "Writes the contact file of each TABLE.DBF beside it (CONTACTS.DBF gives\n"
    "CONTACTS.KRV), one contact record for each live record, and prints one line per\n"
    "table. An existing contact file, or its .LOG or .NOT, is kept unless --force is\n"
    "given.\n"
    "\n"
    "MAP gives each dBASE field the number of the KRV field it goes to (0 leaves it\n"
    "out; 'tabvert show --map-template' lists the numbers), in one of three forms:\n"
    "  21,6,8,9,10,13,14,0,0  one number for each field, in the table's order\n"
    "  NAME=6,TOWN=10         numbers by field name, any letter case; the rest get 0\n"
    "  @FILE                  one NAME=NUMBER a line (# starts a comment); @- reads\n"
    "                         standard input; an empty map suits a table of no fields\n"
    "\n"
    "Options:\n"
    "      --map MAP          the KRV field of each dBASE field, as above (required;\n"
    "                         given once only)\n"
    "      --force            replace an existing contact file (and its .LOG and\n"
    "                         .NOT) once the new one is complete\n"
    "      --output FILE.KRV  the contact file to write (one table only), in place\n"
    "                         of the one beside the table; never the table, its\n"
    "                         memo file or its .CPG, nor '-' (standard output\n"
    "                         takes no contact file: './-' names a file '-')\n"
    "      --quiet            say nothing of values that did not go over whole (cut\n"
    "                         to fit, numbers out of range, dates that were not\n"
    "                         dates, characters code page 437 lacks, memo values\n"
    "                         lost, the bytes of a last record cut short); failures\n"
    "                         are still told\n";

constexpr std::string_view kConvertExample =
    "\n"
    "Example, in the folder of the sample tables:\n"
    "  tabvert convert --map 21,6,8,9,10,13,14,0,0 MEMBERS.DBF\n";

// A map has a few hundred short lines at most; anything much longer is not a map.
constexpr std::size_t kLongestMapFile = std::size_t{1} << 20;

// The map as asked for: the argument itself, or the lines of the file after an "@", which
// may be any file that can be read (a pipe of the shell's, a device, "-" for standard input).
ParsedMap ReadMapArgument(std::string_view argument, platform::FileSystem& files) {
  if (!argument.starts_with('@')) return ParseMapText(argument);
  const std::string name(argument.substr(1));
  if (name.empty()) return platform::Error{0, "'@' names no map file", {}};
  // The name as the user typed it, as any other program would read it.
  const platform::Result<std::string> contents = files.ReadNamedInput(name, kLongestMapFile);
  if (!contents) {
    return platform::Error{
        0, Failure("cannot read the map file " + Quoted(name), contents.error()), {}};
  }
  return ParseMapLines(*contents, name);
}

// The contact file and its companions: the files a conversion replaces or removes.
std::vector<std::string> OutputNames(const std::string& output) {
  std::vector<std::string> names = {output};
  for (std::string& companion : dbf::CompanionNames(platform::WithoutExtension(output))) {
    names.push_back(std::move(companion));
  }
  return names;
}

// What is at one of the output's names: at the contact file's, what it would take the place of
// (its name exactly as written); at a companion's, the file found in any letter case, as the
// screens find it before they delete it.
platform::Result<platform::FileSystem::Found> FindOutputName(platform::FileSystem& files,
                                                             const std::string& output,
                                                             const std::string& name) {
  if (name != output) return files.Find(name);
  TABVERT_TRY(platform::Entry entry, files.EntryOf(name));
  return platform::FileSystem::Found{entry, name};
}

// A file that the conversion of a table reads, and what it is to the table.
struct SourceFile {
  std::string name;
  std::string what;
};

// The files a conversion of the table reads, which nothing it writes or removes may be: the
// table itself, the memo file its version keeps memo values in, and its code-page file, whether
// they are there or not (a file written under such a name would become one of them).
std::vector<SourceFile> FilesRead(const Job& job) {
  const std::string& table = job.selection.TableFile;
  std::vector<SourceFile> read = {{table, "the table " + Quoted(job.argument) + " itself"}};
  if (job.table.memo != dbf::MemoLayout::kNone) {
    read.push_back(
        {dbf::MemoFileName(table, job.table.memo), "the memo file of " + Quoted(job.argument)});
  }
  read.push_back({dbf::CodePageFileName(table), "the code-page file of " + Quoted(job.argument)});
  return read;
}

// Why the file of this name may not be written (the contact file, named by --output when
// named_by_option) or removed (a companion found): it is a file the conversion reads. None
// when it is none of them.
std::optional<std::string> SourceAt(platform::FileSystem& files,
                                    const std::vector<SourceFile>& sources,
                                    const std::string& output, const std::string& name,
                                    bool named_by_option) {
  for (const SourceFile& source : sources) {
    if (!files.NamesOneFile(name, source.name)) continue;
    if (name != output) {
      return Quoted(name) + ", a companion of the contact file " + Quoted(output) + ", is " +
             source.what;
    }
    if (named_by_option) return "--output " + Quoted(output) + " is " + source.what;
    return "the contact file " + Quoted(output) + " is " + source.what +
           "; give it another name with --output";
  }
  return std::nullopt;
}

// Whether the contact file may be written: none of its names is a file the conversion reads,
// and each is free, or (with --force) a regular file. Nothing is removed here: the contact file
// takes the old one's place only once it is complete, and the companions go after it.
platform::Result<void> OutputIsClear(platform::FileSystem& files, const Job& job,
                                     const std::string& output, bool named_by_option, bool force) {
  std::vector<platform::FileSystem::Found> found_names;
  for (const std::string& asked : OutputNames(output)) {
    platform::Result<platform::FileSystem::Found> found = FindOutputName(files, output, asked);
    if (!found) return Failed("cannot look at " + Quoted(asked), found.error());
    found_names.push_back(std::move(found).value());
  }
  // First what --force cannot change: the contact file is written under its name, whatever is
  // there; a companion is touched only where one is found.
  const std::vector<SourceFile> sources = FilesRead(job);
  for (const platform::FileSystem::Found& found : found_names) {
    if (found.path.empty()) continue;
    if (std::optional<std::string> problem =
            SourceAt(files, sources, output, found.path, named_by_option)) {
      return Problem(std::move(*problem));
    }
  }
  for (const platform::FileSystem::Found& found : found_names) {
    const std::string& name = found.path;
    switch (found.entry.kind) {
      case platform::EntryKind::kNone:
        continue;
      case platform::EntryKind::kRegularFile:
        break;
      case platform::EntryKind::kDirectory:
      case platform::EntryKind::kOther:
        // Devices, pipes and folders are never replaced, --force or not.
        return Problem(Quoted(name) + " exists and is not a regular file; it is left as it is");
    }
    if (!force) return Problem(Quoted(name) + " exists; --force replaces it");
  }
  return {};
}

// After a forced conversion: the companions of the old contact file go, as they go before a
// conversion on the screens. Each that cannot be removed is one failure; the others still go.
std::vector<platform::Error> RemoveCompanions(platform::FileSystem& files,
                                              const std::string& output) {
  std::vector<platform::Error> failures;
  const std::vector<std::string> names = OutputNames(output);
  for (auto name = names.begin() + 1; name != names.end(); ++name) {
    const platform::Result<platform::FileSystem::Found> found = files.Find(*name);
    if (!found || found->entry.kind != platform::EntryKind::kRegularFile) continue;
    if (const platform::Result<void> deleted = files.Delete(found->path); !deleted) {
      failures.push_back(Failed("cannot delete " + Quoted(found->path), deleted.error()));
    }
  }
  return failures;
}

// What of a converted table did not go over whole, for one line on standard error: only the
// counts that are not zero, and the memo file when it is missing. Empty when all went over.
std::string LossesNote(const Job& job, const contact::Conversion& conversion) {
  std::vector<std::string> parts;
  const auto add = [&parts](std::int64_t count, std::string_view one, std::string_view many) {
    if (count > 0) parts.push_back(Counted(count, one, many));
  };
  add(conversion.values_cut, "value cut to fit", "values cut to fit");
  add(conversion.numbers_out_of_range, "number out of range", "numbers out of range");
  add(conversion.dates_not_dates, "date that was not a date", "dates that were not dates");
  add(conversion.characters_replaced, "character without a code page 437 form",
      "characters without a code page 437 form");
  if (std::string memo = MemoLoss(job.table, conversion.memo_values_lost); !memo.empty()) {
    parts.push_back(std::move(memo));
  }
  if (std::string left_over = LeftOverNote(conversion.bytes_left_over); !left_over.empty()) {
    parts.push_back(std::move(left_over));
  }
  if (parts.empty()) return {};
  std::string note = job.argument + ": " + parts.front();
  for (auto part = parts.begin() + 1; part != parts.end(); ++part) note += ", " + *part;
  return note;
}

// A failed run as the commands word it: "cannot write 'T.KRV': Input/output error".
platform::Error RunFailed(const contact::Conversion::Failure& failure) {
  std::string doing;
  switch (failure.step) {
    case contact::Conversion::Failure::Step::kCreating:
      doing = "cannot create ";
      break;
    case contact::Conversion::Failure::Step::kWriting:
      doing = "cannot write ";
      break;
    case contact::Conversion::Failure::Step::kReading:
      doing = "cannot read ";
      break;
  }
  const std::string& name = failure.error.name;
  return Problem(
      Failure(doing + (name.empty() ? std::string("the table") : Quoted(name)), failure.error));
}

// What converting a table says: the line of what was done, for standard output, and what did
// not go over whole, for standard error (empty when all did).
struct Converted {
  std::string line;
  std::string note;
};

// Converts one accepted table; what it says, or why it was not converted.
platform::Result<Converted> Convert(Job& job, platform::FileSystem& files,
                                    const std::string& output, bool named_by_option, bool force) {
  TABVERT_TRY_VOID(OutputIsClear(files, job, output, named_by_option, force));
  contact::ConversionObserver silent;
  const contact::Conversion conversion = contact::ConvertRecords(
      job.table, job.map, files, output,
      force ? platform::Replacing::kRegularFile : platform::Replacing::kNothing, silent);
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted: {
      std::string line = job.argument + " -> " + output + ": " +
                         Counted(conversion.RecordsTransferred, "record", "records") +
                         " transferred";
      if (conversion.records_held < conversion.records_announced) {
        line += " (the header announced " +
                Counted(conversion.records_announced, "record", "records") + "; the file held " +
                format::GroupedCount(conversion.records_held) + ")";
      }
      // Told beside the line, so that what stdout says of a run stays the same.
      return Converted{std::move(line), LossesNote(job, conversion)};
    }
    case contact::Conversion::Outcome::kFailed:
      return RunFailed(conversion.failure);
    case contact::Conversion::Outcome::kTooLarge:
      break;
    case contact::Conversion::Outcome::kStopped:
      // A silent observer never asks to stop; were it to, the file is not written.
      return Problem("the conversion of " + Quoted(job.argument) + " was stopped");
  }
  // Counting stops at the first live record too many.
  const std::string most = format::GroupedCount(contact::kMostContacts);
  return Problem(Quoted(job.argument) + " holds more than " + most +
                 " live records; a contact file holds at most " + most + "; nothing was written");
}

// The table of an argument, opened when its turn comes, with its map fitted again: the table may
// have changed since the map was found to fit it.
platform::Result<Job> OpenJob(platform::FileSystem& files, const std::string& argument,
                              const dbf::Encoding& encoding, const MapRequest& request) {
  TABVERT_TRY(NamedTable opened, OpenTable(files, argument, encoding));
  platform::Result<contact::FieldMap> fitted = FitMap(request, opened.table);
  if (!fitted) return Problem("--map: " + argument + ": " + fitted.error().reason);
  std::optional<std::string> note = GuessNote(opened, argument);
  return Job{argument,
             std::move(opened.selection),
             std::move(opened.table),
             std::move(fitted).value(),
             CodePageFileNote(opened.declared, encoding),
             std::move(note)};
}

// What the options and operands ask for, once they make sense together; every failure here is
// a mistake in the arguments.
platform::Result<MapRequest> CheckArguments(const std::vector<std::string>& tables,
                                            const std::optional<std::string>& output,
                                            const std::optional<std::string>& map_argument,
                                            platform::FileSystem& files) {
  if (const auto problem = TablesProblem(tables)) return Problem(*problem);
  if (!map_argument) return Problem("--map is required");
  if (output && tables.size() > 1) return Problem("--output takes one table only");
  if (output && output->empty()) return Problem("--output names no file");
  // A contact file appears whole or not at all, and standard output carries the report.
  if (output && format::TrimBlanks(*output) == "-") {
    return Problem(
        "--output '-': a contact file is not written to standard output ('./-' names "
        "a file called '-')");
  }
  if (output && output->find_last_of("/\\") + 1 == format::TrimBlanks(*output).size()) {
    return Problem("--output " + Quoted(*output) + " names a folder, not a contact file");
  }
  // The contact file replaces its name when the run ends: over a table, that table is lost.
  if (output && platform::HasDbfExtension(format::TrimBlanks(*output))) {
    return Problem("--output " + Quoted(*output) + " names a table, not a contact file");
  }
  ParsedMap parsed = ReadMapArgument(*map_argument, files);
  if (!parsed) return Problem("--map: " + parsed.error().reason);
  return std::move(parsed).value();
}

}  // namespace

int RunConvert(const std::vector<std::string>& arguments, platform::FileSystem& files,
               std::FILE* out, std::FILE* err) {
  static const option kOptions[] = {
      {"force", no_argument, nullptr, 'f'},
      {"output", required_argument, nullptr, 'o'},
      {"map", required_argument, nullptr, 'm'},
      {"encoding", required_argument, nullptr, 'e'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  OptionParser parser(arguments, ":fo:m:e:qh", kOptions);
  bool force = false;
  bool quiet = false;
  std::optional<std::string> output;
  std::optional<std::string> map_argument;
  dbf::Encoding encoding;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'f':
        force = true;
        break;
      case 'o':
        output = parser.Argument();
        break;
      case 'm':
        // Maps are not joined, and the one given last taking over would leave fields unmapped
        // without a word.
        if (map_argument) return UsageError(err, "--map given more than once", "convert");
        map_argument = parser.Argument();
        break;
      case 'q':
        quiet = true;
        break;
      case 'e': {
        platform::Result<dbf::Encoding> chosen = EncodingOption(parser.Argument());
        if (!chosen) return UsageError(err, chosen.error().reason, "convert");
        encoding = std::move(chosen).value();
        break;
      }
      case 'h':
        return PrintHelp(out, err, kConvertSynopsis,
                         std::string(kConvertHelp) + std::string(kEncodingHelp) +
                             std::string(kHelpHelp) + std::string(kConvertExample));
      default:
        return UsageError(err, parser.Problem(), "convert");
    }
  }
  const std::vector<std::string> tables = parser.Operands();
  const platform::Result<MapRequest> request = CheckArguments(tables, output, map_argument, files);
  if (!request) return UsageError(err, request.error().reason, "convert");

  // Every table is read and its map fitted before anything is written, so that a map that
  // does not fit one of them leaves all of them as they were. Only one table is open at a time,
  // and nothing of it is kept: any number of tables fits the limit of open files, in the same
  // memory. A table that cannot be read is told in its turn below.
  bool misfit = false;
  for (const std::string& table : tables) {
    const platform::Result<NamedTable> opened = OpenTable(files, table, encoding);
    if (!opened) continue;
    if (const platform::Result<contact::FieldMap> fitted = FitMap(*request, opened->table);
        !fitted) {
      // A map that does not fit is a mistake in the arguments: the pointer at the help follows
      // them all.
      Complain(err, "--map: " + table + ": " + fitted.error().reason);
      misfit = true;
    }
  }
  if (misfit) {
    std::fputs(TryHelpLine("convert").c_str(), err);
    return 2;
  }

  // Every failure from here on is reported here, and the run goes on with the next table.
  bool failed = false;
  const auto report = [err, &failed](const platform::Error& failure) {
    Complain(err, failure);
    failed = true;
  };
  for (const std::string& table : tables) {
    platform::Result<Job> job = OpenJob(files, table, encoding, *request);
    if (!job) {
      report(job.error());
      continue;
    }
    if (!job->code_page_note.empty() && !quiet) Complain(err, table + ": " + job->code_page_note);
    if (job->guess_note && !quiet) Complain(err, *job->guess_note);
    const std::string& target = output ? *output : job->selection.OutputName;
    const platform::Result<Converted> converted =
        Convert(*job, files, target, output.has_value(), force);
    if (converted) {
      std::fprintf(out, "%s\n", format::EscapeControls(converted->line).c_str());
      // Out before its note and the next table's messages, also where both streams share a
      // pipe; a failed write is still told at the end.
      std::fflush(out);
      // Said, but the table still counts as converted.
      if (!converted->note.empty() && !quiet) Complain(err, converted->note);
      if (force) {
        for (const platform::Error& failure : RemoveCompanions(files, target)) report(failure);
      }
    } else {
      report(converted.error());
    }
  }
  return Flushed(out, err) && !failed ? 0 : 1;
}

}  // namespace tabvert::cli
