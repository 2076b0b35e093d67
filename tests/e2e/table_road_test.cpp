// A table's road on a real terminal: the path prompt, the pick list, the structure screen and
// its print question, the field mapping, the conversion and its totals, and the contact file
// it leaves, compared byte for byte with the records the table must give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dbf_builder.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

// A table of customers with a field of every type, a deleted record between live ones, and
// values that test the decoding on the way into the contact record.
DbfBuilder Customers() {
  // Three things below follow this table and must change with it: kCustomerFields gives its
  // layout, kCustomerAnswers one answer per field, and CustomerContacts() the records that come
  // out.
  DbfBuilder table;
  // Record() takes its values in the order of the Field() calls, and a second argument of true
  // marks the record deleted. The screens therefore show 4 records in the heading, while the
  // totals report 3 transferred.
  table.Date(93, 3, 3)
      .Field("NAME", 'C', 20)
      .Field("COMPANY", 'C', 25)
      .Field("CITY", 'C', 15)
      .Field("STATE", 'C', 2)
      .Field("AMOUNT", 'N', 10, 2)
      .Field("JOINED", 'D', 8)
      .Field("ACTIVE", 'L', 1)
      .Field("CATEGORY", 'N', 3)
      .Record({"Ann Smith", "ACME", "Springfield", "IL", "12.50", "19931224", "T", "5"})
      .Record({"Gone Away", "OLD CO", "Nowhere", "XX", "1", "19800101", "T", "1"}, true)
      .Record({"Bob Jones", "TOOLS", "Shelbyville", "MI", "-3.75", "20010102", "N", "120"})
      .Record({"Cy Young", "", "Capital City", "", "", "", "Y", "99"});
  return table;
}

// The same eight fields in the same order as Customers() declares them, in the form the screen
// builders take. AMOUNT alone names its decimals, 2; CATEGORY is numeric too and leaves them out.
const std::vector<ListedField> kCustomerFields = {
    {"NAME", 'C', 20},      {"COMPANY", 'C', 25}, {"CITY", 'C', 15},  {"STATE", 'C', 2},
    {"AMOUNT", 'N', 10, 2}, {"JOINED", 'D', 8},   {"ACTIVE", 'L', 1}, {"CATEGORY", 'N', 3},
};

// NAME to Last Name, COMPANY to Company Name, CITY to City, STATE to State, AMOUNT to User1,
// JOINED to ID Number, ACTIVE to LinkID, CATEGORY to Category. Two digits end the entry by
// themselves; one digit needs Enter.
const std::vector<std::string> kCustomerAnswers = {"6<Enter>", "4<Enter>", "10", "11",
                                                   "16",       "3<Enter>", "19", "2<Enter>"};

// What those answers must make of the three live records.
std::string CustomerContacts() {
  // Contact numbers count the records written, not their places in the table: Ann, Bob and Cy
  // stand first, third and fourth there but become 1, 2 and 3.
  Contact ann;
  ann.number = 1;
  ann.category = 5;  // 5.0000
  // JOINED holds year, month and day as 19931224; the contact takes month, day and the last two
  // digits of the year, with slashes between.
  ann.id = "12/24/93";
  ann.company = "ACME";
  ann.last_name = "Ann Smith";
  ann.city = "Springfield";
  ann.state = "IL";
  ann.user1 = 12;  // 12.5000, the fraction cut off
  // A logical value arrives as text, not as a number: T and Y give "-1", N gives "0".
  ann.link_id = "-1";
  Contact bob;
  bob.number = 2;    // the deleted record leaves no gap
  bob.category = 0;  // 120 is out of range
  bob.id = "01/02/01";
  bob.company = "TOOLS";
  bob.last_name = "Bob Jones";
  bob.city = "Shelbyville";
  bob.state = "MI";
  bob.user1 = 0;  // -3 is out of range
  bob.link_id = "0";
  Contact cy;
  // Company, state and user1 are not set here, because COMPANY, STATE and AMOUNT are blank in Cy's
  // record. His category of 99 is still taken, where Bob's 120 is not.
  cy.number = 3;
  cy.category = 99;
  cy.id = "/  /";  // a blank date, trimmed
  cy.last_name = "Cy Young";
  cy.city = "Capital City";
  cy.link_id = "-1";
  // The file is the plain joining of its records in table order, with nothing before, between or
  // after them.
  return ContactBytes(ann) + ContactBytes(bob) + ContactBytes(cy);
}

