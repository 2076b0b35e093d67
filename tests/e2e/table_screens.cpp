/*
 * Builds, row by row and colour by colour, the screens that the tests expect along a table's
 * conversion, and the bytes of the contact records at its end. The screen builders share the
 * heading and number helpers, and the road helpers chain their results into steps, each pairing
 * the keys to type with the screen they must bring. Two walking helpers work on a live session
 * instead: they wait for a few telling words before each key and leave the rest of the screen
 * unchecked. Text is in code page 437 with one byte to a cell, so widths and columns are counted
 * in bytes.
 */
#include "table_screens.h"

#include <algorithm>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

// The structure screen lists this many fields on a page.
constexpr std::size_t kFieldsOnAPage = 19;

// Changes a to z and passes other bytes through, so an accented letter keeps its case.
std::string Capitals(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The headings fix the columns used in StructureScreen(): with the bar at column 1, Field Name
// begins at 10 and Type at 29, where their values begin too. Length begins at 40 and Dec Plcs at
// 48, and their numbers stand two cells further in.
constexpr std::string_view kColumnBar = " Field#  Field Name         Type       Length  Dec Plcs ";

// A letter outside these five gives an empty word, which leaves the type column blank.
std::string TypeWord(char type) {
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
    default:
      return "";
  }
}

// One line of the mapping menu: the number to type for a target field and the words beside it.
struct Offered {
  int number;
  const char* label;
};

// The order is that of the screen, and there is no 1 or 18. The question marks are escaped because
// two of them before a hyphen form a trigraph, which older C++ modes turn into a tilde.
constexpr Offered kOffered[] = {
    {2, "Category"},
    {3, "ID Number"},
    {4, "Company Name"},
    {5, "First Name"},
    {6, "Last Name"},
    {7, "Title"},
    {8, "Street1"},
    {9, "Street2"},
    {10, "City"},
    {11, "State"},
    {12, "Zip Code"},
    {13, "Phone1 (\?\?\?-\?\?\?-\?\?\?\?)"},
    {14, "Phone2 (\?\?\?-\?\?\?-\?\?\?\?)"},
    {15, "Fax No. (\?\?\?-\?\?\?-\?\?\?\?)"},
    {16, "User1 (1 - 9999)"},
    {17, "User2 (1 - 9999)"},
    {19, "LinkID"},
    {20, "User3 (1 - 9999)"},
    {21, "User4 (1 - 999999999)"},
};

// Writes exactly width bytes, so the record keeps its length and later offsets stay true. Longer
// text is cut and shorter text is filled with blanks: "IL" fills a width of 2, and "ACME" in a
// width of 30 gets 26 blanks. The range must lie inside the record.
void PutText(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  record.replace(offset, width, field);
}

// Stores the lowest byte first: 258 in two bytes becomes 2, 1. Bytes above the width are dropped,
// so the value must fit.
void PutNumber(std::string& record, std::size_t offset, std::size_t width, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<char>(bits >> (8 * i));
}

}  // namespace

// Pads on the left to width, but does not cut a longer number. With grouping, 32768 becomes
// "32,768".
std::string RightAligned(long value, int width, bool grouped) {
  std::string digits = std::to_string(value);
  if (grouped) {
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // turns into 1234,567 and then 1,234,567.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), ",");
    }
  }
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

