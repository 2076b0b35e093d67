// The names of files about a table, in both faces: the files named after a table or a contact
// file take the base of the last component only (a dot in a folder's name is no extension),
// its .LOG and .NOT are found in any letter case, and a name finds its file by one rule of
// letter case, backslashes and drive letters on the screens and in the commands alike.
#include <gtest/gtest.h>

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

DbfBuilder OneRecord(std::string value) {
  DbfBuilder table;
  table.Date(93, 3, 3).Field("A", 'C', 3).Record({std::move(value)});
  return table;
}

// The contact file of OneRecord(value) with its field mapped to 4 (Company Name).
std::string OneContact(std::string value) {
  Contact contact;
  contact.number = 1;
  contact.company = std::move(value);
  return ContactBytes(contact);
}

const std::vector<ListedField> kOneField = {{"A", 'C', 3}};

// ---- Companions take the base of the last component ----

// A folder with a dot in its name: the contact file's companions are those in the folder, not
// a file beside the folder that shares the folder's name up to its dot.
TEST(NameRuleTest, TheCompanionsOfAnOutputInADottedFolderAreInThatFolder) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"), OneRecord("abc"));
  std::filesystem::create_directory(directory.File("dir.d"));
  WriteFile(directory.File("dir.LOG"), "mine");
  WriteFile(directory.File("dir.NOT"), "mine");
  WriteFile(directory.File("dir.d/OUT.LOG"), "old");

  const std::vector<std::string> convert = {"convert", "--output", "dir.d/OUT",
                                            "--map",   "4",        "T.DBF"};
  const Finished refused = RunInDirectory(directory.path(), convert);
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_EQ(refused.err, "tabvert: 'dir.d/OUT.LOG' exists; --force replaces it\n");

  std::vector<std::string> forced = convert;
  forced.insert(forced.begin() + 1, "--force");
  const Finished finished = RunInDirectory(directory.path(), forced);
  EXPECT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.out, "T.DBF -> dir.d/OUT: 1 record transferred\n");
  EXPECT_EQ(ReadFile(directory.File("dir.d/OUT")), OneContact("abc"));
  EXPECT_EQ(ListDirectory(directory.File("dir.d")), std::vector<std::string>{"OUT"});
  EXPECT_EQ(ReadFile(directory.File("dir.LOG")), "mine");
  EXPECT_EQ(ReadFile(directory.File("dir.NOT")), "mine");
}

// A table without an extension in a dotted folder reads its own code-page file, not the one
// beside the folder.
TEST(NameRuleTest, ATableInADottedFolderReadsItsOwnCodePageFile) {
  TempDir directory;
  std::filesystem::create_directory(directory.File("data.d"));
  WriteTable(directory.File("data.d/TABLE"), OneRecord("abc"));
  WriteFile(directory.File("data.CPG"), "1251\n");

  const Finished beside_folder = RunInDirectory(directory.path(), {"show", "data.d/TABLE"});
  EXPECT_EQ(beside_folder.status, 0) << Describe(beside_folder);
  EXPECT_NE(beside_folder.out.find("Code page        : none\n"), std::string::npos)
      << beside_folder.out;

  WriteFile(directory.File("data.d/TABLE.CPG"), "1252\n");
  const Finished own = RunInDirectory(directory.path(), {"show", "data.d/TABLE"});
  EXPECT_EQ(own.status, 0) << Describe(own);
  EXPECT_NE(own.out.find("Code page        : CP1252\nCode page from   : .CPG file\n"),
            std::string::npos)
      << own.out;
}

// ---- .LOG and .NOT in any letter case, in both faces ----

void WriteCompanionsInOtherCases(const TempDir& directory) {
  WriteTable(directory.File("OK.DBF"), OneRecord("abc"));
  WriteFile(directory.File("OK.log"), "old");
  WriteFile(directory.File("ok.NOT"), "old");
  WriteFile(directory.File("ok.txt"), "mine");
}

TEST(NameRuleTest, TheScreensDeleteTheLogAndNotesInAnyCase) {
  TempDir directory;
  WriteCompanionsInOtherCases(directory);
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(
      *session,
      OneFieldRoad("OK.DBF", kOneField[0], 1, TotalsScreen(Entry("OK.DBF"), kDate, 1, 1, 1)),
      false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"OK.DBF", "OK.KRV", "ok.txt"}));
  EXPECT_EQ(ReadFile(directory.File("OK.KRV")), OneContact("abc"));
}

