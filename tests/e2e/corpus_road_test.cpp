// Real tables made by other programs, each taken the whole way through the program: every
// structure page, every mapping prompt (left empty, so nothing is mapped), the conversion and
// its totals. With nothing mapped each live record must give a contact record holding only its
// number, so the contact file can be checked byte for byte without decoding the table here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/dbf_facts.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

struct TableFacts {
  std::vector<std::string> field_names;  // as the prompts show them
  int live_records = 0;
};

// What the header and the records say, read the plain way: the names trimmed of blanks and NUL
// bytes, the records the file holds that are not marked deleted.
TableFacts FactsOf(const std::string& table) {
  const testing::DbfFacts dbf = testing::DescribeDbf(table);
  TableFacts facts;
  for (const testing::DbfFieldFacts& field : dbf.fields) {
    std::string name = field.name;
    const auto first = name.find_first_not_of(std::string(" \0", 2));
    const auto last = name.find_last_not_of(std::string(" \0", 2));
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    for (char& c : name) {
      if (c == '\0') c = ' ';  // shown as a blank
    }
    facts.field_names.push_back(name);
  }
  facts.live_records = dbf.live_records;
  return facts;
}

class CorpusRoadTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusRoadTest, ConvertsEveryLiveRecordWithNothingMapped) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  TempDir directory;
  const std::string name = GetParam();
  const auto table = ReadFile(std::string(TABVERT_CORPUS_DIR) + "/" + name);
  ASSERT_TRUE(table.has_value()) << name;
  // A copy beside which the program may write its contact file.
  WriteFile(directory.File(name), *table);
  const TableFacts facts = FactsOf(*table);

  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(WalkToTheMapping(*session, static_cast<int>(facts.field_names.size())));
  for (const std::string& field : facts.field_names) {
    const std::string prompt = "    Enter NUMBER (of Field Name) for " + field + ":";
    ASSERT_TRUE(session->WaitFor([&] { return session->RowCp437(24).rfind(prompt, 0) == 0; }))
        << "prompt for " << field << "\n"
        << session->Dump();
    session->Type("<Enter>");
  }
  const std::string totals =
      "Total records transfered: " + RightAligned(facts.live_records, 6, true);
  ASSERT_TRUE(session->WaitFor([&] {
    return session->RowCp437(22).find(totals) != std::string::npos;
  })) << session->Dump();
  ASSERT_TRUE(
      RunSteps(*session, {{"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));

  std::string expected;
  for (int i = 1; i <= facts.live_records; ++i) {
    Contact numbered;
    numbered.number = static_cast<std::int16_t>(i);
    expected += ContactBytes(numbered);
  }
  const std::string base = std::filesystem::path(name).stem().string();
  const auto contacts = ReadFile(directory.File(base + ".KRV"));
  ASSERT_TRUE(contacts.has_value()) << "no contact file; the directory holds: "
                                    << ::testing::PrintToString(ListDirectory(directory.path()));
  EXPECT_EQ(contacts->size(), expected.size());
  EXPECT_TRUE(*contacts == expected) << "the contact file differs";
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{base + ".KRV", name}));
}

INSTANTIATE_TEST_SUITE_P(Tables, CorpusRoadTest,
                         ::testing::Values("people.dbf",            // a deleted record
                                           "deleted_rows.dbf",      // two of three deleted
                                           "harbour_test.dbf",      // 500 records
                                           "blockgroups.dbf",       // 43 fields, 3 pages
                                           "socios.dbf",            // 133 fields, NUL values
                                           "zero_size_column.dbf",  // a field of length 0
                                           "gdal_empty.dbf",        // no records
                                           "zero_fields.dbf"),      // no fields at all
                         [](const auto& test_info) {
                           std::string test_name = test_info.param;
                           for (char& c : test_name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return test_name;
                         });

// The real tables of the other versions, which the commands read: every live record becomes a
// contact record, here with nothing mapped so that the file is known byte for byte.
TEST(CorpusCommandTest, ConvertsTheTablesOfTheOtherVersions) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* file;
    int fields;
  };
  const Case cases[] = {
      {"reject_04.dbf", 1}, {"reject_30.dbf", 3},
      {"reject_83.dbf", 6}, {"reject_83_agencias.dbf", 102},
      {"reject_8b.dbf", 7}, {"reject_f5.dbf", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir directory;
    const std::string name = c.file;
    const auto table = ReadFile(std::string(TABVERT_CORPUS_DIR) + "/" + name);
    ASSERT_TRUE(table.has_value());
    WriteFile(directory.File(name), *table);
    const int live = testing::DescribeDbf(*table).live_records;
    std::string map = "0";
    for (int i = 1; i < c.fields; ++i) map += ",0";
    const Finished finished = RunInDirectory(directory.path(), {"convert", "--map", map, name});
    EXPECT_EQ(finished.status, 0) << Describe(finished);
    // Their memo files were not kept beside them: said once each, and nothing else.
    const std::string memo =
        c.file == std::string("reject_04.dbf") ? "" : "tabvert: " + name + ": memo file '";
    EXPECT_EQ(finished.err.substr(0, memo.size()), memo) << finished.err;
    EXPECT_LE(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    const std::string base = std::filesystem::path(name).stem().string();
    EXPECT_EQ(
        finished.out.rfind(
            name + " -> " + base + ".KRV: " + std::to_string(live) + " records transferred", 0),
        0u)
        << finished.out;
    std::string expected;
    for (int i = 1; i <= live; ++i) {
      Contact numbered;
      numbered.number = static_cast<std::int16_t>(i);
      expected += ContactBytes(numbered);
    }
    const auto contacts = ReadFile(directory.File(base + ".KRV"));
    ASSERT_TRUE(contacts.has_value());
    EXPECT_TRUE(*contacts == expected) << "the contact file differs";
  }
}

}  // namespace
}  // namespace tabvert::e2e