// Entries run down columns of seven rows, five columns side by side. highlighted counts from 1 and
// must name an existing entry, because it is used as an index without a check; an empty list
// cannot be built here.
ExpectedScreen PickListScreen(std::string_view typed_path, const std::vector<std::string>& entries,
                              int highlighted) {
  ExpectedScreen screen;
  std::string field(typed_path);
  field.resize(28, ' ');
  screen.Centred(2, kTitle, 15).Text(6, 1, kPathPrompt, 15).Text(6, 48, field, 112);
  screen.Hidden(7, 7, std::to_string(entries.size()) + " file(s) found");
  // Corner, 70 line characters and corner make 72 cells, from column 6 to 77, which puts the sides
  // at those two columns.
  screen.Text(9, 6, "\xDA" + std::string(70, '\xC4') + "\xBF", 112);
  for (int row = 10; row <= 16; ++row) {
    screen.Text(row, 6, "\xB3", 112).Text(row, 77, "\xB3", 112);
  }
  screen.Text(17, 6, "\xC0" + std::string(70, '\xC4') + "\xD9", 112);
  // The ninth entry has slot 8: 8 % 7 gives row 11, and 8 / 7 gives the second column, at 22.
  const int slot = highlighted - 1;
  const int highlight_row = 10 + slot % 7;
  const int highlight_column = 8 + 14 * (slot / 7);
  // The box has room for 35 entries; further ones still count in the number of files found but are
  // not drawn.
  for (std::size_t k = 0; k < entries.size() && k < 35; ++k) {
    screen.Text(10 + static_cast<int>(k % 7), 8 + 14 * static_cast<int>(k / 7), entries[k]);
  }
  for (int row = 10; row <= 16; ++row) {
    if (row != highlight_row) {
      screen.Colour(row, 7, 76, 112);
      continue;
    }
    // The highlighted row is coloured in three runs: up to the entry, the entry's 12 cells, and
    // the rest of the box. For an entry in the first column these are 7 to 7, 8 to 19 and 20 to
    // 76.
    screen.Colour(row, 7, highlight_column - 1, 112)
        .Colour(row, highlight_column, highlight_column + 11, 15)
        .Colour(row, highlight_column + 12, 76, 112);
  }
  screen.Hidden(19, 7, "Filename : ");
  screen.Hidden(19, 18, entries[static_cast<std::size_t>(slot)]);
  screen.Centred(23, kListHelp, 14);
  screen.Hidden(24, 5, "Use cursor keys to select file then press <ENTER>");
  screen.CursorVisible(false);
  return LocksUnknown(screen);
}

// The three rows that the structure, mapping and totals screens have in common. It changes the
// screen it is given and returns that same one.
ExpectedScreen& TableHeadings(ExpectedScreen& screen, std::string_view table_name,
                              std::string_view date_text, int field_count, long record_count) {
  screen.Text(1, 1, "Data Base Name   :", 14).Text(1, 20, table_name, 15);
  screen.Text(2, 1, "Last modification:", 14).Text(2, 20, date_text, 15);
  screen.Text(3, 1, "Total Fields: " + RightAligned(field_count, 8, true), 14);
  screen.Text(3, 30, "Total records: " + RightAligned(record_count, 8, true), 14);
  return screen;
}

// first_on_page counts from 0, while the number shown counts from 1. For 20 fields the second page
// has first 19 and count 1, and shows field 20 on row 5. The two together must not go past the end
// of all_fields. A full page of 19 fills rows 5 to 23 and leaves row 24 to the question.
ExpectedScreen StructureScreen(std::string_view table_name, std::string_view date_text,
                               const std::vector<ListedField>& all_fields, long record_count,
                               std::size_t first_on_page, std::size_t count_on_page) {
  ExpectedScreen screen;
  TableHeadings(screen, table_name, date_text, static_cast<int>(all_fields.size()), record_count);
  screen.Text(4, 1, kColumnBar, 112);
  for (std::size_t i = 0; i < count_on_page; ++i) {
    const std::size_t index = first_on_page + i;
    const ListedField& field = all_fields[index];
    const int row = 5 + static_cast<int>(i);
    screen.Text(row, 1, RightAligned(static_cast<long>(index) + 1, 5), 15);
    screen.Text(row, 10, field.name, 14);
    screen.Text(row, 29, TypeWord(field.type), 15);
    screen.Text(row, 42, RightAligned(field.length, 3), 14);
    // Only numeric fields show decimals, and a 0 is printed as well; for other types the column
    // stays blank.
    if (field.type == 'N') screen.Text(row, 50, RightAligned(field.decimals, 3), 15);
  }
  screen.Centred(24, kPrintQuestion, 112).CursorVisible(false);
  return LocksUnknown(screen);
}

