// tabvert dump [OPTION]... FILE.KRV|TABLE.DBF: the contact records of a file, or the live records
// of a table, one a line, as aligned text, as CSV or as JSON Lines.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "cli/contact_listing.h"
#include "cli/table_listing.h"
#include "contact/contact_record.h"
#include "dbf/table_records.h"
#include "format/number_mask.h"
#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::cli {
namespace {

// The code page a dump shows a table's text in: the one --encoding names or the table
// declares, a DOS one included, as it is only shown; none for "none".
std::string ShownCodePage(const NamedTable& named, const dbf::Encoding& encoding) {
  if (!encoding.name || dbf::IsAutomatic(encoding)) {
    return named.guess ? named.guess->code_page : named.declared.name;
  }
  return format::EqualIgnoringAsciiCase(*encoding.name, "none") ? std::string() : *encoding.name;
}

int DumpTable(NamedTable& named, const std::string& name, const dbf::Encoding& encoding,
              ListingForm form, std::FILE* out, std::FILE* err) {
  int write_error = 0;
  const platform::Result<TableListing> listed =
      ListTable(named.table, ShownCodePage(named, encoding), form, WriterTo(out, write_error));
  if (!listed) {
    Flushed(out, err, Reader::kMayStopEarly);
    Complain(err, "cannot read " + Quoted(name), listed.error());
    return 1;
  }
  if (listed->refused) {
    WriteFailed(err, write_error, Reader::kMayStopEarly);
    return 1;
  }
  if (!Flushed(out, err, Reader::kMayStopEarly)) return 1;
  // Told as convert tells them; the records were all listed.
  if (const std::string said = CodePageFileNote(named.declared, encoding); !said.empty()) {
    Complain(err, name + ": " + said);
  }
  if (const std::string memo = MemoLoss(named.table, listed->memo_values_lost); !memo.empty()) {
    Complain(err, name + ": " + memo);
  }
  const platform::Result<dbf::HeldRecords> held =
      dbf::RecordsHeld(*named.table.file, named.table.header);
  if (!held) {
    Complain(err, "cannot read " + Quoted(name), held.error());
    return 1;
  }
  if (const std::string left_over = LeftOverNote(held->bytes_left_over); !left_over.empty()) {
    Complain(err, name + ": " + left_over);
  }
  return 0;
}

// What --help tells after the synopsis.
constexpr std::string_view kDumpHelp =
    "Prints the records of a contact file, one a line under the names of its\n"
    "fields (aligned text leaves out the fields no record fills), or the live\n"
    "records of a table under its field names, as the texts a conversion takes from\n"
    "them. A file is read as a table when its header reads as one, else as a\n"
    "contact file. Text is printed in UTF-8.\n"
    "\n"
    "Options:\n"
    "      --csv              RFC 4180 CSV in place of aligned text\n"
    "      --json             one JSON object a record (JSON Lines), keyed by the\n"
    "                         field names, numbers as numbers\n"
    "      --encoding NAME    read a table's text in code page NAME (as iconv names\n"
    "                         it), not in the one the table declares; none shows\n"
    "                         the bytes as code page 437; NAME is letters, digits\n"
    "                         and -_.: only\n";

constexpr std::string_view kDumpExample =
    "\n"
    "Example, in the folder of the sample tables:\n"
    "  tabvert dump --csv MEMBERS.DBF\n";

}  // namespace

int RunDump(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {
      {"csv", no_argument, nullptr, 'c'},
      {"json", no_argument, nullptr, 'j'},
      {"encoding", required_argument, nullptr, 'e'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  OptionParser parser(arguments, ":ce:h", kOptions);
  bool csv = false;
  bool json = false;
  dbf::Encoding encoding;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'c':
        csv = true;
        break;
      case 'j':
        json = true;
        break;
      case 'e': {
        platform::Result<dbf::Encoding> chosen = EncodingOption(parser.Argument());
        if (!chosen) return UsageError(err, chosen.error().reason, "dump");
        encoding = std::move(chosen).value();
        break;
      }
      case 'h':
        return PrintHelp(
            out, err, kDumpSynopsis,
            std::string(kDumpHelp) + std::string(kHelpHelp) + std::string(kDumpExample));
      default:
        return UsageError(err, parser.Problem(), "dump");
    }
  }
  if (csv && json) return UsageError(err, "--csv and --json do not go together", "dump");
  const ListingForm form = csv ? ListingForm::kCsv : json ? ListingForm::kJson : ListingForm::kText;
  const std::vector<std::string> operands = parser.Operands();
  if (operands.size() != 1) {
    return UsageError(err, "name one contact file or table", "dump");
  }
  const std::string& name = operands.front();
  if (name == "-") {
    return UsageError(err, "files are not read from standard input ('-')", "dump");
  }

  // A file is a table when its header reads as one; a contact file never does, as its first
  // byte is the number of its first record, 1, which is no table's version. A file named as a
  // table that does not read as one is refused as convert and show refuse it, not listed as
  // contact records.
  platform::Result<std::optional<NamedTable>> table = OpenIfTable(files, name, encoding);
  if (!table) {
    Complain(err, table.error());
    return 1;
  }
  if (*table) {
    if (const std::optional<std::string> note = GuessNote(**table, name)) Complain(err, *note);
    return DumpTable(**table, name, encoding, form, out, err);
  }
  if (platform::HasDbfExtension(format::TrimBlanks(name))) {
    Complain(err, NotATable(name));
    return 1;
  }

  platform::Result<std::unique_ptr<platform::InputFile>> opened = files.OpenForReading(name);
  if (!opened) {
    Complain(err, "cannot open " + Quoted(name), opened.error());
    return 1;
  }
  const std::unique_ptr<platform::InputFile> file = std::move(opened).value();
  const std::uint64_t size = file->Size();
  const std::uint64_t whole = size / contact::kContactRecordSize;
  int write_error = 0;
  const platform::Result<ListingEnd> listed =
      ListContactFile(*file, MeasureContactFile(*file, form), WriterTo(out, write_error));
  if (!listed) {
    Flushed(out, err, Reader::kMayStopEarly);
    Complain(err, "cannot read " + Quoted(name), listed.error());
    return 1;
  }
  // Nothing more is read once standard output takes no more: a reader that left (dump | head)
  // must not keep the command going through the rest of a large file.
  if (*listed == ListingEnd::kRefused) {
    WriteFailed(err, write_error, Reader::kMayStopEarly);
    return 1;
  }
  bool complete = Flushed(out, err, Reader::kMayStopEarly);
  if (const std::uint64_t left = size % contact::kContactRecordSize; left != 0) {
    Complain(err, name + ": not a whole number of 262-byte records (" +
                      format::GroupedCount(static_cast<std::int64_t>(whole)) +
                      (whole == 1 ? " whole record, " : " whole records, ") + std::to_string(left) +
                      (left == 1 ? " byte left over)" : " bytes left over)"));
    complete = false;
  }
  return complete ? 0 : 1;
}

}  // namespace tabvert::cli
