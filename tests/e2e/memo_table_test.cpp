// Tables with memo fields as another program writes them (Debian's python3-dbf): dBASE III PLUS
// with a .dbt, FoxPro 2 and Visual FoxPro with an .fpt. The commands convert their memo text
// like a character field's; without the memo file the rest still converts, and that is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dbf_builder.h"
#include "support/generated_tables.h"
#include "tabvert_run.h"
#include "temp_dir.h"

namespace tabvert::e2e {
namespace {

struct Kind {
  const char* type;  // the writer's --type
  const char* memo;  // the memo file it writes beside the table
};

// Writes MEMOS.dbf of this kind: a memo with a line break, an empty one and one of 70,000
// characters. Empty when it was written; else why not (and whether to skip).
std::string WriteMemoTable(const TempDir& directory, const Kind& kind, bool& skip) {
  {
    std::ofstream csv(directory.File("memos.csv"), std::ios::binary);
    csv << "NAME,NOTES\nAnn,Call\\nme at six\nBob,\nCy," << std::string(70'000, 'x') << "\n";
    std::ofstream csvt(directory.File("memos.csvt"), std::ios::binary);
    csvt << "\"String(10)\",\"Memo\"\n";
  }
  const std::string log = directory.File("writer.log");
  const int status = testing::RunProgram({TABVERT_DBF_WRITER, directory.File("memos.csv"),
                                          directory.File("MEMOS.dbf"), "--type", kind.type},
                                         log);
  skip = status == 77 || status == 127;
  if (status == 0) return {};
  std::ifstream in(log);
  return "the writer ended with " + std::to_string(status) + ": " +
         std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MemoTableTest, ConvertsTheMemoTextAndSaysOnceWhenTheMemoFileIsMissing) {
  for (const Kind& kind :
       {Kind{"db3", "MEMOS.dbt"}, Kind{"fp", "MEMOS.fpt"}, Kind{"vfp", "MEMOS.fpt"}}) {
    SCOPED_TRACE(kind.type);
    TempDir directory;
    bool skip = false;
    const std::string problem = WriteMemoTable(directory, kind, skip);
    if (skip) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");
    ASSERT_TRUE(std::filesystem::exists(directory.File(kind.memo)));

    const Finished converted =
        RunInDirectory(directory.path(), {"convert", "--map", "4,5", "MEMOS.dbf"});
    EXPECT_EQ(converted.status, 0) << Describe(converted);
    EXPECT_EQ(converted.err, "tabvert: MEMOS.dbf: 1 value cut to fit\n");
    const Finished dumped = RunInDirectory(directory.path(), {"dump", "--csv", "MEMOS.KRV"});
    // The line break became blanks; the long memo is cut to the 20 places of its KRV field.
    EXPECT_NE(dumped.out.find("\n1,0,,Ann,Call  me at six,"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("\n2,0,,Bob,,"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("\n3,0,,Cy," + std::string(20, 'x') + ","), std::string::npos)
        << dumped.out;

    std::filesystem::remove(directory.File(kind.memo));
    const Finished without =
        RunInDirectory(directory.path(), {"convert", "--force", "--map", "4,5", "MEMOS.dbf"});
    EXPECT_EQ(without.status, 0) << Describe(without);
    EXPECT_EQ(without.err.rfind("tabvert: MEMOS.dbf: memo file '", 0), 0u) << without.err;
    EXPECT_EQ(std::count(without.err.begin(), without.err.end(), '\n'), 1) << without.err;
    EXPECT_NE(without.err.find(" not found (memo values left empty)\n"), std::string::npos);
    const Finished empty = RunInDirectory(directory.path(), {"dump", "--csv", "MEMOS.KRV"});
    EXPECT_NE(empty.out.find("\n1,0,,Ann,,"), std::string::npos) << empty.out;
  }
}

// A block past the end of the memo file and one that is no number: those values are empty and
// counted, the others go over, and the conversion is done.
TEST(MemoTableTest, CountsTheValuesADamagedMemoFileLost) {
  TempDir directory;
  testing::WriteTable(directory.File("NOTES.DBF"), testing::DbfBuilder()
                                                       .Version(0x83)
                                                       .Field("NAME", 'C', 5)
                                                       .Field("MEMO", 'M', 10)
                                                       .Record({"Ann", "         1"})
                                                       .Record({"Bob", "         9"})
                                                       .Record({"Cy", "       x 1"})
                                                       .Record({"Di", ""}));
  std::string memo(512, '\0');
  memo += "Kept text\x1a\x1a";
  std::ofstream(directory.File("notes.dbt"), std::ios::binary) << memo;
  const Finished converted =
      RunInDirectory(directory.path(), {"convert", "--map", "4,5", "NOTES.DBF"});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(converted.err, "tabvert: NOTES.DBF: 2 memo values lost (damaged memo file)\n");
  const Finished dumped = RunInDirectory(directory.path(), {"dump", "--csv", "NOTES.KRV"});
  EXPECT_NE(dumped.out.find("\n1,0,,Ann,Kept text,"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("\n2,0,,Bob,,"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("\n4,0,,Di,,"), std::string::npos) << dumped.out;
}

}  // namespace
}  // namespace tabvert::e2e
