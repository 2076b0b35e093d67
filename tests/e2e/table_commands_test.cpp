// What the commands tell of a table before it is converted: show's facts after the structure,
// the same facts as JSON read back by Python's parser, the map template filled in and given to
// convert, and dump of a table's live records in UTF-8 with their memo text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dbf_builder.h"
#include "support/generated_tables.h"
#include "table_screens.h"
#include "tabvert_run.h"
#include "temp_dir.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A deleted record between two live ones; no code page declared.
DbfBuilder Clients() {
  DbfBuilder table;
  table.Field("NAME", 'C', 20)
      .Field("COMPANY", 'C', 25)
      .Field("CATEGORY", 'N', 3)
      .Record({"Ann Smith", "ACME", "5"})
      .Record({"Gone Away", "OLD CO", "1"}, true)
      .Record({"Bob Jones", "TOOLS", "12"});
  return table;
}

// Names and towns in code page 866, which the table does not declare.
DbfBuilder Cyrillic() {
  DbfBuilder table;
  table.Field("NAME", 'C', 20).Field("CITY", 'C', 20);
  // Ivanov Sergei, Moscow; Petrova Olga, Novosibirsk; Sidorov Dmitri, Kazan; Kuznetsova
  // Natalya, Yekaterinburg.
  table.Record({"\x88\xA2\xA0\xAD\xAE\xA2 \x91\xA5\xE0\xA3\xA5\xA9", "\x8C\xAE\xE1\xAA\xA2\xA0"})
      .Record({"\x8F\xA5\xE2\xE0\xAE\xA2\xA0 \x8E\xAB\xEC\xA3\xA0",
               "\x8D\xAE\xA2\xAE\xE1\xA8\xA1\xA8\xE0\xE1\xAA"})
      .Record(
          {"\x91\xA8\xA4\xAE\xE0\xAE\xA2 \x84\xAC\xA8\xE2\xE0\xA8\xA9", "\x8A\xA0\xA7\xA0\xAD\xEC"})
      .Record({"\x8A\xE3\xA7\xAD\xA5\xE6\xAE\xA2\xA0 \x8D\xA0\xE2\xA0\xAB\xEC\xEF",
               "\x85\xAA\xA0\xE2\xA5\xE0\xA8\xAD\xA1\xE3\xE0\xA3"});
  return table;
}

// A dBASE III PLUS table whose text is UTF-8, as the .CPG beside it says, with a memo file
// that holds one text of two lines; the second record's memo is in no block.
void WriteNotes(const TempDir& directory) {
  testing::WriteTable(directory.File("NOTES.DBF"), DbfBuilder()
                                                       .Version(0x83)
                                                       .Field("NAME", 'C', 12)
                                                       .Field("MEMO", 'M', 10)
                                                       .Record({"Caf\xC3\xA9, \"Z\"", "         1"})
                                                       .Record({"Gone", "         1"}, true)
                                                       .Record({"Bob", ""}));
  WriteFile(directory.File("notes.cpg"), "UTF-8\r\n");
  WriteFile(directory.File("notes.dbt"),
            std::string(512, '\0') + "Cr\xC3\xA8me\r\nbr\xC3\xBBl\xC3\xA9\x65\x1A\x1A");
}

// ---- show: the facts after the structure ----

struct FactsCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> facts;  // the lines after the structure's
};

class ShowFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(ShowFactsTest, FollowTheStructure) {
  const FactsCase& given = GetParam();
  TempDir directory;
  std::string table = "NOTES.DBF";
  if (std::string(given.name) == "Clients") {
    table = "CLIENTS.DBF";
    testing::WriteTable(directory.File(table), Clients());
  } else if (std::string(given.name).starts_with("Cyrillic")) {
    table = "CLIENTS.DBF";
    testing::WriteTable(directory.File(table), Cyrillic());
  } else if (std::string(given.name) == "DriverName") {
    table = "WIDE.DBF";
    const std::vector<std::uint8_t> bytes = testing::DbaseSevenTable(700, "DB866RU0");
    WriteFile(directory.File(table), std::string(bytes.begin(), bytes.end()));
  } else if (std::string(given.name) == "LanguageDriver") {
    table = "CLIENTS.DBF";
    std::vector<std::uint8_t> bytes = Clients().Bytes();
    bytes[29] = 0x57;
    WriteFile(directory.File(table), std::string(bytes.begin(), bytes.end()));
  } else {
    WriteNotes(directory);
    if (std::string(given.name) == "MemoFileMissing") {
      std::filesystem::remove(directory.File("notes.dbt"));
    }
  }
  std::vector<std::string> arguments = {"show"};
  arguments.insert(arguments.end(), given.options.begin(), given.options.end());
  arguments.push_back(table);
  const Finished shown = RunInDirectory(directory.path(), arguments);
  ASSERT_EQ(shown.status, 0) << Describe(shown);
  const std::vector<std::string> lines = Lines(shown.out);
  ASSERT_GT(lines.size(), given.facts.size());
  // The structure's lines come first, as they were: the headings, then the fields.
  EXPECT_EQ(lines[3], " Field#  Field Name         Type       Length  Dec Plcs");
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(given.facts.size()),
                                     lines.end()),
            given.facts);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ShowFactsTest,
    ::testing::Values(
        FactsCase{"Clients",
                  {},
                  {"Kind of table    : dBASE III", "Code page        : none",
                   "Code page from   : none", "Header length    : 129", "Record length    : 49",
                   "Live records     : 2", "Deleted records  : 1", "Memo file        : none"}},
        FactsCase{"LanguageDriver",
                  {},
                  {"Kind of table    : dBASE III", "Code page        : CP1252",
                   "Code page from   : language driver byte 0x57", "Header length    : 129",
                   "Record length    : 49", "Live records     : 2", "Deleted records  : 1",
                   "Memo file        : none"}},
        FactsCase{"Cyrillic",
                  {},
                  {"Kind of table    : dBASE III",
                   "Code page        : none declared; the text reads as CP866 (Cyrillic)",
                   "Code page from   : none; the guess from the text is sure",
                   "Header length    : 97", "Record length    : 41", "Live records     : 4",
                   "Deleted records  : 0", "Memo file        : none"}},
        FactsCase{"CyrillicAuto",
                  {"--encoding", "auto"},
                  {"Kind of table    : dBASE III", "Code page        : CP866 (Cyrillic)",
                   "Code page from   : the text (--encoding auto), sure", "Header length    : 97",
                   "Record length    : 41", "Live records     : 4", "Deleted records  : 0",
                   "Memo file        : none"}},
        FactsCase{"DriverName",
                  {},
                  {"Kind of table    : dBASE 7", "Code page        : CP866",
                   "Code page from   : language driver name DB866RU0", "Header length    : 33669",
                   "Record length    : 701", "Live records     : 0", "Deleted records  : 0",
                   "Memo file        : none"}},
        FactsCase{"MemoTable",
                  {},
                  {"Kind of table    : dBASE III PLUS with memo", "Code page        : UTF-8",
                   "Code page from   : .CPG file", "Header length    : 97", "Record length    : 23",
                   "Live records     : 2", "Deleted records  : 1", "Memo file        : notes.dbt"}},
        FactsCase{"MemoFileMissing",
                  {"--encoding", "CP1250"},
                  {"Kind of table    : dBASE III PLUS with memo", "Code page        : CP1250",
                   "Code page from   : --encoding", "Header length    : 97",
                   "Record length    : 23", "Live records     : 2", "Deleted records  : 1",
                   "Memo file        : NOTES.DBT (missing)"}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// A Visual FoxPro table with varchar, varbinary and blob fields, and a character field of 300
// bytes (its length's high byte in the decimal count), each field in the words and figures of
// the structure.
TEST(ShowLayoutsTest, NamesVarcharAndBlobFieldsAndTheLengthOfALongCharacterField) {
  TempDir directory;
  testing::WriteTable(directory.File("VAR.DBF"), DbfBuilder()
                                                     .Version(0x32)
                                                     .HeaderPadding(263)
                                                     .Field("NICK", 'V', 10)
                                                     .Field("CODE", 'Q', 8)
                                                     .Field("PHOTO", 'W', 4)
                                                     .Field("_NullFlags", '0', 1)
                                                     .Flags(0x05));
  testing::WriteTable(directory.File("LONG.DBF"),
                      DbfBuilder().Field("REMARKS", 'C', 300).Field("CITY", 'C', 8));
  const Finished shown = RunInDirectory(directory.path(), {"show", "VAR.DBF", "LONG.DBF"});
  ASSERT_EQ(shown.status, 0) << Describe(shown);
  const std::vector<std::string> lines = Lines(shown.out);
  for (const char* line :
       {"    1    NICK               Varchar       10",
        "    2    CODE               Varbinary      8",
        "    3    PHOTO              Blob           4",
        "Kind of table    : Visual FoxPro with varchar or blob",
        "    1    REMARKS            Character    300",
        "    2    CITY               Character      8", "Record length    : 309"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                        << shown.out;
  }
  const Finished json = RunInDirectory(directory.path(), {"show", "--json", "LONG.DBF"});
  ASSERT_EQ(json.status, 0) << Describe(json);
  EXPECT_NE(json.out.find(R"({"name":"REMARKS","type":"C","type_name":"Character","length":300,)"
                          R"("decimals":0})"),
            std::string::npos)
      << json.out;
}

// ---- show --json, read by another parser ----

// Python's JSON parser (strict: no raw control characters) over each line of the file, and
// what it read, one table a line.
std::string ParsedByPython(const TempDir& directory, const std::string& json_file) {
  const std::string script =
      "import json, sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    t = json.loads(line)\n"
      "    print(repr(t['table']), t['kind'], t['version'], t['last_modified'], t['code_page'],\n"
      "          t['code_page_source'], t['records'], t['live_records'], t['deleted_records'],\n"
      "          t['memo_file'], t['memo_file_missing'],\n"
      "          [(f['name'], f['type'], f['type_name'], f['length'], f['decimals'])\n"
      "           for f in t['fields']])\n";
  const std::string log = directory.File("python.log");
  const int status = testing::RunProgram({"python3", "-c", script, json_file}, log);
  return "exit " + std::to_string(status) + "\n" + ReadFile(log).value_or("");
}

TEST(ShowJsonTest, OneObjectATableThatAStrictParserReads) {
  TempDir directory;
  // A name with a quote, a tab and a byte that is no UTF-8, and a field name beyond ASCII
  // (0x8E is A with diaeresis).
  const std::string odd = "tab\there \"q\"\xFF.DBF";
  testing::WriteTable(
      directory.File(odd),
      DbfBuilder().Date(124, 2, 29).Field("N\x8EME", 'C', 8).Field("SUM", 'N', 9, 2));
  WriteNotes(directory);
  const Finished shown = RunInDirectory(directory.path(), {"show", "--json", odd, "NOTES.DBF"});
  ASSERT_EQ(shown.status, 0) << Describe(shown);
  WriteFile(directory.File("shown.json"), shown.out);
  const std::string parsed = ParsedByPython(directory, directory.File("shown.json"));
  if (parsed.starts_with("exit 127\n")) GTEST_SKIP() << "python3 cannot run: " << parsed;
  EXPECT_EQ(parsed,
            "exit 0\n"
            "'tab\\there \"q\"\uFFFD.DBF' dBASE III 3 2024-02-29 None none 0 0 0 None False "
            "[('N\u00C4ME', 'C', 'Character', 8, 0), ('SUM', 'N', 'Numeric', 9, 2)]\n"
            "'NOTES.DBF' dBASE III PLUS with memo 131 1993-12-24 UTF-8 cpg 3 2 1 notes.dbt False "
            "[('NAME', 'C', 'Character', 12, 0), ('MEMO', 'M', 'Memo', 10, 0)]\n");
}

// ---- show --map-template, filled in and given to convert ----

TEST(MapTemplateTest, OneLineFilledInIsTheMapConvertUses) {
  TempDir directory;
  // Beside the usual fields: one named as an earlier one in other letters, one without a
  // name, and one whose name is beyond ASCII.
  testing::WriteTable(directory.File("T.DBF"), DbfBuilder()
                                                   .Field("NAME", 'C', 10)
                                                   .Field("name", 'C', 4)
                                                   .Field("", 'C', 3)
                                                   .Field("CIT\x8E", 'C', 10)
                                                   .Field("SUM", 'N', 9, 2)
                                                   .Record({"Ann", "Lee", "xyz", "Ulm", "1.5"})
                                                   .Record({"Bob", "Kay", "", "Aue", "2"}));
  const Finished made = RunInDirectory(directory.path(), {"show", "--map-template", "T.DBF"});
  ASSERT_EQ(made.status, 0) << Describe(made);
  std::vector<std::string> pairs;
  for (const std::string& line : Lines(made.out)) {
    if (!line.starts_with('#')) pairs.push_back(line);
  }
  EXPECT_EQ(pairs,
            (std::vector<std::string>{"NAME=0  # CHARACTER 10", "CIT\u00C4=0  # CHARACTER 10",
                                      "SUM=0   # NUMERIC 9,2"}))
      << made.out;
  EXPECT_NE(made.out.find("\n# field 2 (CHARACTER 4) is named name too"), std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("\n# field 3 (CHARACTER 3) has no name"), std::string::npos) << made.out;

  std::string map = made.out;
  map.replace(map.find("CIT\u00C4=0"), std::string("CIT\u00C4=0").size(), "CIT\u00C4=10");
  WriteFile(directory.File("t.map"), map);
  const Finished converted =
      RunInDirectory(directory.path(), {"convert", "--map", "@t.map", "T.DBF"});
  ASSERT_EQ(converted.status, 0) << Describe(converted);
  Contact ann;
  ann.number = 1;
  ann.city = "Ulm";
  Contact bob;
  bob.number = 2;
  bob.city = "Aue";
  EXPECT_EQ(ReadFile(directory.File("T.KRV")), ContactBytes(ann) + ContactBytes(bob));
}

// ---- --encoding auto ----

// The guessed page reads the text and is told on standard error; without the option the text
// stays code page 437 and nothing is said.
TEST(EncodingAutoTest, DumpAndConvertReadTheGuessedPageAndSaySo) {
  TempDir directory;
  testing::WriteTable(directory.File("RU.DBF"), Cyrillic());
  const Finished dumped =
      RunInDirectory(directory.path(), {"dump", "--encoding", "auto", "RU.DBF"});
  ASSERT_EQ(dumped.status, 0) << Describe(dumped);
  EXPECT_NE(dumped.out.find("\u0418\u0432\u0430\u043D\u043E\u0432"), std::string::npos)
      << dumped.out;
  EXPECT_EQ(dumped.err,
            "tabvert: RU.DBF: no code page declared; the text read as CP866 (Cyrillic) "
            "(sure)\n");
  const Finished plain = RunInDirectory(directory.path(), {"dump", "RU.DBF"});
  ASSERT_EQ(plain.status, 0) << Describe(plain);
  EXPECT_EQ(plain.out.find("\u0418\u0432\u0430\u043D\u043E\u0432"), std::string::npos);
  EXPECT_EQ(plain.err, "");

  const Finished converted = RunInDirectory(
      directory.path(), {"convert", "--encoding", "auto", "--map", "NAME=5,CITY=10", "RU.DBF"});
  ASSERT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(converted.err,
            "tabvert: RU.DBF: no code page declared; the text read as CP866 (Cyrillic) "
            "(sure)\n");
  // A DOS page keeps its bytes in the contact file, as a declared one does.
  EXPECT_NE(ReadFile(directory.File("RU.KRV")).value_or("").find("\x88\xA2\xA0\xAD\xAE\xA2"),
            std::string::npos);

  testing::WriteTable(directory.File("SHORT.DBF"),
                      DbfBuilder().Field("NAME", 'C', 10).Record({"M\x81ller"}));
  const Finished unsure =
      RunInDirectory(directory.path(), {"dump", "--encoding", "auto", "SHORT.DBF"});
  ASSERT_EQ(unsure.status, 0) << Describe(unsure);
  EXPECT_EQ(unsure.err,
            "tabvert: SHORT.DBF: no code page declared, and not sure what the text is in; read "
            "as code page 437\n");
}

// ---- dump of a table ----

TEST(DumpTableTest, LiveRecordsInUtf8WithTheirMemoText) {
  TempDir directory;
  WriteNotes(directory);
  const Finished csv = RunInDirectory(directory.path(), {"dump", "--csv", "NOTES.DBF"});
  ASSERT_EQ(csv.status, 0) << Describe(csv);
  // The memo's line break became blanks; the memo in no block is empty, as a conversion has it.
  EXPECT_EQ(csv.out,
            "NAME,MEMO\r\n"
            "\"Caf\u00E9, \"\"Z\"\"\",Cr\u00E8me  br\u00FBl\u00E9\x65\r\n"
            "Bob,\r\n");
  EXPECT_EQ(csv.err, "");

  testing::WriteTable(directory.File("CLIENTS.DBF"), Clients());
  const Finished clients = RunInDirectory(directory.path(), {"dump", "CLIENTS.DBF"});
  ASSERT_EQ(clients.status, 0) << Describe(clients);
  // Text under its heading, numbers ending under their column, which is as wide as the mask.
  EXPECT_EQ(
      Lines(clients.out),
      (std::vector<std::string>{"NAME                  COMPANY                         CATEGORY",
                                "Ann Smith             ACME                              5.0000",
                                "Bob Jones             TOOLS                            12.0000"}));

  // Without the memo file the rest is still listed, and that is said once.
  std::filesystem::remove(directory.File("notes.dbt"));
  const Finished without = RunInDirectory(directory.path(), {"dump", "--csv", "NOTES.DBF"});
  EXPECT_EQ(without.status, 0) << Describe(without);
  EXPECT_EQ(without.out, "NAME,MEMO\r\n\"Caf\u00E9, \"\"Z\"\"\",\r\nBob,\r\n");
  EXPECT_EQ(without.err,
            "tabvert: NOTES.DBF: memo file 'NOTES.DBT' not found (memo values left empty)\n");

  // A file named as a table that is none is refused, not listed as contact records.
  WriteFile(directory.File("OLD.DBF"), std::string(600, 'x'));
  const Finished refused = RunInDirectory(directory.path(), {"dump", "OLD.DBF"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tabvert: 'OLD.DBF' isn't a data base file that Tabvert recognizes\n");
  EXPECT_EQ(refused.out, "");
}

// A value wider than a column of aligned text may be (a long character field here, a memo
// alike) shows its start and an ellipsis, so that the columns after it stay in place; CSV
// gives it whole.
TEST(DumpTableTest, AValueTooWideForItsColumnEndsInAnEllipsis) {
  TempDir directory;
  const std::string long_note(50, 'x');
  testing::WriteTable(directory.File("NOTES.DBF"), DbfBuilder()
                                                       .Field("NOTE", 'C', 60)
                                                       .Field("CITY", 'C', 10)
                                                       .Record({long_note, "Testburg"})
                                                       .Record({"short", "Demo"}));
  const Finished text = RunInDirectory(directory.path(), {"dump", "NOTES.DBF"});
  ASSERT_EQ(text.status, 0) << Describe(text);
  EXPECT_EQ(Lines(text.out), (std::vector<std::string>{
                                 "NOTE" + std::string(38, ' ') + "CITY",
                                 std::string(39, 'x') + "\u2026  Testburg",
                                 "short" + std::string(37, ' ') + "Demo",
                             }));
  const Finished csv = RunInDirectory(directory.path(), {"dump", "--csv", "NOTES.DBF"});
  EXPECT_EQ(csv.out, "NOTE,CITY\r\n" + long_note + ",Testburg\r\nshort,Demo\r\n");
}

}  // namespace
}  // namespace tabvert::e2e
