// The screens a table passes on its way from the pick list to the totals, and the contact
// records a conversion must write, built from what the test put into its table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"
#include "screen_expectation.h"
#include "tabvert_run.h"

namespace tabvert::e2e {

// The long date text of a table made with DbfBuilder().Date(93, 3, 3).
inline constexpr std::string_view kDate = "Wednesday, Mar 3, 1993";

// A name as the pick list lists it: padded with blanks to 12 characters.
std::string Entry(std::string name);

// A number right-aligned in width places, with thousands separators when grouped (for the
// small non-negative numbers the cases show).
std::string RightAligned(long value, int width, bool grouped = false);

// One field as the structure screen lists it.
struct ListedField {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

// The pick list over the path prompt: entries are the 12-character list entries.
ExpectedScreen PickListScreen(std::string_view typed_path, const std::vector<std::string>& entries,
                              int highlighted);

// Rows 1 to 3 of every page from the structure screen to the totals.
ExpectedScreen& TableHeadings(ExpectedScreen& screen, std::string_view table_name,
                              std::string_view date_text, int field_count, long record_count);

// One page of the structure screen, its fields numbered from first_number, with the print
// question.
ExpectedScreen StructureScreen(std::string_view table_name, std::string_view date_text,
                               const std::vector<ListedField>& all_fields, long record_count,
                               std::size_t first_on_page, std::size_t count_on_page);

// The mapping list with the prompt for this field name.
ExpectedScreen MappingScreen(std::string_view table_name, std::string_view date_text,
                             int field_count, long record_count, std::string_view field_name,
                             std::string_view typed = "");

// The end of the conversion run with the totals under it.
ExpectedScreen TotalsScreen(std::string_view table_name, std::string_view date_text,
                            int field_count, long record_count, int transferred);

// " <name> exists!" and the delete question.
ExpectedScreen ExistingContactFileScreen(std::string_view output_name);

// A page of the program's own about a failure: what failed in yellow on row 5, why or what it
// means in white on row 7, and the key prompt.
ExpectedScreen ProblemScreen(std::string_view what, std::string_view why);

// A table on its way to the mapping prompts: found alone where the path typed leads (the start
// directory when nothing is typed), dated as kDate.
struct TableOnTheRoad {
  std::string typed_path;  // as typed at the path prompt; shown there in capitals
  std::string listed;      // the file's name, the pick list's only entry
  std::vector<ListedField> fields;
  long records = 0;
};

// The name the structure screen and the mapping show for the table: the path shown, a
// backslash and the list entry, or the list entry alone.
std::string ShownName(const TableOnTheRoad& table);

// From the start to the mapping prompt of the table's first field, every screen on the way
// whole: the path prompt, the pick list, each structure page answered with N, the mapping.
std::vector<Step> RoadToTheMapping(const TableOnTheRoad& table);

// The same walk by the texts that mark each screen, for tables whose screens the test does not
// spell out: Enter at the path prompt, Enter on the first entry of the pick list, N at each of
// the structure pages of field_count fields, until the first mapping prompt shows (a table of
// no fields has neither pages nor prompts). WalkToTheStructure stops once the pick list is left.
::testing::AssertionResult WalkToTheStructure(PtySession& session);
::testing::AssertionResult WalkToTheMapping(PtySession& session, int field_count);

// The road of a one-field table (dated as kDate), found alone in the start directory, from the
// path prompt through its structure page and the mapping of its field to 4, then the screen that
// follows, the closing question and the exit banner.
std::vector<Step> OneFieldRoad(std::string_view listed_name, const ListedField& field, long records,
                               const ExpectedScreen& after_mapping);

// A contact record as the conversion writes it.
struct Contact {
  std::int16_t number = 0;
  std::int16_t category = 0;
  std::string id;
  std::string company;
  std::string first_name;
  std::string last_name;
  std::string title;
  std::string street1;
  std::string street2;
  std::string city;
  std::string state;
  std::string zip;
  std::string phone1;
  std::string phone2;
  std::string fax;
  std::int16_t user1 = 0;
  std::int16_t user2 = 0;
  std::string link_id;
  std::int16_t user3 = 0;
  std::int32_t user4 = 0;
};
std::string ContactBytes(const Contact& contact);

}  // namespace tabvert::e2e
