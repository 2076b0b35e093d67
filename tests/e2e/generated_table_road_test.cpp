// A table written at test time by another program, taken the whole way through the program:
// picked from the list, every field mapped at its prompt, converted, and the contact file
// compared record by record with what the values given to the writer must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/generated_tables.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::TableWriter;

class GeneratedTableRoadTest : public ::testing::TestWithParam<TableWriter> {};

TEST_P(GeneratedTableRoadTest, EveryFieldMappedAtItsPromptGivesTheExpectedContacts) {
  TempDir directory;
  const testing::GivenTable given = testing::PeopleTable();
  const testing::WrittenTable written =
      testing::WriteGivenTable(GetParam(), given, directory.path());
  if (!written.missing.empty()) GTEST_SKIP() << written.missing;
  ASSERT_EQ(written.failure, "");
  const std::string folder = std::filesystem::path(written.path).parent_path().string();

  auto session = StartTabvert(directory, Terminal{}, folder);
  ASSERT_TRUE(WalkToTheMapping(*session, static_cast<int>(given.columns.size())));
  for (const testing::GivenColumn& column : given.columns) {
    const std::string prompt = "    Enter NUMBER (of Field Name) for " + column.name + ":";
    ASSERT_TRUE(session->WaitFor([&] { return session->RowCp437(24).rfind(prompt, 0) == 0; }))
        << "prompt for " << column.name << "\n"
        << session->Dump();
    // A two-digit number moves on by itself; a one-digit one needs Enter.
    session->Type(std::to_string(column.target) + (column.target < 10 ? "<Enter>" : ""));
  }
  const std::string totals = "Total records transfered: " + RightAligned(4, 6, true);
  ASSERT_TRUE(session->WaitFor([&] {
    return session->RowCp437(22).find(totals) != std::string::npos;
  })) << session->Dump();
  ASSERT_TRUE(
      RunSteps(*session, {{"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));

  const auto contacts = ReadFile(folder + "/" + given.base + ".KRV");
  ASSERT_TRUE(contacts.has_value()) << ::testing::PrintToString(ListDirectory(folder));
  EXPECT_EQ(::testing::PrintToString(*contacts),
            ::testing::PrintToString(testing::ExpectedContacts(GetParam(), given)));
}

INSTANTIATE_TEST_SUITE_P(Writers, GeneratedTableRoadTest,
                         ::testing::Values(TableWriter::kPythonDbf, TableWriter::kOgr2ogr),
                         [](const auto& test_info) {
                           return testing::WriterTestName(test_info.param);
                         });

}  // namespace
}  // namespace tabvert::e2e
