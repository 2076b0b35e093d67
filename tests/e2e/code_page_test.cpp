// The code page a table's text is in, taken the whole way through `tabvert convert`: real tables
// that declare theirs or are given one with --encoding, and tables GDAL writes at test time
// with a .cpg beside them. The contact file's text is read as code page 437.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/generated_tables.h"
#include "table_screens.h"
#include "tabvert_run.h"
#include "temp_dir.h"

namespace tabvert::e2e {
namespace {

constexpr std::size_t kRecordSize = 262;
constexpr std::size_t kCompany = 16;  // the company name: 30 cells from here
constexpr std::size_t kCompanyWidth = 30;

// The company name of the contact record at index n, without its padding blanks.
std::string CompanyOf(const std::string& contacts, std::size_t n) {
  if (contacts.size() < (n + 1) * kRecordSize) return "<no record " + std::to_string(n) + ">";
  std::string text = contacts.substr(n * kRecordSize + kCompany, kCompanyWidth);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct CorpusCase {
  const char* table;
  std::vector<std::string> encoding;  // the --encoding option, if given
  const char* field;                  // mapped to the company name
  std::size_t record;                 // the contact record to look at
  std::string company;                // as code page 437 bytes
  bool inexact;                       // characters without a 437 form are told
};

void PrintTo(const CorpusCase& given, std::ostream* out) {
  *out << given.table << " " << given.field;
}

class CorpusCodePageTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusCodePageTest, TheTextComesOutInCodePage437) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  const CorpusCase& given = GetParam();
  const auto table = ReadFile(std::string(TABVERT_CORPUS_DIR) + "/" + given.table);
  ASSERT_TRUE(table.has_value()) << given.table;
  TempDir directory;
  WriteFile(directory.File(given.table), *table);

  std::vector<std::string> arguments = {"convert"};
  arguments.insert(arguments.end(), given.encoding.begin(), given.encoding.end());
  arguments.insert(arguments.end(), {"--map", std::string(given.field) + "=4", given.table});
  const Finished finished = RunInDirectory(directory.path(), arguments);
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.err.find("characters without a code page 437 form") != std::string::npos,
            given.inexact)
      << finished.err;
  const std::string base = std::filesystem::path(given.table).stem().string();
  const auto contacts = ReadFile(directory.File(base + ".KRV"));
  ASSERT_TRUE(contacts.has_value());
  EXPECT_EQ(CompanyOf(*contacts, given.record), given.company);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CorpusCodePageTest,
    ::testing::Values(
        // Its header's language driver says code page 1252; o circumflex is 0x93 in 437.
        CorpusCase{"countries.dbf", {}, "NAME_SORT", 31, "Ivory Coast (C\x93te d'Ivoire)", false},
        CorpusCase{"latin1.dbf",
                   {"--encoding", "ISO-8859-1"},
                   "Name",
                   0,
                   "\xA5"
                   "and\xA3",
                   false},
        // r caron and s caron become their plain letters; a acute is 0xA0 in 437.
        CorpusCase{"czech_encoding.dbf",
                   {"--encoding=CP1250"},
                   "DS",
                   0,
                   "Matersk\xA0 skola Destn\xA0",
                   true},
        // o acute is one byte after recoding, so the cut to 30 cells keeps one more letter.
        CorpusCase{"socios.dbf",
                   {"--encoding", "UTF-8"},
                   "DIRECCIONR",
                   1,
                   "ERNESTO C\xA2RDOBA CAMPOS SUNTRAC",
                   false},
        // The same table declared in 1252 and given as stored: its bytes are kept.
        CorpusCase{"socios.dbf",
                   {"--encoding", "none"},
                   "DIRECCIONR",
                   1,
                   "ERNESTO C\xC3\xB3RDOBA CAMPOS SUNTRA",
                   false},
        CorpusCase{"cp936.dbf", {}, "TEST", 0, "????", true}),
    [](const ::testing::TestParamInfo<CorpusCase>& param) {
      std::string name = std::filesystem::path(param.param.table).stem().string() + "_" +
                         std::to_string(param.index);
      for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
      }
      return name;
    });

TEST(EncodingOptionTest, AnUnknownNameIsAUsageErrorThatNamesIt) {
  TempDir directory;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"convert", "--encoding", "NO-SUCH-PAGE", "--map", "1", "T.DBF"},
        std::vector<std::string>{"show", "--encoding=NO-SUCH-PAGE", "T.DBF"}}) {
    const Finished finished = RunInDirectory(directory.path(), arguments);
    EXPECT_EQ(finished.status, 2) << Describe(finished);
    EXPECT_EQ(finished.err.substr(0, finished.err.find('\n')),
              "tabvert: --encoding: unknown code page 'NO-SUCH-PAGE'");
    EXPECT_TRUE(finished.out.empty());
  }
  EXPECT_TRUE(ListDirectory(directory.path()).empty());
}

