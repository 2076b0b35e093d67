// The commands for scripts, run as processes: convert with every form of its map and every
// usage error, existing contact files, several tables at once; dump's CSV read back, and dump's end
// when its reader leaves; show against the structure screen; and convert against the full-screen
// program on one table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cp437.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

// A deleted record between live ones, a company with a comma, quotes and a letter beyond
// ASCII (0x81 is u with diaeresis), and a category out of range.
DbfBuilder Clients() {
  DbfBuilder table;
  // The order of the fields is what a list such as 6,4,10,2 counts on: NAME gets 6, COMPANY 4,
  // CITY 10 and CATEGORY 2. The true after the second record's values marks that record deleted.
  table.Date(93, 3, 3)
      .Field("NAME", 'C', 20)
      .Field("COMPANY", 'C', 25)
      .Field("CITY", 'C', 15)
      .Field("CATEGORY", 'N', 3)
      .Record({"Ann Smith", "Smith, \"Best\" M\x81nz", "Springfield", "5"})
      .Record({"Gone Away", "OLD CO", "Nowhere", "1"}, true)
      .Record({"Bob Jones", "TOOLS", "Shelbyville", "120"});
  // A copy is handed out, so a test can go on to damage its own table with TruncateTo or Version
  // without touching another's.
  return table;
}

// NAME to Last Name, COMPANY to Company Name, CITY to City, CATEGORY to Category.
std::vector<Contact> ClientContacts() {
  // The deleted record has no contact and uses up no number, so Bob, third in the table, is number
  // 2 here.
  Contact ann;
  ann.number = 1;
  ann.category = 5;
  // The table names no code page and its byte 0x81 is expected unchanged. The escape ends before
  // the n, which is no hexadecimal digit; a letter from a to f in that place would be read as part
  // of it.
  ann.company = "Smith, \"Best\" M\x81nz";
  ann.last_name = "Ann Smith";
  ann.city = "Springfield";
  // Bob's category is left unset on purpose: his 120 is out of range and does not reach the
  // contact file.
  Contact bob;
  bob.number = 2;
  bob.company = "TOOLS";
  bob.last_name = "Bob Jones";
  bob.city = "Shelbyville";
  return {ann, bob};
}

// The records follow each other with nothing between or after them, so comparing a whole file with
// this string also checks the number of records, their order and that nothing trails them.
std::string BytesOf(const std::vector<Contact>& contacts) {
  std::string bytes;
  for (const Contact& contact : contacts) bytes += ContactBytes(contact);
  return bytes;
}

// ---- The forms of the map ----

struct MapCase {
  const char* name;
  // The option itself is in the list, spelled as the case wants it: "--map" and its value are two
  // arguments, "--map=6,4,10,2" is one.
  std::vector<std::string> map;  // the arguments after --map's own
  std::string map_file;          // written as map.txt beside the table when not empty
  bool company_only;             // only COMPANY is mapped
};

class ConvertMapTest : public ::testing::TestWithParam<MapCase> {};