ExpectedScreen MappingScreen(std::string_view table_name, std::string_view date_text,
                             int field_count, long record_count, std::string_view field_name,
                             std::string_view typed) {
  ExpectedScreen screen;
  TableHeadings(screen, table_name, date_text, field_count, record_count);
  screen.Text(4, 1, "KRV Field Names:", 112);
  int row = 5;
  int column = 5;
  for (const Offered& offered : kOffered) {
    screen.Text(row, column, RightAligned(offered.number, 2) + " - " + std::string(offered.label),
                15);
    // Rows 5 to 20 take 16 entries, so 2 to 17 fill the first column, and 19, 20 and 21 stand at
    // the top of the second, at column 30.
    if (++row > 20) {
      row = 5;
      column += 25;
    }
  }
  const std::string prompt = "Enter NUMBER (of Field Name) for " + std::string(field_name) + ":";
  // The prompt starts at column 5, so adding 7 to its length leaves two blanks before the entry
  // field. For a field named A the prompt has 35 characters and ends at column 39, and the entry
  // begins at 42.
  const int field_column = static_cast<int>(prompt.size()) + 7;
  std::string field(typed);
  field.resize(2, ' ');
  screen.Text(24, 5, prompt, 14).Text(24, field_column, field, 112);
  // The cursor waits behind what has been typed, which is the first cell when nothing has been.
  screen.CursorAt(24, field_column + static_cast<int>(typed.size())).CursorVisible(true);
  return LocksUnknown(screen);
}

ExpectedScreen TotalsScreen(std::string_view table_name, std::string_view date_text,
                            int field_count, long record_count, int transferred) {
  ExpectedScreen screen;
  TableHeadings(screen, table_name, date_text, field_count, record_count);
  screen.Text(4, 1, "Field Name  Data", 112);
  // A table that announces no records shows no percentage.
  if (record_count > 0) screen.Text(10, 29, "100% records processed", 15);
  // Row 22 is coloured over its full width first, and the centred text is then laid on it.
  screen.Colour(22, 1, 80, 14);
  screen.Centred(22, "Total records transfered: " + RightAligned(transferred, 6, true), 14);
  screen.Centred(24, "Press <Enter> to Continue", 15).CursorVisible(false);
  return LocksUnknown(screen);
}

// Both pads and cuts to the 12 bytes of a list entry: "A.DBF" gains seven blanks, and
// "MEMBERS_1993.DBF" loses its extension.
std::string Entry(std::string name) {
  name.resize(12, ' ');
  return name;
}

std::string ShownName(const TableOnTheRoad& table) {
  const std::string entry = Entry(table.listed);
  return table.typed_path.empty() ? entry : Capitals(table.typed_path) + "\\" + entry;
}

// Goes from the first prompt to the question for the first field, declining to print on each page.
// The table must be the only one listed and must have at least one field, since the last step
// names the first one.
std::vector<Step> RoadToTheMapping(const TableOnTheRoad& table) {
  const std::string path = Capitals(table.typed_path);
  std::vector<Step> steps = {{"", PathPromptScreen()}};
  // The path is typed without <Enter>, so the prompt can be compared before the list replaces it.
  if (!path.empty()) steps.push_back({table.typed_path, PathPromptScreen(path)});
  steps.push_back({"<Enter>", PickListScreen(path, {Entry(table.listed)}, 1)});
  const std::string shown = ShownName(table);
  const std::size_t count = table.fields.size();
  std::string keys = "<Enter>";
  // <Enter> in the pick list opens the first page and "n" each later one. Twenty fields give pages
  // starting at 0 and 19 with 19 fields and 1; the "n" left over leads to the mapping.
  for (std::size_t first = 0; first < count; first += kFieldsOnAPage) {
    steps.push_back({keys, StructureScreen(shown, kDate, table.fields, table.records, first,
                                           std::min(kFieldsOnAPage, count - first))});
    keys = "n";
  }
  steps.push_back({keys, MappingScreen(shown, kDate, static_cast<int>(count), table.records,
                                       table.fields.front().name)});
  return steps;
}