// A byte that is no character ends iconv's call without its count of the plain forms before it;
// those are counted all the same.
TEST(CodePageCountTest, EveryCharacterWithoutACodePage437FormIsCounted) {
  TempDir directory;
  testing::DbfBuilder table;
  table.Field("NAME", 'C', 10).Record({"\xE2\x82\xAC\xE2\x82\xAC\xFF"});  // two euro signs
  testing::WriteTable(directory.File("T.DBF"), table);
  WriteFile(directory.File("T.CPG"), "UTF-8\n");
  const Finished finished =
      RunInDirectory(directory.path(), {"convert", "--map", "NAME=4", "T.DBF"});
  ASSERT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.err, "tabvert: T.DBF: 3 characters without a code page 437 form\n");
  const auto contacts = ReadFile(directory.File("T.KRV"));
  ASSERT_TRUE(contacts.has_value());
  EXPECT_EQ(CompanyOf(*contacts, 0), "EUREUR?");
}

// GDAL writes the text in the code page it is asked for and names it in a .cpg beside the
// table, which is all that says what the text is in.
TEST(GdalCodePageTest, TheCpgFileBesideATableSaysWhatItsTextIsIn) {
  const struct {
    const char* encoding;
    std::string company;
  } cases[] = {
      {"UTF-8",
       "Matersk\xA0 C\x93te \xA5"
       "and\xA3 ??"},
      {"ISO-8859-1",
       "C\x93te \xA5"
       "and\xA3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    TempDir directory;
    {
      std::ofstream csv(directory.File("names.csv"), std::ios::binary);
      csv << "NAME,ID\n";  // GDAL takes a file of one column for no CSV at all
      csv << (std::string(c.encoding) == "UTF-8" ? "Mateřská Côte Ñandú 测试,1\n"
                                                 : "Côte Ñandú,1\n");
    }
    const std::string log = directory.File("ogr2ogr.log");
    const int status = testing::RunProgram(
        {"ogr2ogr", "-f", "ESRI Shapefile", "-lco", std::string("ENCODING=") + c.encoding,
         directory.File("gdal"), directory.File("names.csv")},
        log);
    if (status == 127) GTEST_SKIP() << "ogr2ogr cannot run (Debian package gdal-bin)";
    ASSERT_EQ(status, 0) << ReadFile(log).value_or("");
    ASSERT_TRUE(ReadFile(directory.File("gdal/names.cpg")).has_value());

    const Finished finished =
        RunInDirectory(directory.File("gdal"), {"convert", "--map", "NAME=4", "names.dbf"});
    ASSERT_EQ(finished.status, 0) << Describe(finished);
    const auto contacts = ReadFile(directory.File("gdal/names.KRV"));
    ASSERT_TRUE(contacts.has_value());
    EXPECT_EQ(CompanyOf(*contacts, 0), c.company);
  }
}

// The full-screen program reads a table as the commands do: in the code page its .CPG file
// names, or in the one --encoding gives for the whole run.
TEST(ScreenCodePageTest, TheProgramReadsTheDeclaredCodePageOrTheOneItWasGiven) {
  const struct {
    std::vector<std::string> arguments;
    std::string company;
  } cases[] = {
      {{}, "Caf\x82 r"},
      {{"--encoding", "none"}, "Caf\xC3\xA9 \xC5\x99"},
      {{"--encoding", "ISO-8859-1"}, "CafA(C) \x8F?"},  // the bytes as Latin-1: A tilde, (C)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "as declared" : c.arguments.back());
    TempDir directory;
    testing::DbfBuilder table;
    table.Field("NAME", 'C', 12).Record({"Caf\xC3\xA9 \xC5\x99"});
    testing::WriteTable(directory.File("CLIENTS.DBF"), table);
    WriteFile(directory.File("clients.cpg"), "UTF-8\n");

    auto session = StartTabvert(directory, Terminal{}, {}, c.arguments);
    ASSERT_TRUE(WalkToTheMapping(*session, 1));
    ASSERT_TRUE(session->WaitForText(24, "    Enter NUMBER")) << session->Dump();
    session->Type("4<Enter>");
    ASSERT_TRUE(session->WaitForText(24, "Press <Enter> to Continue")) << session->Dump();
    ASSERT_TRUE(RunSteps(*session,
                         {{"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
    const auto contacts = ReadFile(directory.File("CLIENTS.KRV"));
    ASSERT_TRUE(contacts.has_value());
    EXPECT_EQ(CompanyOf(*contacts, 0), c.company);
  }
}

}  // namespace
}  // namespace tabvert::e2e