// Steps from the structure screen's question through the mapping to the totals.
std::vector<Step> MapAndConvert(std::string_view table_name, const std::vector<ListedField>& fields,
                                long records, const std::vector<std::string>& answers,
                                int transferred, std::string_view first_keys = "n") {
  // A step holds the keys to type and the screen they must lead to, so an answer belongs to the
  // step after the screen that asks for it. With the customers, "n" leads to the question for
  // NAME, "6<Enter>" typed there leads to the one for COMPANY, and "2<Enter>", typed for CATEGORY,
  // leads to the totals.
  std::vector<Step> steps;
  std::string keys(first_keys);
  // One answer is read per field, so answers must be at least as long as fields.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    steps.push_back({keys, MappingScreen(table_name, kDate, static_cast<int>(fields.size()),
                                         records, fields[i].name)});
    // Kept for the next round; after the last field it is what brings up the totals.
    keys = answers[i];
  }
  // records is the count from the table's header and goes into the heading, while transferred is
  // the count of contacts written. For the customers these are 4 and 3.
  steps.push_back({keys, TotalsScreen(table_name, kDate, static_cast<int>(fields.size()), records,
                                      transferred)});
  return steps;
}

// Joins hand-written steps and steps made by helpers into the one list that RunSteps takes,
// keeping their order.
std::vector<Step> Concatenated(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- The whole road, on every terminal and locale ----

class WholeRoadTest : public ::testing::TestWithParam<Terminal> {};

// Walks a full conversion once per terminal, then looks at the disk: the contact file has the
// right bytes, the table is as it was, and nothing else has appeared in the directory.
TEST_P(WholeRoadTest, FromThePathPromptToTheContactFile) {
  const Terminal& terminal = GetParam();
  TempDir directory;
  const DbfBuilder customers = Customers();
  WriteTable(directory.File("CUSTOMER.DBF"), customers);
  // A second table gives <Down> somewhere to go. Its small letters show that the list takes .dbf
  // as well as .DBF and keeps the name as it is on disk.
  WriteTable(directory.File("zeta.dbf"), DbfBuilder().Field("X", 'C', 1).Record({"x"}));
  WriteFile(directory.File("notes.txt"), "not a table");
  std::filesystem::create_directory(directory.File("ARCHIVE.DBF"));  // directories never show
  // Read before the program starts, so that the comparison at the end shows whether the run
  // touched the table.
  const auto table_before = ReadFile(directory.File("CUSTOMER.DBF"));

  // In the order the list must show them. notes.txt and the directory ARCHIVE.DBF are absent, so
  // either one turning up makes the first pick list differ.
  const std::vector<std::string> entries = {Entry("CUSTOMER.DBF"), Entry("zeta.dbf")};
  auto session = StartTabvert(directory, terminal);
  // Eight fields fit on one structure page, hence first field 0 and count 8. The 4 in each heading
  // includes the deleted record; the 3 is what the conversion writes.
  const std::vector<Step> steps = Concatenated({
      {
          {"", PathPromptScreen()},
          {"<Enter>", PickListScreen("", entries, 1)},
          {"<Down>", PickListScreen("", entries, 2)},
          {"<Up>", PickListScreen("", entries, 1)},
          {"<Enter>", StructureScreen("CUSTOMER.DBF", kDate, kCustomerFields, 4, 0, 8)},
      },
      MapAndConvert("CUSTOMER.DBF", kCustomerFields, 4, kCustomerAnswers, 3),
      {
          {"<Enter>", ClosingQuestionScreen()},
          {"n", ExitBannerScreen()},
      },
  });
  // An assertion that stops the test, since the checks of the files below mean nothing if the
  // conversion was not walked to its end.
  ASSERT_TRUE(RunSteps(*session, steps, terminal.Ascii()));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));

  const auto contacts = ReadFile(directory.File("CUSTOMER.KRV"));
  ASSERT_TRUE(contacts.has_value()) << "no contact file";
  // The size is checked apart from the content, so that a missing or surplus record shows up as a
  // number: three live records of 262 bytes make 786.
  EXPECT_EQ(contacts->size(), 3u * 262u);
  // Compared inside EXPECT_TRUE, which prints the short message on failure; EXPECT_EQ would print
  // both binary strings.
  EXPECT_TRUE(*contacts == CustomerContacts()) << "the contact file differs";
  EXPECT_EQ(ReadFile(directory.File("CUSTOMER.DBF")), table_before) << "the table was changed";
  // The whole listing is compared, so a work file or log left behind fails the test just as a
  // missing contact file does.
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"ARCHIVE.DBF", "CUSTOMER.DBF", "CUSTOMER.KRV", "notes.txt",
                                      "zeta.dbf"}));
}

