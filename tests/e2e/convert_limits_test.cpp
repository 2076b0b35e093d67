// convert at the edges of what a table and a process give it: more tables than the process may
// open files, and a table whose file ends inside a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/dbf_builder.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

constexpr int kOpenFiles = 64;
constexpr int kTables = 300;

std::string TableName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "S%03d", i);
  return name;
}

// Each table is opened in its turn, so however many are named, every one is converted under a
// limit of open files far below their number.
TEST(ConvertLimitsTest, MoreTablesThanTheProcessMayOpenFilesAreAllConverted) {
  TempDir directory;
  for (int i = 0; i < kTables; ++i) {
    WriteTable(directory.File(TableName(i) + ".DBF"),
               DbfBuilder().Field("NAME", 'C', 8).Record({TableName(i)}));
  }
  const Finished finished =
      RunShellLine(directory.path(), "ulimit -n " + std::to_string(kOpenFiles) +
                                         " && exec tabvert convert --map 4 S*.DBF");
  EXPECT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.err, "");
  std::string lines;
  for (int i = 0; i < kTables; ++i) {
    const std::string name = TableName(i);
    lines += name + ".DBF -> " + name + ".KRV: 1 record transferred\n";
    Contact contact;
    contact.number = 1;
    contact.company = name;
    EXPECT_EQ(ReadFile(directory.File(name + ".KRV")), ContactBytes(contact)) << name;
  }
  EXPECT_EQ(finished.out, lines);
}

// Only whole records are converted, or dumped; the bytes of the one the file ends inside are
// told on standard error (by convert unless --quiet).
TEST(ConvertLimitsTest, ARecordTheFileEndsInsideIsLeftOutAndSaidSo) {
  TempDir directory;
  DbfBuilder cut;
  cut.Field("CITY", 'C', 6).Record({"city01"}).Record({"city02"});
  // The end-of-file marker and the last four letters go: "ci" of "city02" is left.
  WriteTable(directory.File("CUT.DBF"), cut.TruncateTo(cut.Bytes().size() - 5));
  const Finished told = RunInDirectory(directory.path(), {"convert", "--map", "10", "CUT.DBF"});
  EXPECT_EQ(told.status, 0) << Describe(told);
  EXPECT_EQ(told.out,
            "CUT.DBF -> CUT.KRV: 1 record transferred (the header announced 2 records; the "
            "file held 1)\n");
  EXPECT_EQ(told.err, "tabvert: CUT.DBF: 3 bytes after the last whole record were left out\n");
  Contact only;
  only.number = 1;
  only.city = "city01";
  EXPECT_EQ(ReadFile(directory.File("CUT.KRV")), ContactBytes(only));

  const Finished quiet =
      RunInDirectory(directory.path(), {"convert", "--force", "--quiet", "--map", "10", "CUT.DBF"});
  EXPECT_EQ(quiet.status, 0) << Describe(quiet);
  EXPECT_EQ(quiet.out, told.out);
  EXPECT_EQ(quiet.err, "");

  const Finished dumped = RunInDirectory(directory.path(), {"dump", "--csv", "CUT.DBF"});
  EXPECT_EQ(dumped.status, 0) << Describe(dumped);
  EXPECT_EQ(dumped.out, "CITY\r\ncity01\r\n");
  EXPECT_EQ(dumped.err, told.err);
}

}  // namespace
}  // namespace tabvert::e2e