::testing::AssertionResult WalkToTheStructure(PtySession& session) {
  // A wait that runs out is reported with a dump of the session, which shows what stood there
  // instead.
  if (!session.WaitForText(6, "Type PATH")) {
    return ::testing::AssertionFailure() << "no path prompt\n" << session.Dump();
  }
  session.Type("<Enter>");
  if (!session.WaitForText(23, "Use Cursor Keys")) {
    return ::testing::AssertionFailure() << "no pick list\n" << session.Dump();
  }
  session.Type("<Enter>");
  // Returns as soon as the key is sent. The structure may not be drawn yet, so the caller has to
  // wait for it.
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WalkToTheMapping(PtySession& session, int field_count) {
  if (auto walked = WalkToTheStructure(session); !walked) return walked;
  const int per_page = static_cast<int>(kFieldsOnAPage);
  for (int first = 1; first <= field_count; first += per_page) {
    const std::string number = RightAligned(first, 5);
    // Two signs are needed before typing. The number at the start of row 5 tells this page from
    // the one before, as 20 from 1, and the question on row 24 shows that the page is waiting for
    // an answer. With the question alone, the old page could pass for the new one.
    if (!session.WaitFor([&] {
          return session.RowCp437(5).rfind(number, 0) == 0 &&
                 session.RowCp437(24).find(" Print screen (Y)?") != std::string::npos;
        })) {
      return ::testing::AssertionFailure() << "no structure page from field " << first << "\n"
                                           << session.Dump();
    }
    session.Type("n");
  }
  // With no fields there is neither a page nor a mapping question to wait for, so success then
  // means only that the table was chosen.
  if (field_count > 0 && !session.WaitForText(24, "    Enter NUMBER")) {
    return ::testing::AssertionFailure() << "no mapping prompt\n" << session.Dump();
  }
  return ::testing::AssertionSuccess();
}

// Maps the one field to Company Name, answer 4. after_mapping may be the totals or a refusal, as
// long as <Enter> leads from it to the closing question.
std::vector<Step> OneFieldRoad(std::string_view listed_name, const ListedField& field, long records,
                               const ExpectedScreen& after_mapping) {
  std::vector<Step> steps = RoadToTheMapping({"", std::string(listed_name), {field}, records});
  steps.push_back({"4<Enter>", after_mapping});
  steps.push_back({"<Enter>", ClosingQuestionScreen()});
  steps.push_back({"n", ExitBannerScreen()});
  return steps;
}

ExpectedScreen ProblemScreen(std::string_view what, std::string_view why) {
  ExpectedScreen screen;
  screen.Centred(5, std::string(what), 14)
      .Centred(7, std::string(why), 15)
      .Centred(24, "Press <Enter> to Continue", 15);
  return LocksUnknown(screen);
}

ExpectedScreen ExistingContactFileScreen(std::string_view output_name) {
  ExpectedScreen screen;
  screen.Centred(5, std::string(output_name) + " exists!", 14);
  screen.Centred(
      7, "You MUST delete the current " + std::string(output_name) + " before you continue", 14);
  screen.Centred(23, " Delete this file (Y/N)? ", 112).CursorVisible(false);
  return LocksUnknown(screen);
}

// Numbers are binary and text is padded with blanks, so an empty text field is a run of blanks and
// not of zeros.
std::string ContactBytes(const Contact& contact) {
  // Starting from zeros settles the bytes no field covers: 238 and 239, and the last four from 258
  // on.
  std::string record(262, '\0');
  PutNumber(record, 0, 2, contact.number);
  PutNumber(record, 2, 2, contact.category);
  PutText(record, 4, 12, contact.id);
  PutText(record, 16, 30, contact.company);
  PutText(record, 46, 20, contact.first_name);
  PutText(record, 66, 20, contact.last_name);
  PutText(record, 86, 20, contact.title);
  PutText(record, 106, 25, contact.street1);
  PutText(record, 131, 25, contact.street2);
  PutText(record, 156, 30, contact.city);
  PutText(record, 186, 2, contact.state);
  PutText(record, 188, 10, contact.zip);
  PutText(record, 198, 12, contact.phone1);
  PutText(record, 210, 12, contact.phone2);
  PutText(record, 222, 12, contact.fax);
  PutNumber(record, 234, 2, contact.user1);
  PutNumber(record, 236, 2, contact.user2);
  PutText(record, 240, 12, contact.link_id);
  PutNumber(record, 252, 2, contact.user3);
  // Four bytes, where the other numbers have two: the menu lets this one go up to 999999999, far
  // beyond what two bytes hold.
  PutNumber(record, 254, 4, contact.user4);
  return record;
}

}  // namespace tabvert::e2e