// The last argument names each instance after its terminal, so a failure tells which one it was.
// The names must differ from one another, as GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Terminals, WholeRoadTest, ::testing::ValuesIn(AllTerminals()),
                         [](const auto& test_info) { return TerminalName(test_info.param); });

// ---- Pages, quitting and choosing nothing ----

TEST(TableRoadTest, TwentyFieldsTakeTwoPagesAndEscAtTheMappingWritesNothing) {
  TempDir directory;
  DbfBuilder wide;
  // Twenty fields are one more than the 19 a structure page holds, so the second page carries a
  // single field.
  wide.Date(93, 3, 3).CharacterFields(20, 4).Record({"a"});
  WriteTable(directory.File("WIDE.DBF"), wide);
  std::vector<ListedField> fields;
  // CharacterFields(20, 4) names its fields F1 to F20; this list repeats those names and the width
  // for the screen builders.
  for (int i = 1; i <= 20; ++i) fields.push_back({"F" + std::to_string(i), 'C', 4});

  auto session = StartTabvert(directory, Terminal{});
  // A name on the structure and mapping screens keeps the padding of its 12-character list entry,
  // so the 8 characters of WIDE.DBF are followed by four blanks. CUSTOMER.DBF fills the 12 exactly
  // and needs none.
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("WIDE.DBF")}, 1)},
                           {"<Enter>", StructureScreen("WIDE.DBF    ", kDate, fields, 1, 0, 19)},
                           // Esc and Q at the print question go on to the next page.
                           {"<Esc>", StructureScreen("WIDE.DBF    ", kDate, fields, 1, 19, 1)},
                           {"q", MappingScreen("WIDE.DBF    ", kDate, 20, 1, "F1")},
                           {"<Esc>", ClosingQuestionScreen()},
                           // Another cycle starts afresh from the path prompt.
                           {"y", PathPromptScreen()},
                           {"<Esc>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  // Leaving at the first mapping question must not leave even an empty contact file behind.
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"WIDE.DBF"});
}

// The first cycle chooses the table and leaves at the mapping, which makes the earlier choice the
// title speaks of. The next two cycles press <Home> and a plain letter in the list, and both must
// end in the same rejection rather than move the highlight or be ignored.
TEST(TableRoadTest, AKeyOtherThanEnterInThePickListRejectsWithThereAfterAnEarlierChoice) {
  TempDir directory;
  WriteTable(directory.File("ONE.DBF"), DbfBuilder().Date(93, 3, 3).Field("A", 'C', 3));
  auto session = StartTabvert(directory, Terminal{});
  // The members are the typed path, the listed name, the fields and the record count. An empty
  // path means <Enter> at the prompt, and this table holds no records.
  std::vector<Step> steps = RoadToTheMapping({"", "ONE.DBF", {{"A", 'C', 3}}, 0});
  // The first rejection is left with <Enter> and the second with q, so both keys are shown to lead
  // on to the closing question.
  steps.insert(steps.end(), {
                                {"<Esc>", ClosingQuestionScreen()},
                                {"y", PathPromptScreen()},
                                {"<Enter>", PickListScreen("", {Entry("ONE.DBF")}, 1)},
                                {"<Home>", RejectionScreen("there")},
                                {"<Enter>", ClosingQuestionScreen()},
                                {"y", PathPromptScreen()},
                                {"<Enter>", PickListScreen("", {Entry("ONE.DBF")}, 1)},
                                {"x", RejectionScreen("there")},
                                {"q", ClosingQuestionScreen()},
                                {"n", ExitBannerScreen()},
                            });
  ASSERT_TRUE(RunSteps(*session, steps, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"ONE.DBF"});
}

TEST(TableRoadTest, AFileThatIsNotADbaseThreeTableIsRejectedByItsName) {
  TempDir directory;
  // No date is set, because the table is turned away before a screen that would show it.
  WriteTable(directory.File("A.DBF"), DbfBuilder().Version(0x83).Field("A", 'C', 3));
  auto session = StartTabvert(directory, Terminal{});
  // The rejection comes straight after the choice in the list: neither the structure nor the
  // mapping is shown, and <Enter> leads to the closing question as after other ends of a cycle.
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("A.DBF")}, 1)},
                           // The list entry's seven blanks stand between name and sentence.
                           {"<Enter>", RejectionScreen("A.DBF       ")},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"A.DBF"});
}

