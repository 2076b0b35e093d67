/*
 * Shows a table's structure: a heading that stays in rows 1 to 4 and the fields in pages below it.
 * ShowStructure draws the heading once, fills the rows through DrawField and calls page_question
 * while the page is still visible. The page is cleared after the answer, so the question can act
 * on what it shows.
 */
#include "screens/structure_screen.h"

#include "console/text_screen.h"

namespace tabvert::screens {
namespace {

constexpr int kFirstFieldRow = 5;
constexpr int kLastFieldRow = 23;

void DrawHeading(console::Console& console, const dbf::Structure& structure,
                 const std::string& TableName) {
  console::PrintAt(console, 1, 1, "Data Base Name   :", 14);
  console::PrintAt(console, 1, 20, TableName, 15);
  console::PrintAt(console, 2, 1, "Last modification:", 14);
  console::PrintAt(console, 2, 20, structure.modified, 15);
  console::PrintAt(console, 3, 1, "Total Fields: " + structure.field_count, 14);
  console::PrintAt(console, 3, 30, "Total records: " + structure.record_count, 14);
  console::PrintAt(console, 4, 1, " Field#  Field Name         Type       Length  Dec Plcs ", 112);
}

void DrawField(console::Console& console, int row, const dbf::StructureField& field) {
  console::PrintAt(console, row, 1, field.number, 15);
  console::PrintAt(console, row, 10, field.name, 14);
  console::PrintAt(console, row, 29, field.type, 15);
  console::PrintAt(console, row, 42, field.length, 14);
  if (!field.decimals.empty()) console::PrintAt(console, row, 50, field.decimals, 15);
}

}  // namespace

terminal::Flow ShowStructure(console::Console& console, const dbf::Structure& structure,
                             const std::string& TableName,
                             const std::function<terminal::Flow()>& page_question) {
  DrawHeading(console, structure, TableName);
  // One above the first field row, since the loop moves down before it draws.
  int row = kFirstFieldRow - 1;
  for (std::size_t i = 0; i < structure.fields.size(); ++i) {
    ++row;
    DrawField(console, row, structure.fields[i]);
    // With 20 fields the question comes after the 19th, in row 23, and after the 20th, in row 5;
    // with 19 it comes once, and with none it is not asked.
    if (row >= kLastFieldRow || i + 1 == structure.fields.size()) {
      if (page_question() == terminal::Flow::kQuit) return terminal::Flow::kQuit;
      // ClearFromRow starts at print.row, so setting it first keeps the heading.
      console.print.row = kFirstFieldRow;
      console::ClearFromRow(console);
      row = kFirstFieldRow - 1;
    }
  }
  return terminal::Flow::kGoOn;
}

}  // namespace tabvert::screens