TEST(NameRuleTest, ConvertRefusesTheLogAndNotesInAnyCaseAndReplacesThemWithForce) {
  TempDir directory;
  WriteCompanionsInOtherCases(directory);
  const Finished refused = RunInDirectory(directory.path(), {"convert", "--map", "4", "OK.DBF"});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_EQ(refused.err, "tabvert: 'OK.log' exists; --force replaces it\n");
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"OK.DBF", "OK.log", "ok.NOT", "ok.txt"}));

  std::filesystem::remove(directory.File("OK.log"));
  const Finished notes = RunInDirectory(directory.path(), {"convert", "--map", "4", "OK.DBF"});
  EXPECT_EQ(notes.status, 1) << Describe(notes);
  EXPECT_EQ(notes.err, "tabvert: 'ok.NOT' exists; --force replaces it\n");

  WriteFile(directory.File("OK.log"), "old");
  const Finished forced =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "4", "OK.DBF"});
  EXPECT_EQ(forced.status, 0) << Describe(forced);
  EXPECT_EQ(forced.out, "OK.DBF -> OK.KRV: 1 record transferred\n");
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"OK.DBF", "OK.KRV", "ok.txt"}));
  EXPECT_EQ(ReadFile(directory.File("OK.KRV")), OneContact("abc"));
}

// ---- One rule of names for both faces ----

// "dirs/Café/café.dbf", named in capitals with an E acute: the screens list and convert it from
// the typed DIRS/CAFÉ, and the commands find it by the same rule, with backslashes and a drive
// letter too.
TEST(NameRuleTest, BothFacesFindANameWithALetterOutsideAsciiInEitherCase) {
  TempDir directory;
  std::filesystem::create_directories(directory.File("dirs/Caf\u00E9"));
  const std::string table = directory.File("dirs/Caf\u00E9/caf\u00E9.dbf");
  WriteTable(table, OneRecord("abc"));
  const std::string contact = directory.File("dirs/Caf\u00E9/caf\u00E9.KRV");

  const std::string typed = "DIRS/CAF\x90";  // as the path prompt shows it, in code page 437
  const std::string shown = typed + "\\" + Entry("caf\x82.dbf");
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"DIRS/CAF\u00C9", PathPromptScreen(typed)},
                           {"<Enter>", PickListScreen(typed, {Entry("caf\x82.dbf")}, 1)},
                           {"<Enter>", StructureScreen(shown, kDate, kOneField, 1, 0, 1)},
                           {"n", MappingScreen(shown, kDate, 1, 1, "A")},
                           {"4<Enter>", TotalsScreen(shown, kDate, 1, 1, 1)},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ReadFile(contact), OneContact("abc"));
  std::filesystem::remove(contact);

  const Finished shown_by_command =
      RunInDirectory(directory.path(), {"show", "DIRS/CAF\u00C9/CAF\u00C9.DBF"});
  EXPECT_EQ(shown_by_command.status, 0) << Describe(shown_by_command);
  EXPECT_TRUE(shown_by_command.out.starts_with("Data Base Name   : DIRS/CAF\u00C9/CAF\u00C9.DBF\n"))
      << shown_by_command.out;

  // The whole path in capitals after a drive letter, its parts separated by backslashes.
  std::string upper = directory.path();
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c == '/' ? '\\' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  const std::string dos_name = "C:" + upper + "\\DIRS\\CAF\u00C9\\CAF\u00C9.DBF";
  const Finished converted = RunInDirectory(directory.path(), {"convert", "--map", "4", dos_name});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  const std::string dos_contact = "C:" + upper + "\\DIRS\\CAF\u00C9\\caf\u00E9.KRV";
  EXPECT_EQ(converted.out, dos_name + " -> " + dos_contact + ": 1 record transferred\n");
  EXPECT_EQ(ReadFile(contact), OneContact("abc"));
  EXPECT_EQ(ListDirectory(directory.File("dirs/Caf\u00E9")),
            (std::vector<std::string>{"caf\u00E9.KRV", "caf\u00E9.dbf"}));
}

// Where code page 437 has no capital (Cyrillic), or in a locale that is not UTF-8, only the
// name as it is finds the file: the same on the screens, where such letters cannot be typed.
TEST(NameRuleTest, ACommandMatchesLettersWithoutCaseOnlyWhereTheCodePageHasBoth) {
  TempDir directory;
  WriteTable(directory.File("\u0436\u0443\u043A.dbf"), OneRecord("abc"));
  WriteTable(directory.File("caf\u00E9.dbf"), OneRecord("abc"));

  const Finished cyrillic = RunInDirectory(directory.path(), {"show", "\u0416\u0423\u041A.DBF"});
  EXPECT_EQ(cyrillic.status, 1) << Describe(cyrillic);
  EXPECT_EQ(cyrillic.err,
            "tabvert: cannot open '\u0416\u0423\u041A.DBF': No such file or directory\n");
  const Finished as_is = RunInDirectory(directory.path(), {"show", "\u0436\u0443\u043A.DBF"});
  EXPECT_EQ(as_is.status, 0) << Describe(as_is);

  const Finished in_c = RunShellLine(directory.path(), "LC_ALL=C tabvert show CAF\u00C9.DBF");
  EXPECT_EQ(in_c.status, 1) << Describe(in_c);
  EXPECT_EQ(in_c.err, "tabvert: cannot open 'CAF\u00C9.DBF': No such file or directory\n");
  const Finished ascii_in_c = RunShellLine(directory.path(), "LC_ALL=C tabvert show caf\u00E9.DBF");
  EXPECT_EQ(ascii_in_c.status, 0) << Describe(ascii_in_c);
}

}  // namespace
}  // namespace tabvert::e2e