// A name longer than a list entry is named whole, so that the sentence names a file that is
// there (the list shows it cut to 12 characters).
TEST(TableRoadTest, ALongNameIsRejectedWhole) {
  TempDir directory;
  // The name has 16 characters. The list shows the first 12, MEMBERS_1993, without the extension,
  // so a rejection built from the list entry would name a file that does not exist.
  WriteTable(directory.File("MEMBERS_1993.DBF"), DbfBuilder().Version(0x83).Field("A", 'C', 3));
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("MEMBERS_1993")}, 1)},
                           {"<Enter>", RejectionScreen("MEMBERS_1993.DBF")},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// Started with --any-version, the same table of another version goes on to its structure and
// the mapping.
TEST(TableRoadTest, AnyVersionTakesATableOfAnotherVersion) {
  TempDir directory;
  // The version byte is the one the rejection tests use. Only the date is added, since this time
  // the headings are reached and show it.
  WriteTable(directory.File("A.DBF"), DbfBuilder().Version(0x83).Date(93, 3, 3).Field("A", 'C', 3));
  auto session = StartTabvert(directory, Terminal{}, {}, {"--any-version"});
  // The structure and mapping screens expected here are the ordinary ones; the option adds no
  // notice of its own.
  std::vector<Step> steps = RoadToTheMapping({"", "A.DBF", {{"A", 'C', 3}}, 0});
  steps.insert(steps.end(), {
                                {"<Esc>", ClosingQuestionScreen()},
                                {"n", ExitBannerScreen()},
                            });
  ASSERT_TRUE(RunSteps(*session, steps, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// Three spellings meet here: the directory is data on disk and is typed that way, the screen shows
// it as DATA, and the file keeps its own mixed case in the list and the headings.
TEST(TableRoadTest, ATypedPathIsShownInCapitalsListedWithoutRegardToCaseAndOfferedAgain) {
  TempDir directory;
  std::filesystem::create_directory(directory.File("data"));
  WriteTable(directory.File("data/Shop.dbf"), DbfBuilder().Date(93, 3, 3).Field("A", 'C', 3));
  auto session = StartTabvert(directory, Terminal{});
  const TableOnTheRoad shop = {"data", "Shop.dbf", {{"A", 'C', 3}}, 0};
  // Checks the helper before its result is relied on. The path is put in capitals and joined by a
  // backslash, while the name stays as listed and is padded: 8 characters and four blanks.
  ASSERT_EQ(ShownName(shop), "DATA\\Shop.dbf    ");
  std::vector<Step> steps = RoadToTheMapping(shop);
  // After the first cycle the prompt already holds the directory used before, now ending in a
  // backslash, where a first prompt is empty.
  steps.insert(steps.end(),
               {
                   {"<Esc>", ClosingQuestionScreen()},
                   {"y", PathPromptScreen("DATA\\", 0)},  // the cursor on the first cell
                   {"<Esc>", ClosingQuestionScreen()},
                   {"n", ExitBannerScreen()},
               });
  ASSERT_TRUE(RunSteps(*session, steps, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// Started with a directory, the program behaves as if started there: Enter lists it and a
// relative path typed is taken from it, however long the directory's own name.
TEST(TableRoadTest, ADirectoryArgumentIsWhereEnterListsAndTypedPathsStart) {
  TempDir directory;
  // 47 characters, against the 28 cells of the path field. The first pick list must still show an
  // empty field, so the starting directory is not carried through it.
  const std::string start = "a-starting-directory-longer-than-the-path-field";
  std::filesystem::create_directories(directory.File(start + "/inner"));
  WriteTable(directory.File(start + "/OUTER.DBF"), DbfBuilder().Field("A", 'C', 3));
  WriteTable(directory.File(start + "/inner/Deep.dbf"), DbfBuilder().Field("A", 'C', 3));
  // A table one level above the starting directory. If the argument were ignored, <Enter> would
  // list this one in place of OUTER.DBF.
  WriteTable(directory.File("ELSEWHERE.DBF"), DbfBuilder().Field("A", 'C', 3));
  // The session is given the parent directory, and the argument is a path relative to it.
  auto session = StartTabvert(directory, Terminal{}, directory.path(), {start});
  // After a cycle that typed no path the prompt comes back empty. Then inner is looked up below
  // the starting directory, and its pick list shows it as INNER.
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("OUTER.DBF")}, 1)},
                           {"<Esc>", ClosingQuestionScreen()},
                           {"y", PathPromptScreen()},
                           {"inner<Enter>", PickListScreen("INNER", {Entry("Deep.dbf")}, 1)},
                           {"<Esc>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// ---- Tables whose header does not match the file, or holds too many contacts ----

// Records announced but not held, or held only in part (the end-of-file marker and the last
// letter cut off, 3 bytes of the third record left), are not invented, and the totals say so.
TEST(TableRoadTest, RecordsAnnouncedButNotHeldAreNotInventedAndTheTotalsSaySo) {
  struct Case {
    const char* name;
    DbfBuilder table;
    long announced;
    std::string left_over;  // the note on row 21
  };
  DbfBuilder two;
  two.Date(93, 3, 3).Field("A", 'C', 3).Record({"abc"}).Record({"def"});
  DbfBuilder three = two;
  three.Record({"ghi"});
  const Case cases[] = {
      {"SHORT.DBF", DbfBuilder(two).RecordCount(5), 5, ""},
      {"CUT.DBF", DbfBuilder(three).TruncateTo(three.Bytes().size() - 2), 3,
       "3 bytes after the last whole record were left out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    WriteTable(directory.File(c.name), c.table);
    ExpectedScreen totals = TotalsScreen(
        std::string(c.name).append(12 - std::string(c.name).size(), ' '), kDate, 1, c.announced, 2);
    totals.Centred(
        20, "The header announced " + std::to_string(c.announced) + " records; the file held 2.",
        15);
    if (!c.left_over.empty()) totals.Centred(21, c.left_over, 15);
    auto session = StartTabvert(directory, Terminal{});
    ASSERT_TRUE(
        RunSteps(*session, OneFieldRoad(c.name, {"A", 'C', 3}, c.announced, totals), false));
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
    Contact first;
    first.number = 1;
    first.company = "abc";
    Contact second;
    second.number = 2;
    second.company = "def";
    const std::string contact_file =
        std::string(c.name).substr(0, std::string(c.name).find('.')) + ".KRV";
    EXPECT_EQ(ReadFile(directory.File(contact_file)), ContactBytes(first) + ContactBytes(second));
  }
}

// The table is cut short by another program while the mapping dialog waits, after the program
// has opened it: the conversion that follows fails, leaves no contact file and says why.
TEST(TableRoadTest, ATableCutShortAfterItWasOpenedFailsItsConversion) {
  TempDir directory;
  DbfBuilder table;
  table.Date(93, 3, 3).Field("A", 'C', 3);
  for (int i = 0; i < 100; ++i) table.Record({"x"});
  WriteTable(directory.File("CUT.DBF"), table);
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session, RoadToTheMapping({"", "CUT.DBF", {{"A", 'C', 3}}, 100}), false));
  std::filesystem::resize_file(directory.File("CUT.DBF"), table.LayoutHeaderLength() + 40 * 4);
  const ExpectedScreen failure =
      ProblemScreen("Cannot read CUT.DBF: the file became shorter while it was read",
                    "No contact file was written.");
  ASSERT_TRUE(RunSteps(
      *session,
      {{"4<Enter>", failure}, {"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}},
      false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"CUT.DBF"});
}

// A table that will be refused is refused before anything is deleted: its contact file is not
// offered for deletion, and its .LOG and .NOT stay. Too many live records are known before
// its structure and mapping are shown.
TEST(TableRoadTest, ARefusedTableLeavesItsContactFileAndCompanions) {
  DbfBuilder big;
  big.Date(93, 3, 3).Field("A", 'C', 1);
  for (int i = 0; i < 32768; ++i) big.Record({"x"});
  const struct {
    const char* what;
    std::string file;
    DbfBuilder table;
    ExpectedScreen refusal;
  } cases[] = {
      {"another version", "notes.dbf",
       DbfBuilder().Version(0x83).Field("A", 'C', 3).Record({"abc"}),
       RejectionScreen("notes.dbf   ")},
      {"more live records than a contact file numbers", "BIG.DBF", big,
       ProblemScreen("BIG.DBF holds more than 32,767 live records",
                     "A contact file holds at most 32,767; nothing was written.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir directory;
    WriteTable(directory.File(c.file), c.table);
    const std::string base = c.file.substr(0, c.file.rfind('.'));
    const std::vector<std::string> kept = {base + ".KRV", base + ".LOG", base + ".NOT"};
    for (const std::string& name : kept) WriteFile(directory.File(name), "old");
    std::vector<std::string> all = kept;
    all.push_back(c.file);
    std::sort(all.begin(), all.end());
    auto session = StartTabvert(directory, Terminal{});
    ASSERT_TRUE(RunSteps(*session,
                         {
                             {"", PathPromptScreen()},
                             {"<Enter>", PickListScreen("", {Entry(c.file)}, 1)},
                             {"<Enter>", c.refusal},
                             {"<Enter>", ClosingQuestionScreen()},
                             {"n", ExitBannerScreen()},
                         },
                         false));
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
    EXPECT_EQ(ListDirectory(directory.path()), all);
    for (const std::string& name : kept) EXPECT_EQ(ReadFile(directory.File(name)), "old") << name;
  }
}

// A table of more records than a contact file numbers, but few of them live, is counted before
// its screens and converts as any other.
TEST(TableRoadTest, ManyRecordsFewOfThemLiveAreCountedAndConverted) {
  TempDir directory;
  DbfBuilder many;
  many.Date(93, 3, 3).Field("A", 'C', 1);
  for (int i = 0; i < 32768; ++i) many.Record({"x"}, i != 0);
  WriteTable(directory.File("MANY.DBF"), many);
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       OneFieldRoad("MANY.DBF", {"A", 'C', 1}, 32768,
                                    TotalsScreen("MANY.DBF    ", kDate, 1, 32768, 1)),
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  Contact only;
  only.number = 1;
  only.company = "x";
  EXPECT_EQ(ReadFile(directory.File("MANY.KRV")), ContactBytes(only));
}

// ---- An existing contact file ----

struct ExistingFileCase {
  // Becomes the last part of the test's name, so it may hold only letters and digits; the keys
  // themselves, such as "<Enter>", could not serve.
  const char* name;
  // What is typed at the question whether to delete the file.
  const char* answer;
  // True when the answer must delete the old files and go on to the structure; false when it must
  // keep them and end the cycle.
  bool deleted;
};

class ExistingContactFileTest : public ::testing::TestWithParam<ExistingFileCase> {};

// Asks the question with old files in place and gives one answer per case. The run stops at the
// mapping even after yes, so the listing at the end shows the deletion alone, with no new contact
// file to hide it.
TEST_P(ExistingContactFileTest, IsDeletedOnlyAfterYes) {
  const ExistingFileCase& test_case = GetParam();
  TempDir directory;
  WriteTable(directory.File("CUSTOMER.DBF"), Customers());
  // Three of these share the contact file's fate: yes deletes CUSTOMER.KRV, CUSTOMER.LOG and
  // CUSTOMER.NOT together. CUSTOMER.TXT has the same base but must survive either answer.
  for (const char* name : {"CUSTOMER.KRV", "CUSTOMER.LOG", "CUSTOMER.NOT", "CUSTOMER.TXT"}) {
    WriteFile(directory.File(name), "old");
  }
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("CUSTOMER.DBF")}, 1)},
                           {"<Enter>", ExistingContactFileScreen("CUSTOMER.KRV")},
                       },
                       false));
  // The bell is waited for on its own, before an answer is typed, so it is known to belong to the
  // question and not to what follows.
  EXPECT_TRUE(session->WaitFor([&] { return session->Bells() == 1; })) << session->Dump();
  std::vector<Step> rest;
  if (test_case.deleted) {
    rest = {
        {test_case.answer, StructureScreen("CUSTOMER.DBF", kDate, kCustomerFields, 4, 0, 8)},
        {"n", MappingScreen("CUSTOMER.DBF", kDate, 8, 4, "NAME")},
        {"<Esc>", ClosingQuestionScreen()},
    };
  } else {
    // Any answer but yes skips the table and goes directly to the closing question.
    rest = {{test_case.answer, ClosingQuestionScreen()}};
  }
  rest.push_back({"n", ExitBannerScreen()});
  ASSERT_TRUE(RunSteps(*session, rest, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  // Still one: the answer and the screens after it must not ring again.
  EXPECT_EQ(session->Bells(), 1);
  const std::vector<std::string> kept =
      test_case.deleted ? std::vector<std::string>{"CUSTOMER.DBF", "CUSTOMER.TXT"}
                        : std::vector<std::string>{"CUSTOMER.DBF", "CUSTOMER.KRV", "CUSTOMER.LOG",
                                                   "CUSTOMER.NOT", "CUSTOMER.TXT"};
  EXPECT_EQ(ListDirectory(directory.path()), kept);
  // The name alone would not show a file emptied or written anew, so the content is compared as
  // well.
  EXPECT_EQ(ReadFile(directory.File("CUSTOMER.TXT")), "old");
}

// A small y must count as yes. The other three stand for a plain no, the bare <Enter> and <Esc>,
// and each must leave the files alone.
INSTANTIATE_TEST_SUITE_P(Answers, ExistingContactFileTest,
                         ::testing::Values(ExistingFileCase{"SmallY", "y", true},
                                           ExistingFileCase{"N", "N", false},
                                           ExistingFileCase{"Enter", "<Enter>", false},
                                           ExistingFileCase{"Esc", "<Esc>", false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// ---- A printer that never becomes ready ----

bool LinePrinterPresent() {
  // The contents of info are not used; stat() returning 0 is enough to tell that the path exists.
  // The word struct is needed because a function has the same name.
  struct stat info {};
  return stat("/dev/usb/lp0", &info) == 0 || stat("/dev/lp0", &info) == 0;
}

// Answers the print question with y where no printer can become ready. The program must ask three
// times, then go on as if printing had been declined, and afterwards leave without the question
// about another cycle.
TEST(TableRoadTest, GivingUpOnThePrinterStillConvertsThenEndsWithoutTheClosingQuestion) {
  // With a real device the program might print, and the requests expected below would not appear.
  if (LinePrinterPresent()) GTEST_SKIP() << "this machine has a line printer the test would use";
  TempDir directory;
  WriteTable(directory.File("CUSTOMER.DBF"), Customers());
  auto session = StartTabvert(directory, Terminal{});
  ExpectedScreen structure = StructureScreen("CUSTOMER.DBF", kDate, kCustomerFields, 4, 0, 8);
  std::vector<Step> steps = {
      {"", PathPromptScreen()},
      {"<Enter>", PickListScreen("", {Entry("CUSTOMER.DBF")}, 1)},
      {"<Enter>", structure},
  };
  // Three tests of the printer, each followed by the request to switch it on and a bell.
  structure.rows.erase(24);
  // Row 24 held the print question in the copied screen, which is why it was removed first. The
  // rest of the structure page must stay as it was while the request is shown.
  structure.Centred(24, " Turn Printer ON! \xFE Press <Enter> ", 112);
  // The requests look alike, so the count of bells is what tells one from the next. The y typed at
  // the print question brings the first, and an <Enter> each the second and third.
  for (int bell = 1; bell <= 3; ++bell) {
    ExpectedScreen request = structure;
    request.bells = bell;
    steps.push_back({bell == 1 ? "y" : "<Enter>", request});
  }
  // The <Enter> given as the first keys answers the third request and leads to the mapping of
  // NAME, where the ordinary road has "n".
  std::vector<Step> conversion =
      MapAndConvert("CUSTOMER.DBF", kCustomerFields, 4, kCustomerAnswers, 3, "<Enter>");
  steps.insert(steps.end(), conversion.begin(), conversion.end());
  // From the totals straight to the exit banner; the ordinary road has the closing question in
  // between.
  steps.push_back({"<Enter>", ExitBannerScreen()});
  ASSERT_TRUE(RunSteps(*session, steps, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(session->Bells(), 3);
  // Giving up on the printer must not cost any data: the file is the same as in the run without
  // printing.
  EXPECT_EQ(ReadFile(directory.File("CUSTOMER.KRV")), CustomerContacts());
}

// ---- Names outside ASCII ----

// Tables whose names hold an accented small letter, an accented capital and letters code page
// 437 lacks: each is listed, converted, and its contact file takes the table's real base. In
// the C locale the same names are shown byte for byte and opened unchanged.
class NonAsciiNamesTest : public ::testing::TestWithParam<Terminal> {};

// Converts the three tables in one session, a cycle each, and then reads each contact file under
// its name on disk. The same test runs in both locales, and only the names expected on the screen
// differ.
TEST_P(NonAsciiNamesTest, EachTableConvertsIntoAContactFileOfItsRealBase) {
  const Terminal& terminal = GetParam();
  struct Table {
    std::string on_disk;  // UTF-8
    std::string shown;    // in code page 437, as a UTF-8 terminal shows it
    // The base on disk with .KRV in capitals, whatever the case of the table's own extension.
    std::string contact;
    // A different letter in each table, so that a contact file written from the wrong table is
    // noticed.
    std::string value;
  };
  // The order is that of the list on the screen, as the loops below use the index to find an
  // entry. In the second shown name the C is written \x43, because a C right after \x90 would be
  // read as another hexadecimal digit of that escape.
  const std::vector<Table> tables = {
      {"caf\u00E9.dbf", "caf\x82.dbf", "caf\u00E9.KRV", "c"},
      {"\u00C9COLE.DBF", "\x90\x43OLE.DBF", "\u00C9COLE.KRV", "e"},  // E acute, then COLE
      {"\u0436\u0443\u043A.dbf", "\xFE\xFE\xFE.dbf", "\u0436\u0443\u043A.KRV", "z"},
  };
  TempDir directory;
  std::vector<std::string> entries;
  for (const Table& table : tables) {
    WriteTable(directory.File(table.on_disk),
               DbfBuilder().Date(93, 3, 3).Field("A", 'C', 3).Record({table.value}));
    // Entry() pads by bytes, which suits both cases because each byte stands for one cell. The
    // first name takes 9 bytes in UTF-8 and gets three blanks in the C locale; in code page 437 it
    // takes 8 and gets four.
    entries.push_back(Entry(terminal.Ascii() ? table.on_disk : table.shown));
  }
  const std::vector<ListedField> fields = {{"A", 'C', 3}};

  auto session = StartTabvert(directory, terminal);
  std::vector<Step> steps = {{"", PathPromptScreen()}};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::string keys = "<Enter>";
    // The highlight starts on the first entry in each cycle, and the contact files made by earlier
    // cycles do not join the list.
    steps.push_back({keys, PickListScreen("", entries, 1)});
    keys.clear();
    // Entry i lies i steps below the first: no <Down> for the first table, two for the third. They
    // are sent together with <Enter>, so the lists in between are not compared.
    for (std::size_t down = 0; down < i; ++down) keys += "<Down>";
    const std::string& name = entries[i];
    steps.push_back({keys + "<Enter>", StructureScreen(name, kDate, fields, 1, 0, 1)});
    steps.push_back({"n", MappingScreen(name, kDate, 1, 1, "A")});
    // Answer 4 is Company Name, which is why the value is looked for in company below.
    steps.push_back({"4<Enter>", TotalsScreen(name, kDate, 1, 1, 1)});
    steps.push_back({"<Enter>", ClosingQuestionScreen()});
    // Every cycle but the last answers y and returns to the path prompt; the last answers n and
    // ends the program.
    steps.push_back(i + 1 < tables.size() ? Step{"y", PathPromptScreen()}
                                          : Step{"n", ExitBannerScreen()});
  }
  ASSERT_TRUE(RunSteps(*session, steps, terminal.Ascii()));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));

  for (const Table& table : tables) {
    Contact contact;
    contact.number = 1;
    contact.company = table.value;
    EXPECT_EQ(ReadFile(directory.File(table.contact)), ContactBytes(contact)) << table.contact;
  }
  // Each table and its contact file, six in all. A contact file made under a changed name would
  // fail the read above, and an additional one would fail here.
  EXPECT_EQ(ListDirectory(directory.path()).size(), 2 * tables.size());
}

// The default terminal and one that differs from it in nothing but the locale.
INSTANTIATE_TEST_SUITE_P(Locales, NonAsciiNamesTest,
                         ::testing::Values(Terminal{}, Terminal{.locale = "C"}),
                         [](const auto& test_info) { return TerminalName(test_info.param); });

// A typed e acute finds the directory of that name, typed small or capital.
TEST(TableRoadTest, ALetterWithAnAccentTypedInThePathFindsItsDirectory) {
  TempDir directory;
  // Only the small letter exists on disk, so the capital typed in the second round has to be
  // matched to it without regard to case.
  std::filesystem::create_directory(directory.File("\u00E9"));
  WriteTable(directory.File("\u00E9/t.dbf"), DbfBuilder().Date(93, 3, 3).Field("A", 'C', 3));
  // Each pair is what is typed, in UTF-8, and the code page 437 byte expected in the path field.
  // The field keeps the letter as typed: the small one stays \x82 and does not become the capital
  // \x90.
  for (const auto& [typed, shown] : {std::pair{"\u00E9", "\x82"}, std::pair{"\u00C9", "\x90"}}) {
    // A new session for each spelling, so that the second prompt does not start with the path of
    // the first. The directory can be shared, as both runs end before a conversion.
    auto session = StartTabvert(directory, Terminal{});
    ASSERT_TRUE(RunSteps(*session,
                         {
                             {"", PathPromptScreen()},
                             {typed, PathPromptScreen(shown)},
                             {"<Enter>", PickListScreen(shown, {Entry("t.dbf")}, 1)},
                             {"<Esc>", ClosingQuestionScreen()},
                             {"n", ExitBannerScreen()},
                         },
                         false))
        << typed;
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  }
}

}  // namespace
}  // namespace tabvert::e2e
