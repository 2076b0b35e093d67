// tabvert_convert TABLE.DBF OUT.KRV MAP: converts one table into a contact file with the
// program's own conversion run, without a terminal. MAP is a comma list of contact-field
// numbers, one per table field in descriptor order (missing ones are 0, not mapped), read as
// the mapping dialog reads a typed entry.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "contact/convert_records.h"
#include "contact/field_map.h"
#include "dbf/dbf_table.h"
#include "format/text.h"
#include "headless_terminal.h"
#include "platform/posix_file_system.h"

namespace {

using namespace tabvert;

// False when the list names more fields than the table has.
bool ParseMap(std::string_view list, int field_count, contact::FieldMap& map) {
  // Slot 0 is spare, because table fields are numbered from 1. Every slot starts as 0, so a list
  // shorter than the table leaves the remaining fields unmapped.
  map.assign(static_cast<std::size_t>(field_count) + 1, 0);
  if (list.empty()) return true;
  std::size_t field = 1;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Testing before the store keeps map[field] inside the map. A trailing comma counts as one
    // more entry: with two fields, "4,5," comes round again with field 3 and is refused.
    if (field > static_cast<std::size_t>(field_count)) return false;
    const auto number = static_cast<std::int16_t>(format::ReadWholeNumber(list.substr(0, comma)));
    // A number outside 1 to 21 is no error but leaves its field unmapped: "4,30,6" for three
    // fields fills slots 1 to 3 with 4, 0 and 6.
    map[field] = number >= 1 && number <= 21 ? number : std::int16_t{0};
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
    ++field;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tabvert_convert TABLE.DBF OUT.KRV MAP (MAP: e.g. 4,5,6,0,2)\n");
    return 2;
  }
  const std::string table_name = argv[1];
  const std::string output_name = argv[2];

  auto files = platform::MakePosixFileSystem();
  dbf::Table table;
  std::string error;
  table.file = files->OpenForReading(table_name, error);
  if (!table.file) {
    std::fprintf(stderr, "tabvert_convert: cannot open %s: %s\n", table_name.c_str(),
                 error.c_str());
    return 1;
  }
  // This has to come before ParseMap, which sizes the map by the FieldCount that reading the
  // header sets.
  switch (dbf::ReadHeader(table)) {
    case dbf::HeaderCheck::kAccepted:
      break;
    case dbf::HeaderCheck::kRefused:
      std::fprintf(stderr, "tabvert_convert: %s is not a dBASE III table\n", table_name.c_str());
      return 1;
    case dbf::HeaderCheck::kUnreadable:
      std::fprintf(stderr, "tabvert_convert: cannot read %s: %s\n", table_name.c_str(),
                   table.file->Error().c_str());
      return 1;
  }
  contact::FieldMap map;
  // An overlong MAP is a mistake in the command line, so it ends with status 2 like a wrong
  // argument count; trouble with the files ends with 1.
  if (!ParseMap(argv[3], table.FieldCount, map)) {
    std::fprintf(stderr, "tabvert_convert: MAP names more than the table's %d fields\n",
                 table.FieldCount);
    return 2;
  }

  // The run wants a console, so it gets one over a terminal that drops each screen and reports no
  // key.
  bench::HeadlessTerminal terminal;
  console::Console console(terminal);
  const contact::Conversion conversion =
      contact::ConvertRecords(console, table, map, *files, output_name);
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted:
      // A table shorter than its header says still counts as converted: the shortfall is only
      // reported, and the status stays 0.
      if (conversion.records_held < conversion.records_announced) {
        std::printf("The header announced %d records; the file held %d.\n",
                    conversion.records_announced, conversion.records_held);
      }
      std::printf("%d records transferred\n", conversion.RecordsTransferred);
      return 0;
    case contact::Conversion::Outcome::kFailed:
      std::fprintf(stderr, "tabvert_convert: %s\n", conversion.failure.c_str());
      return 1;
    case contact::Conversion::Outcome::kTooLarge:
      std::fprintf(stderr,
                   "tabvert_convert: %s holds %d live records; a contact file holds at most "
                   "32,767\n",
                   table_name.c_str(), conversion.live_records);
      return 1;
  }
  // An outcome without a case above ends as a failure.
  return 1;
}