// Each full form of the map must lead to the same two contacts byte for byte; the form that names
// only COMPANY must leave the other mapped values out.
TEST_P(ConvertMapTest, EveryFormGivesTheRecordsItNames) {
  const MapCase& test_case = GetParam();
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  // The program runs in this directory, so "@map.txt" in the arguments finds the file by its bare
  // name.
  if (!test_case.map_file.empty()) WriteFile(directory.File("map.txt"), test_case.map_file);
  std::vector<std::string> arguments = {"convert"};
  arguments.insert(arguments.end(), test_case.map.begin(), test_case.map.end());
  arguments.push_back("CLIENTS.DBF");
  const Finished finished = RunInDirectory(directory.path(), arguments);
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  // The table holds three records, but the deleted one is neither transferred nor counted.
  EXPECT_EQ(finished.out, "CLIENTS.DBF -> CLIENTS.KRV: 2 records transferred\n");
  // Bob's category of 120 is stored as 0.
  EXPECT_EQ(finished.err,
            test_case.company_only ? "" : "tabvert: CLIENTS.DBF: 1 number out of range\n");
  std::vector<Contact> expected = ClientContacts();
  // With only COMPANY mapped, each expected contact is built afresh and keeps just its number and
  // company. CATEGORY is then not read into anything, which is why no number out of range is
  // reported either.
  if (test_case.company_only) {
    for (Contact& contact : expected) {
      Contact company_only;
      company_only.number = contact.number;
      company_only.company = contact.company;
      contact = company_only;
    }
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing binary records. A contact file that
  // could not be read has no value and so compares as different.
  EXPECT_TRUE(ReadFile(directory.File("CLIENTS.KRV")) == BytesOf(expected));
}

// The name of a case becomes the end of its test's name, so it must be unique and made of letters
// and digits. The "File" case mixes a comment line, an empty line, both kinds of line end and
// blanks around a name and its number.
INSTANTIATE_TEST_SUITE_P(
    Forms, ConvertMapTest,
    ::testing::Values(
        MapCase{"List", {"--map", "6,4,10,2"}, "", false},
        MapCase{"ListJoinedToTheOption", {"--map=6,4,10,2"}, "", false},
        MapCase{"PairsInAnyCase", {"-m", "name=6,Company=4,CITY=10,category=2"}, "", false},
        MapCase{"UnnamedFieldsGetNothing", {"--map", "COMPANY=4"}, "", true},
        MapCase{"File",
                {"--map", "@map.txt"},
                "# clients\n\nNAME=6\r\n  company = 4\nCITY=10\nCATEGORY=2\n",
                false},
        // As editors that save UTF-8 may write it: the mark is no part of the first name.
        MapCase{"FileAfterAByteOrderMark",
                {"--map", "@map.txt"},
                "\xEF\xBB\xBFNAME=6\r\nCOMPANY=4\r\nCITY=10\r\nCATEGORY=2\r\n",
                false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// ---- Usage errors: exit 2, one line that names the problem and one that points at the
// command's help, nothing written ----

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  // The line is searched with its newline still on it, so a message that ends in \n, such as "a
  // table of 1 field\n", must also be the end of that line.
  std::string message;  // part of the first line on standard error
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// A usage error is status 2, not the 1 of a table that fails, and it must be found before a file
// is written, whichever of the tables or arguments is at fault.
TEST_P(UsageErrorTest, NamesTheProblemAndWritesNothing) {
  const UsageCase& test_case = GetParam();
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  // Five fields and one field: neither fits a list of four numbers, and ONE.DBF brings out the
  // singular "1 field" in the message.
  WriteTable(directory.File("WIDE.DBF"), DbfBuilder().CharacterFields(5, 3).Record({"a"}));
  WriteTable(directory.File("ONE.DBF"), DbfBuilder().CharacterFields(1, 3).Record({"a"}));
  WriteFile(directory.File("bad.map"), "NAME=6\nCOMPANY\n");
  // The listing is taken once all the inputs exist, so a contact file or a leftover temporary file
  // would show up as a difference at the end.
  const std::vector<std::string> before = ListDirectory(directory.path());
  const Finished finished = RunInDirectory(directory.path(), test_case.arguments);
  EXPECT_EQ(finished.status, 2) << Describe(finished);
  EXPECT_EQ(finished.out, "");
  // With a start position of 0, rfind can only match at the very beginning, so a result of 0 means
  // "starts with" and the rest of the text is not searched.
  EXPECT_EQ(finished.err.rfind("tabvert: ", 0), 0u) << finished.err;
  // Without a newline find gives npos, and npos + 1 wraps to 0: the first line is then empty and
  // the search for the message below fails, as it should.
  const std::string first_line = finished.err.substr(0, finished.err.find('\n') + 1);
  EXPECT_NE(first_line.find(test_case.message), std::string::npos) << finished.err;
  // The first argument is the command, so the hint must point at that command's own help.
  // Comparing all that follows the first line also rules out a second message.
  EXPECT_EQ(finished.err.substr(first_line.size()),
            "Try 'tabvert " + test_case.arguments.front() + " --help'.\n");
  EXPECT_EQ(ListDirectory(directory.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageErrorTest,
    ::testing::Values(
        UsageCase{"NoMap", {"convert", "CLIENTS.DBF"}, "--map is required"},
        UsageCase{"NoTable", {"convert", "--map", "1"}, "no table named"},
        UsageCase{"Dash", {"convert", "--map", "1", "-"}, "standard input"},
        UsageCase{"TooShort",
                  {"convert", "--map", "6,4", "CLIENTS.DBF"},
                  "2 numbers for a table of 4 fields"},
        UsageCase{"OneNumber", {"convert", "--map", "6", "CLIENTS.DBF"}, "lists 1 number for"},
        UsageCase{"EmptyForFields", {"convert", "--map", "", "CLIENTS.DBF"}, "lists no numbers"},
        UsageCase{"OneField", {"convert", "--map", "6,4", "ONE.DBF"}, "a table of 1 field\n"},
        UsageCase{"TooLong", {"convert", "--map", "6,4,0,0,0", "CLIENTS.DBF"}, "5 numbers"},
        UsageCase{"OutOfRange", {"convert", "--map", "6,4,22,0", "CLIENTS.DBF"}, "'22' is not"},
        UsageCase{"Negative", {"convert", "--map", "6,4,-1,0", "CLIENTS.DBF"}, "'-1'"},
        UsageCase{"NotANumber", {"convert", "--map", "6,x,0,0", "CLIENTS.DBF"}, "'x'"},
        UsageCase{"EmptyItem", {"convert", "--map", "6,,0,0", "CLIENTS.DBF"}, "''"},
        UsageCase{"NoSuchName", {"convert", "--map", "NAME=6,PHONE=13", "CLIENTS.DBF"}, "'PHONE'"},
        UsageCase{"PairWithoutName", {"convert", "--map", "NAME=6,=4", "CLIENTS.DBF"}, "'=4'"},
        UsageCase{"PairWithoutNumber", {"convert", "--map", "NAME=", "CLIENTS.DBF"}, "''"},
        UsageCase{"ItemWithoutPair", {"convert", "--map", "NAME=6,CITY", "CLIENTS.DBF"}, "CITY"},
        UsageCase{"NamedTwice", {"convert", "--map", "NAME=6,name=5", "CLIENTS.DBF"}, "twice"},
        // A huge item is quoted by its start, so that the message stays one short line.
        UsageCase{"HugeName",
                  {"convert", "--map", "NAME=6," + std::string(5000, 'X') + "=4", "CLIENTS.DBF"},
                  "no field '" + std::string(40, 'X') + "...'\n"},
        UsageCase{"BadMapFileLine", {"convert", "--map", "@bad.map", "CLIENTS.DBF"}, "line 2"},
        UsageCase{"MissingMapFile", {"convert", "--map", "@none.map", "CLIENTS.DBF"}, "'none.map'"},
        // A map file is the file of the name typed, not one found by the name rules.
        UsageCase{"MapFileByItsName", {"convert", "--map", "@BAD.MAP", "CLIENTS.DBF"}, "'BAD.MAP'"},
        // The second table does not fit the list, so the first is not converted either.
        UsageCase{"ListMustFitEveryTable",
                  {"convert", "--map", "6,4,10,2", "CLIENTS.DBF", "WIDE.DBF"},
                  "WIDE.DBF"},
        UsageCase{"OutputWithTwoTables",
                  {"convert", "--output", "X.KRV", "--map", "1", "CLIENTS.DBF", "WIDE.DBF"},
                  "one table"},
        // The table would be deleted and replaced by its own contact file.
        UsageCase{"OutputOverATable",
                  {"convert", "--force", "--output", "clients.dbf ", "--map", "1", "WIDE.DBF"},
                  "names a table"},
        // Standard output takes the report, and a contact file is whole or not there at all.
        UsageCase{"OutputToStandardOutput",
                  {"convert", "--output", "-", "--map", "6,4,10,2", "CLIENTS.DBF"},
                  "--output '-': a contact file is not written to standard output"},
        // Maps are not joined: the later one would leave the earlier one's fields unmapped.
        UsageCase{"MapTwice",
                  {"convert", "--map", "NAME=6", "-m", "CITY=10", "CLIENTS.DBF"},
                  "--map given more than once"},
        UsageCase{"UnknownOption", {"convert", "--fast", "--map", "1", "CLIENTS.DBF"}, "'--fast'"},
        UsageCase{
            "UnknownOptionOfShow", {"show", "--csv", "CLIENTS.DBF"}, "unknown option '--csv'"},
        UsageCase{"UnknownEncoding",
                  {"dump", "--encoding", "NO-SUCH", "CLIENTS.DBF"},
                  "unknown code page 'NO-SUCH'"},
        UsageCase{"MissingArgument", {"convert", "CLIENTS.DBF", "--map"}, "'--map' needs"},
        UsageCase{"ValueForAFlag",
                  {"convert", "--force=yes", "--map", "1", "CLIENTS.DBF"},
                  "option '--force' takes no value"},
        UsageCase{"ShowWithoutTable", {"show"}, "no table named"},
        UsageCase{
            "JsonAndTemplate", {"show", "--json", "--map-template", "CLIENTS.DBF"}, "together"},
        UsageCase{"ShowOption", {"show", "-x", "CLIENTS.DBF"}, "-x"},
        UsageCase{"DumpTwoFiles", {"dump", "A.KRV", "B.KRV"}, "one contact file"},
        UsageCase{"DumpDash", {"dump", "-"}, "standard input"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// A map file is the file of the name typed, so standard input serves ("-" or /dev/stdin); an
// empty map in any form is the map of a table without fields.
TEST(ConvertCommandTest, AMapFromStandardInputAndEmptyMaps) {
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  // Both names lead to the same pipe. The contact file of the first round is still there in the
  // second, which is why the command line has --force.
  for (const char* name : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    // The backslashes are doubled so that the shell's printf receives \n inside single quotes and
    // makes the line ends itself.
    const Finished piped = RunShellLine(
        directory.path(), std::string("printf 'NAME=6\\nCOMPANY=4\\nCITY=10\\nCATEGORY=2\\n' | ") +
                              "tabvert convert --force --quiet --map @" + name + " CLIENTS.DBF");
    ASSERT_EQ(piped.status, 0) << Describe(piped);
    EXPECT_TRUE(ReadFile(directory.File("CLIENTS.KRV")) == BytesOf(ClientContacts()));
  }
  // Two records without a single field. The table is not empty of records, yet the report is
  // expected to count 0 transferred.
  WriteTable(directory.File("EMPTY.DBF"), DbfBuilder().Record({}).Record({}));
  // The three forms share one directory, so from the second round on EMPTY.KRV already exists and
  // --force is needed.
  for (const std::vector<std::string>& map :
       {std::vector<std::string>{"--map", ""}, {"--map", "@/dev/null"}, {"--map=@-"}}) {
    SCOPED_TRACE(map.back());
    std::vector<std::string> arguments = {"convert", "--force"};
    arguments.insert(arguments.end(), map.begin(), map.end());
    arguments.push_back("EMPTY.DBF");
    const Finished finished = RunInDirectory(directory.path(), arguments);
    EXPECT_EQ(finished.status, 0) << Describe(finished);
    EXPECT_EQ(finished.out, "EMPTY.DBF -> EMPTY.KRV: 0 records transferred\n");
  }
}

// One message, in one sentence, and no contact file.
TEST(ConvertCommandTest, ATableOfTooManyRecordsIsToldInOneSentence) {
  TempDir directory;
  DbfBuilder table;
  table.CharacterFields(1, 1);
  // 32,768 records are one more than the 32,767 a contact file can hold, the smallest table that
  // has to be refused.
  for (int i = 0; i < 32768; ++i) table.Record({"a"});
  WriteTable(directory.File("BIG.DBF"), table);
  const Finished finished = RunInDirectory(directory.path(), {"convert", "--map", "3", "BIG.DBF"});
  // The status is 1 and not 2, because the command line is right and it is the table that cannot
  // be converted.
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.err,
            "tabvert: 'BIG.DBF' holds more than 32,767 live records; a contact file holds at most "
            "32,767; nothing was written\n");
  // The listing includes names that begin with a dot, so a half-written temporary file would be
  // seen here too.
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"BIG.DBF"});
}

// Each command's help tells every option it takes, and what it works on.
TEST(CommandHelpTest, TellsEveryOptionAndArgument) {
  // The words are looked for anywhere in the help text. A new option has to be added here by hand;
  // the test cannot notice one that is in neither place.
  const struct {
    const char* command;
    std::vector<std::string> words;
  } cases[] = {
      {"convert",
       {"Usage: tabvert convert ", "MAP", "TABLE.DBF", "--map", "--force", "--output", "--quiet",
        "--encoding", "--help", "@FILE", "@-"}},
      {"show",
       {"Usage: tabvert show ", "TABLE.DBF", "--json", "--map-template", "--encoding", "--help"}},
      {"dump", {"Usage: tabvert dump ", "FILE.KRV", "TABLE.DBF", "--csv", "--encoding", "--help"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir directory;
    // The directory is empty, so this also shows that asking for help needs no table and is not
    // answered with "no table named".
    const Finished help = RunInDirectory(directory.path(), {c.command, "--help"});
    EXPECT_EQ(help.status, 0) << Describe(help);
    EXPECT_EQ(help.err, "");
    for (const std::string& word : c.words)
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

TEST(ConvertCommandTest, AfterDoubleDashADashedNameIsATable) {
  TempDir directory;
  WriteTable(directory.File("-X.DBF"), Clients());
  // Without the "--" the leading dash would make -X.DBF an option. The contact file keeps the dash
  // in its name as well.
  const Finished finished =
      RunInDirectory(directory.path(), {"convert", "--map", "6,4,10,2", "--", "-X.DBF"});
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_TRUE(ReadFile(directory.File("-X.KRV")) == BytesOf(ClientContacts()));
}

// ---- An existing contact file or companion ----

TEST(ConvertCommandTest, ExistingFilesAreRefusedByNameAndReplacedOnlyWithForce) {
  // Each of the three names is tried alone in a directory of its own, so the refusal must come
  // from that one file and name it.
  for (const char* existing : {"CLIENTS.KRV", "CLIENTS.LOG", "CLIENTS.NOT"}) {
    SCOPED_TRACE(existing);
    TempDir directory;
    WriteTable(directory.File("CLIENTS.DBF"), Clients());
    WriteFile(directory.File(existing), "old");
    // A file with the table's stem but another extension is no companion: it must neither cause
    // the refusal nor be removed by --force.
    WriteFile(directory.File("CLIENTS.TXT"), "old");
    const std::vector<std::string> before = ListDirectory(directory.path());

    const Finished refused =
        RunInDirectory(directory.path(), {"convert", "--map", "6,4,10,2", "CLIENTS.DBF"});
    EXPECT_EQ(refused.status, 1) << Describe(refused);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "tabvert: '" + std::string(existing) + "' exists; --force replaces it\n");
    EXPECT_EQ(ListDirectory(directory.path()), before);
    // The listings compare names only, so the content is checked separately to show that the
    // refused run did not rewrite the file.
    EXPECT_EQ(ReadFile(directory.File(existing)), "old");

    const Finished forced = RunInDirectory(
        directory.path(), {"convert", "--force", "--map", "6,4,10,2", "CLIENTS.DBF"});
    EXPECT_EQ(forced.status, 0) << Describe(forced);
    EXPECT_TRUE(ReadFile(directory.File("CLIENTS.KRV")) == BytesOf(ClientContacts()));
    // With --force an old CLIENTS.LOG or CLIENTS.NOT is gone afterwards and not written anew, so
    // the same three names are left in all three rounds.
    EXPECT_EQ(ListDirectory(directory.path()),
              (std::vector<std::string>{"CLIENTS.DBF", "CLIENTS.KRV", "CLIENTS.TXT"}));
  }
}

// ---- Several tables, one of them damaged ----

TEST(ConvertCommandTest, ADamagedTableFailsAloneAndTheOthersAreConverted) {
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  WriteTable(directory.File("BROKEN.DBF"), Clients().TruncateTo(40));  // cut in a descriptor
  WriteTable(directory.File("OLD.DBF"), Clients().Version(0x02));      // a version no command reads
  // Two records announced and one held: the same note as the totals screen.
  WriteTable(directory.File("short.dbf"), DbfBuilder()
                                              .Field("A", 'C', 3)
                                              .Field("B", 'C', 3)
                                              .Field("C", 'C', 3)
                                              .Field("D", 'N', 3)
                                              .Record({"abc", "def", "ghi", "7"})
                                              .RecordCount(2));
  const Finished finished = RunInDirectory(
      directory.path(),
      {"convert", "--map", "6,4,10,2", "CLIENTS.DBF", "BROKEN.DBF", "short.dbf", "OLD.DBF"});
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.out,
            "CLIENTS.DBF -> CLIENTS.KRV: 2 records transferred\n"
            "short.dbf -> short.KRV: 1 record transferred (the header announced 2 records; "
            "the file held 1)\n");
  EXPECT_EQ(finished.err,
            "tabvert: CLIENTS.DBF: 1 number out of range\n"
            "tabvert: 'BROKEN.DBF' isn't a data base file that Tabvert recognizes\n"
            "tabvert: 'OLD.DBF' isn't a data base file that Tabvert recognizes\n");
  EXPECT_TRUE(ReadFile(directory.File("CLIENTS.KRV")) == BytesOf(ClientContacts()));
  Contact only;
  only.number = 1;
  only.category = 7;
  only.last_name = "abc";
  only.company = "def";
  only.city = "ghi";
  EXPECT_TRUE(ReadFile(directory.File("short.KRV")) == ContactBytes(only));
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"BROKEN.DBF", "CLIENTS.DBF", "CLIENTS.KRV", "OLD.DBF",
                                      "short.KRV", "short.dbf"}));
}

// One line per table for all it lost, in the singular or the plural, after the line on standard
// output; --quiet silences it but not the failures.
TEST(ConvertCommandTest, TellsWhatDidNotGoOverWholeInOneLineUnlessQuiet) {
  TempDir directory;
  WriteTable(directory.File("LOSSY.DBF"), DbfBuilder()
                                              .Version(0x83)
                                              .Field("STATE", 'C', 8)
                                              .Field("USER1", 'N', 6)
                                              .Field("WHEN", 'D', 8)
                                              .Field("NOTES", 'M', 10)
                                              .Record({"Michigan", "99999", "19931301"})
                                              .Record({"Ohio", "12", "ABCDEFGH"})
                                              .Record({"\xC5\x99", "", "19931224"}));
  WriteTable(directory.File("BROKEN.DBF"), Clients().TruncateTo(40));
  const std::vector<std::string> arguments = {"convert",   "--encoding", "UTF-8",     "--map",
                                              "11,16,4,5", "LOSSY.DBF",  "BROKEN.DBF"};
  const Finished told = RunInDirectory(directory.path(), arguments);
  EXPECT_EQ(told.status, 1) << Describe(told);
  EXPECT_EQ(told.out, "LOSSY.DBF -> LOSSY.KRV: 3 records transferred\n");
  EXPECT_EQ(told.err,
            "tabvert: LOSSY.DBF: 2 values cut to fit, 1 number out of range, 2 dates that were "
            "not dates, 1 character without a code page 437 form, memo file 'LOSSY.DBT' not "
            "found (memo values left empty)\n"
            "tabvert: 'BROKEN.DBF' isn't a data base file that Tabvert recognizes\n");

  std::vector<std::string> quiet = arguments;
  quiet.insert(quiet.begin() + 1, {"--force", "--quiet"});
  const Finished silent = RunInDirectory(directory.path(), quiet);
  EXPECT_EQ(silent.status, 1) << Describe(silent);
  EXPECT_EQ(silent.out, told.out);
  EXPECT_EQ(silent.err, "tabvert: 'BROKEN.DBF' isn't a data base file that Tabvert recognizes\n");
}

// With both streams on one pipe, as a script's log has them, each table's line comes before its
// note and before what is said of the next table.
TEST(ConvertCommandTest, LinesAndNotesKeepTheirOrderInOnePipe) {
  TempDir directory;
  const DbfBuilder lossy = DbfBuilder().Field("STATE", 'C', 8).Record({"Michigan"});
  WriteTable(directory.File("A.DBF"), lossy);
  WriteFile(directory.File("BAD.DBF"), std::string(40, 'x'));
  WriteTable(directory.File("B.DBF"), lossy);
  const Finished converted =
      RunShellLine(directory.path(), "tabvert convert --map 11 A.DBF B.DBF 2>&1 | cat");
  EXPECT_EQ(converted.out,
            "A.DBF -> A.KRV: 1 record transferred\n"
            "tabvert: A.DBF: 1 value cut to fit\n"
            "B.DBF -> B.KRV: 1 record transferred\n"
            "tabvert: B.DBF: 1 value cut to fit\n");

  const Finished shown =
      RunShellLine(directory.path(), "tabvert show A.DBF BAD.DBF B.DBF 2>&1 | cat");
  const std::size_t refusal = shown.out.find("tabvert: 'BAD.DBF'");
  ASSERT_NE(refusal, std::string::npos) << shown.out;
  EXPECT_NE(shown.out.rfind("Data Base Name   : A.DBF", refusal), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Data Base Name   : B.DBF", refusal), std::string::npos) << shown.out;
}

TEST(ConvertCommandTest, OutputNamesTheFileAndANameDiffersFromTheFileOnlyInCase) {
  TempDir directory;
  std::filesystem::create_directory(directory.File("data"));
  WriteTable(directory.File("data/Clients.dbf"), Clients());
  // Named in capitals, the table is found and its contact file named as the listing names it.
  const Finished beside =
      RunInDirectory(directory.path(), {"convert", "--map", "6,4,10,2", "DATA/CLIENTS.DBF"});
  EXPECT_EQ(beside.status, 0) << Describe(beside);
  EXPECT_EQ(beside.out, "DATA/CLIENTS.DBF -> DATA/Clients.KRV: 2 records transferred\n");
  EXPECT_TRUE(ReadFile(directory.File("data/Clients.KRV")) == BytesOf(ClientContacts()));

  // The name given with -o is used as written, small letters included, and counts from the working
  // directory, not from the table's folder.
  const Finished elsewhere = RunInDirectory(
      directory.path(), {"convert", "-o", "out.krv", "--map", "6,4,10,2", "data/Clients.dbf"});
  EXPECT_EQ(elsewhere.status, 0) << Describe(elsewhere);
  EXPECT_EQ(elsewhere.out, "data/Clients.dbf -> out.krv: 2 records transferred\n");
  EXPECT_TRUE(ReadFile(directory.File("out.krv")) == BytesOf(ClientContacts()));
}

// ---- dump ----

// The records of an RFC 4180 text, each a list of its fields.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // While this is true, commas and line ends are part of the value. It is set and cleared by
  // single quotes only; a doubled one inside a quoted value leaves it as it is.
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "Smith, ""Best""" is read as Smith, "Best".
      // The pair has to be tested before the single quote, which would otherwise end the value too
      // early.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      // A string that has been moved from holds nothing definite, so it is cleared before the next
      // value is gathered.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else {
      // A lone CR or LF outside quotes lands here as data. Lines ended by LF alone would thus run
      // together, and the count of rows would give that away.
      field.push_back(c);
    }
  }
  // Both are empty only if the text ended right after a CRLF. The check does not stop the
  // function, so the caller still gets the rows read so far.
  EXPECT_TRUE(field.empty() && row.empty()) << "the last line has no CRLF";
  return rows;
}

// The values stand in the order of the dump's 23 columns. The three fixed zeros are columns 18, 22
// and 23, expected as 0 whatever the contact holds.
std::vector<std::string> CsvValues(const Contact& c) {
  // A contact holds its text as code page 437 bytes, while the CSV is expected in UTF-8, so the
  // text is converted before it is compared.
  auto text = [](const std::string& bytes) { return Cp437ToUtf8(bytes); };
  auto number = [](long value) { return std::to_string(value); };
  return {number(c.number),
          number(c.category),
          text(c.id),
          text(c.company),
          text(c.first_name),
          text(c.last_name),
          text(c.title),
          text(c.street1),
          text(c.street2),
          text(c.city),
          text(c.state),
          text(c.zip),
          text(c.phone1),
          text(c.phone2),
          text(c.fax),
          number(c.user1),
          number(c.user2),
          "0",
          text(c.link_id),
          number(c.user3),
          number(c.user4),
          "0",
          "0"};
}

TEST(DumpCommandTest, CsvOfAConvertedTableGivesBackTheValuesStored) {
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  ASSERT_EQ(
      RunInDirectory(directory.path(), {"convert", "--map", "6,4,10,2", "CLIENTS.DBF"}).status, 0);
  const Finished finished = RunInDirectory(directory.path(), {"dump", "--csv", "CLIENTS.KRV"});
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  const auto rows = ParseCsv(finished.out);
  // One row of headings and two contacts. The check must stop the test, because the rows are
  // indexed below.
  ASSERT_EQ(rows.size(), 3u) << finished.out;
  EXPECT_EQ(rows[0].size(), 23u);
  // Columns count from 0 here and from 1 in a map: the company is 4 in --map and index 3 in a row.
  EXPECT_EQ(rows[0][3], "Company Name");
  EXPECT_EQ(rows[0][12], "Phone1 (\?\?\?-\?\?\?-\?\?\?\?)");
  const std::vector<Contact> contacts = ClientContacts();
  EXPECT_EQ(rows[1], CsvValues(contacts[0]));
  EXPECT_EQ(rows[2], CsvValues(contacts[1]));
  // The expected text is spelled out once without the conversion helper, so a mistake that the
  // helper shared with the program would still be noticed.
  EXPECT_EQ(rows[1][3], "Smith, \"Best\" M\u00FCnz");
}

TEST(DumpCommandTest, AlignedTextAndALeftOverPieceThatIsReportedAfterTheWholeRecords) {
  TempDir directory;
  Contact first;
  first.number = 1;
  first.company = "ACME";
  first.user4 = -5;
  Contact second;
  second.number = 2;
  second.city = "Springfield";
  WriteFile(directory.File("A.KRV"), ContactBytes(first) + ContactBytes(second) + "abc");
  const Finished finished = RunInDirectory(directory.path(), {"dump", "A.KRV"});
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.err,
            "tabvert: A.KRV: not a whole number of 262-byte records (2 whole records, 3 bytes "
            "left over)\n");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < finished.out.size();) {
    const std::size_t end = finished.out.find('\n', start);
    lines.push_back(finished.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << finished.out;
  // Only the columns some record fills, each as wide as its heading or its widest value.
  EXPECT_EQ(lines[0], "Record No.  Company Name  City         User4");
  EXPECT_EQ(lines[1], "         1  ACME" + std::string(26, ' ') + "-5");
  EXPECT_EQ(lines[2], "         2                Springfield      0");
  // Each value starts under its label (text) or ends under it (numbers wider than the label).
  const std::size_t company = lines[0].find("Company Name");
  const std::size_t city = lines[0].find("City");
  ASSERT_NE(company, std::string::npos);
  EXPECT_EQ(lines[1].find("ACME"), company);
  EXPECT_EQ(lines[2].find("Springfield"), city);
  EXPECT_EQ(lines[1].substr(0, 12), "         1  ");
  EXPECT_EQ(lines[2].substr(0, 12), "         2  ");
  EXPECT_NE(lines[1].find("           -5"), std::string::npos) << lines[1];
}

// A strict JSON parser (no duplicate keys, no NaN, no control characters in strings) reads each
// line of the dump back as one object: "key|type|value" a line, "--" after each record.
constexpr std::string_view kStrictJsonReader =
    "python3 -c '\n"
    "import json, sys\n"
    "def pairs(p):\n"
    "    assert len({k for k, _ in p}) == len(p), p\n"
    "    return p\n"
    "def constant(c):\n"
    "    raise ValueError(c)\n"
    "for line in sys.stdin:\n"
    "    assert line.endswith(\"\\n\")\n"
    "    for k, v in json.loads(line, object_pairs_hook=pairs, parse_constant=constant):\n"
    "        print(k, type(v).__name__, json.dumps(v), sep=\"|\")\n"
    "    print(\"--\")\n"
    "'";

TEST(DumpCommandTest, JsonLinesOfATableAndItsContactFileReadBackByAStrictParser) {
  TempDir directory;
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  const Finished converted =
      RunInDirectory(directory.path(), {"convert", "--quiet", "--map", "6,4,10,2", "CLIENTS.DBF"});
  ASSERT_EQ(converted.status, 0) << Describe(converted);

  const Finished table = RunShellLine(
      directory.path(), "tabvert dump --json CLIENTS.DBF | " + std::string(kStrictJsonReader));
  EXPECT_EQ(table.status, 0) << Describe(table);
  EXPECT_EQ(table.out,
            "NAME|str|\"Ann Smith\"\n"
            "COMPANY|str|\"Smith, \\\"Best\\\" M\\u00fcnz\"\n"
            "CITY|str|\"Springfield\"\n"
            "CATEGORY|float|5.0\n"
            "--\n"
            "NAME|str|\"Bob Jones\"\n"
            "COMPANY|str|\"TOOLS\"\n"
            "CITY|str|\"Shelbyville\"\n"
            "CATEGORY|float|120.0\n"
            "--\n");

  const Finished contacts = RunShellLine(
      directory.path(), "tabvert dump --json CLIENTS.KRV | " + std::string(kStrictJsonReader));
  EXPECT_EQ(contacts.status, 0) << Describe(contacts);
  std::vector<std::vector<std::string>> records(1);
  for (std::size_t start = 0; start < contacts.out.size();) {
    const std::size_t end = contacts.out.find('\n', start);
    const std::string line = contacts.out.substr(start, end - start);
    start = end + 1;
    if (line == "--") {
      records.emplace_back();
    } else {
      records.back().push_back(line);
    }
  }
  ASSERT_EQ(records.size(), 3u) << contacts.out;
  for (std::size_t i = 0; i < 2; ++i) {
    // Every field of the record once, in the record's order, under the name dump shows.
    ASSERT_EQ(records[i].size(), 23u) << contacts.out;
    EXPECT_EQ(records[i][0], "Record No.|int|" + std::to_string(i + 1));
    EXPECT_EQ(records[i][12], "Phone1|str|\"\"");
    EXPECT_EQ(records[i][20], "User4|int|0");
  }
  EXPECT_EQ(records[0][1], "Category|int|5");
  EXPECT_EQ(records[0][3], "Company Name|str|\"Smith, \\\"Best\\\" M\\u00fcnz\"");
  EXPECT_EQ(records[1][5], "Last Name|str|\"Bob Jones\"");
  EXPECT_EQ(records[1][9], "City|str|\"Shelbyville\"");
}

// A reader that leaves after the first line (dump | head -1) ends the dump of a file far too
// large to list in the time allowed, without a message and with the status of a failed write.
TEST(DumpCommandTest, AReaderThatLeavesEndsTheDumpOfALargeFileAtOnce) {
  TempDir directory;
  // Sparse: tens of millions of blank records that take no room on the disk.
  WriteFile(directory.File("BIG.KRV"), "");
  std::filesystem::resize_file(directory.File("BIG.KRV"), std::uintmax_t{262} << 26);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string err_path = directory.File("err");
  const pid_t pid = SpawnInDirectory(directory.path(), {"dump", "--csv", "BIG.KRV"}, {},
                                     pipe_ends[1], err_path, pipe_ends[0]);
  close(pipe_ends[1]);
  ASSERT_GT(pid, 0);

  std::string first_line;
  char c = 0;
  while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') first_line.push_back(c);
  close(pipe_ends[0]);

  const std::optional<int> status = WaitOrKill(pid, std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the dump went on well after its reader had left";
  EXPECT_EQ(first_line.rfind("Record No.,Category,", 0), 0u) << first_line;
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(ReadFile(err_path), "");
}

// ---- show against the structure screen, and convert against the full-screen program ----

// Every row of the structure screen the program shows for the only table of the directory:
// the headings once, then the fields of every page; the mapping is then left with Esc.
std::vector<std::string> ScreenStructure(const TempDir& directory, int field_count) {
  auto session = StartTabvert(directory, Terminal{});
  // The checks in this function are EXPECT ones, since ASSERT returns without a value and cannot
  // be used where a vector is returned.
  EXPECT_TRUE(WalkToTheStructure(*session));
  std::vector<std::string> rows;
  // A page holds 19 fields, on rows 5 to 23. For 133 fields the pages start at 1, 20, 39 and so on
  // up to 115, seven pages with the last one full.
  for (int first = 1; first <= field_count; first += 19) {
    // The page is complete when its last field is drawn and the rows under it are blank.
    const int count = std::min(19, field_count - first + 1);
    // The question on row 24 is the same on each page, so the number of the last field tells the
    // new page from the old one: on the page that starts at 115 it is 133, right-aligned in five
    // cells.
    const std::string last = RightAligned(first + count - 1, 5);
    EXPECT_TRUE(session->WaitFor([&] {
      for (int row = 5 + count; row <= 23; ++row) {
        if (!session->Row(row).empty()) return false;
      }
      return session->RowCp437(4 + count).rfind(last, 0) == 0 &&
             session->RowCp437(24).find(" Print screen (Y)?") != std::string::npos;
    })) << session->Dump();
    // The four heading rows are taken from the first page only, since the command's output has
    // them once.
    if (first == 1) {
      for (int row = 1; row <= 4; ++row) rows.push_back(session->Row(row));
    }
    for (int row = 5; row <= 23; ++row) {
      if (!session->Row(row).empty()) rows.push_back(session->Row(row));
    }
    // The n declines the print question and moves on to the next page, or after the last page to
    // the mapping that is waited for below.
    session->Type("n");
  }
  EXPECT_TRUE(session->WaitForText(24, "    Enter NUMBER")) << session->Dump();
  EXPECT_TRUE(
      RunSteps(*session, {{"<Esc>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  return rows;
}

TEST(ShowCommandTest, ACorpusTableShowsWhatItsStructureScreenShows) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  const std::string corpus = TABVERT_CORPUS_DIR;
  const std::string name = "socios.dbf";  // 133 fields on 7 pages
  const auto table = ReadFile(corpus + "/" + name);
  ASSERT_TRUE(table.has_value()) << name;
  TempDir directory;
  WriteFile(directory.File(name), *table);
  // Bytes 8 and 9 hold the header's length, low byte first: 32 bytes, 32 for each field and an end
  // mark. For 133 fields that is 4289; 4289 / 32 is 134 with the mark dropped, and one less is
  // 133. The casts keep bytes above 127 from turning negative.
  const int field_count =
      (static_cast<unsigned char>((*table)[8]) | static_cast<unsigned char>((*table)[9]) << 8) /
          32 -
      1;

  const Finished shown = RunInDirectory(directory.path(), {"show", name});
  ASSERT_EQ(shown.status, 0) << Describe(shown);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < shown.out.size();) {
    const std::size_t end = shown.out.find('\n', start);
    lines.push_back(shown.out.substr(start, end - start));
    start = end + 1;
  }
  // The structure's lines, then the eight facts the screen has no room for.
  const std::size_t structure_lines = 4u + static_cast<std::size_t>(field_count);
  ASSERT_EQ(lines.size(), structure_lines + 8u);
  // The eight closing facts are cut off after being counted, so that the remaining lines can be
  // compared one to one with the rows of the screen.
  lines.resize(structure_lines);
  EXPECT_EQ(lines, ScreenStructure(directory, field_count));
}

TEST(ShowCommandTest, ARefusedTableIsNamedAndTheOthersShown) {
  TempDir directory;
  WriteTable(directory.File("OLD.DBF"), Clients().Version(0x02));  // a version no command reads
  WriteTable(directory.File("CLIENTS.DBF"), Clients());
  // The refused table is named first, so a separator printed for it would stand at the very start
  // of the output, where the last check looks.
  const Finished finished = RunInDirectory(directory.path(), {"show", "OLD.DBF", "CLIENTS.DBF"});
  EXPECT_EQ(finished.status, 1);
  EXPECT_EQ(finished.err, "tabvert: 'OLD.DBF' isn't a data base file that Tabvert recognizes\n");
  // No blank line stands for the table that was not shown.
  EXPECT_EQ(finished.out.rfind("Data Base Name   : CLIENTS.DBF\n"
                               "Last modification: Wednesday, Mar 3, 1993\n",
                               0),
            0u)
      << finished.out;
}

TEST(ConvertCommandTest, WritesTheSameBytesAsTheFullScreenProgram) {
  // Each way of converting gets a directory of its own, so neither finds the other's contact file
  // in its place.
  TempDir screen_directory;
  TempDir command_directory;
  WriteTable(screen_directory.File("CLIENTS.DBF"), Clients());
  WriteTable(command_directory.File("CLIENTS.DBF"), Clients());

  auto session = StartTabvert(screen_directory, Terminal{});
  ASSERT_TRUE(WalkToTheMapping(*session, 4));
  // The answers are the numbers of the list 6,4,10,2, one for each field. The two digits of 10
  // complete the answer without <Enter>, which the single digits need.
  for (const char* answer : {"6<Enter>", "4<Enter>", "10", "2<Enter>"}) {
    ASSERT_TRUE(session->WaitForText(24, "    Enter NUMBER")) << session->Dump();
    session->Type(answer);
  }
  ASSERT_TRUE(session->WaitForText(24, "Press <Enter> to Continue")) << session->Dump();
  ASSERT_TRUE(
      RunSteps(*session, {{"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));

  const Finished finished =
      RunInDirectory(command_directory.path(), {"convert", "--map", "6,4,10,2", "CLIENTS.DBF"});
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  const auto from_screen = ReadFile(screen_directory.File("CLIENTS.KRV"));
  const auto from_command = ReadFile(command_directory.File("CLIENTS.KRV"));
  ASSERT_TRUE(from_screen.has_value());
  // The size is checked as well, because two files that were equally empty or short would pass the
  // comparison alone.
  EXPECT_EQ(from_screen->size(), 2u * 262u);
  EXPECT_TRUE(from_screen == from_command) << "the two contact files differ";
}

}  // namespace
}  // namespace tabvert::e2e
