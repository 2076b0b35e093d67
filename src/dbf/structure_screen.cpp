/*
 * Draws a table's heading once on rows 1 to 4, then its fields beneath it, one page after another.
 * ShowStructure owns the row counter and the paging, while DrawHeading and DrawField only place
 * text at fixed columns. page_question runs while the finished page is still on the screen; the
 * field rows are cleared after it returns.
 */
#include "dbf/structure_screen.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"
#include "format/date_text.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::dbf {
namespace {

// The heading ends on row 4, so rows 5 to 23 hold 23 - 5 + 1 = 19 fields.
constexpr int kFirstFieldRow = 5;
constexpr int kLastFieldRow = 23;

std::string Formatted(std::int32_t value, std::string_view mask) {
  return format::FormatNumber(format::NumberToText(value), mask);
}

// The word in the type column. Letters outside the dBASE III set get a word of their own (it
// must fit the 13 columns before the length), never the word of the row above.
std::string TypeWord(std::uint8_t type) {
  switch (type) {
    case 'C':
      return "Character";
    case 'D':
      return "Date";
    case 'N':
      return "Numeric";
    case 'L':
      return "Logical";
    case 'M':
      return "Memo";
    case 'F':
      return "Float";
    default:
      break;
  }
  // A type 'G' gives "Unknown (G)", 11 characters; a byte that is blank or not printable ASCII
  // gets the bare word.
  if (type > ' ' && type < 127) return std::string("Unknown (") + static_cast<char>(type) + ")";
  return "Unknown";
}

// Float fields carry decimal places just as numeric ones do.
bool ShowsDecimals(std::uint8_t type) {
  return type == 'N' || type == 'F';
}

void DrawHeading(console::Console& console, const Table& table, const std::string& TableName) {
  const DbfHeader& header = table.header;
  console::PrintAt(console, 1, 1, "Data Base Name   :", 14);
  console::PrintAt(console, 1, 20, TableName, 15);
  console::PrintAt(console, 2, 1, "Last modification:", 14);
  // The year byte counts from 1900: 99, 1, 5 becomes "01-05-1999", then "Tuesday, Jan 5, 1999".
  console::PrintAt(
      console, 2, 20,
      format::LongDateText(format::ShortDateText(header.year, header.month, header.day)), 15);
  console::PrintAt(console, 3, 1, "Total Fields: " + Formatted(table.FieldCount, "#######,"), 14);
  console::PrintAt(console, 3, 30, "Total records: " + Formatted(header.record_count, "#######,"),
                   14);
  console::PrintAt(console, 4, 1, " Field#  Field Name         Type       Length  Dec Plcs ", 112);
}

void DrawField(console::Console& console, int row, int number,
               const DbfFieldDescriptor& descriptor) {
  const std::string_view name(reinterpret_cast<const char*>(descriptor.name.data()),
                              descriptor.name.size());
  console::PrintAt(console, row, 1, Formatted(number, "#####"), 15);
  console::PrintAt(console, row, 10, format::TrimBlanks(name), 14);
  console::PrintAt(console, row, 29, TypeWord(descriptor.type), 15);
  console::PrintAt(console, row, 42, Formatted(descriptor.length, "###"), 14);
  if (ShowsDecimals(descriptor.type)) {
    console::PrintAt(console, row, 50, Formatted(descriptor.decimal_count, "###"), 15);
  }
}

}  // namespace

void ShowStructure(console::Console& console, const Table& table, const std::string& TableName,
                   const std::function<void()>& page_question) {
  DrawHeading(console, table, TableName);
  // A table that ReadHeader did not fill has no descriptors to show.
  const int field_count =
      std::min<int>(table.FieldCount, static_cast<int>(table.FieldDescriptors.size()) - 1);
  int row = kFirstFieldRow - 1;
  // Fields are numbered from 1 and element 0 is skipped. With no descriptors the bound is 0 - 1 =
  // -1, so nothing is drawn and page_question does not run.
  for (int i = 1; i <= field_count; ++i) {
    ++row;
    DrawField(console, row, i, table.FieldDescriptors[static_cast<std::size_t>(i)]);
    // A page ends on its last row or at the last field, tested together so that exactly 19 fields
    // ask once. With 20, field 20 goes to row 5 of a second page and the question runs again.
    if (row >= kLastFieldRow || i == field_count) {
      page_question();
      console.print.row = kFirstFieldRow;
      console::ClearFromRow(console);
      row = kFirstFieldRow - 1;
    }
  }
}

}  // namespace tabvert::dbf
