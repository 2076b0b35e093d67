// The commands where a careless tool loses data or misleads: what is at the contact file's
// name when it is not a plain old contact file, options after the tables, the table itself as
// the output, runs at once, names that the DOS-style rules cannot reach, map files that are
// pipes or huge, and outside bytes that would reach the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/dbf_builder.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

constexpr std::size_t kRecordSize = 262;

DbfBuilder People(int records = 3) {
  DbfBuilder table;
  table.Date(93, 3, 3).Field("NAME", 'C', 20).Field("CITY", 'C', 15);
  for (int i = 0; i < records; ++i) table.Record({"Person " + std::to_string(i), "Town"});
  return table;
}

// The size of the contact file of People(records), or of nothing.
std::size_t ContactSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

std::vector<std::string> Hidden(const std::string& directory) {
  std::vector<std::string> hidden;
  for (const std::string& name : ListDirectory(directory)) {
    if (name.starts_with('.')) hidden.push_back(name);
  }
  return hidden;
}

// ---- What is at the contact file's name ----

enum class Thing { kNullDevice, kFullDevice, kFifo, kFolder };

struct ThingCase {
  const char* name;
  Thing thing;
  bool force;
  bool by_output;  // named by --output rather than the table's own contact file
};

void PrintTo(const ThingCase& c, std::ostream* out) {
  *out << c.name;
}

class NotAContactFileTest : public ::testing::TestWithParam<ThingCase> {};

// Devices (copies made in the test's own folder), pipes and folders are never replaced, with or
// without --force, and the run says why.
TEST_P(NotAContactFileTest, IsLeftAsItIsAndTheRunSaysWhy) {
  const ThingCase& c = GetParam();
  TempDir directory;
  WriteTable(directory.File("T.DBF"), People());
  const std::string target = directory.File(c.by_output ? "d/null" : "T.KRV");
  std::filesystem::create_directories(directory.File("d"));
  int made = 0;
  switch (c.thing) {
    case Thing::kNullDevice:
      made = ::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3));
      break;
    case Thing::kFullDevice:
      made = ::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7));
      break;
    case Thing::kFifo:
      made = ::mkfifo(target.c_str(), 0666);
      break;
    case Thing::kFolder:
      made = ::mkdir(target.c_str(), 0777);
      break;
  }
  if (made != 0 && errno == EPERM) GTEST_SKIP() << "devices cannot be made here";
  ASSERT_EQ(made, 0) << std::strerror(errno);
  struct stat before {};
  ASSERT_EQ(::lstat(target.c_str(), &before), 0);

  std::vector<std::string> arguments = {"convert", "--map", "6,10"};
  if (c.force) arguments.push_back("--force");
  if (c.by_output) arguments.insert(arguments.end(), {"--output", "d/null"});
  arguments.push_back("T.DBF");
  const Finished finished = RunInDirectory(directory.path(), arguments);
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, std::string("tabvert: '") + (c.by_output ? "d/null" : "T.KRV") +
                              "' exists and is not a regular file; it is left as it is\n");
  struct stat after {};
  ASSERT_EQ(::lstat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(Hidden(directory.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Things, NotAContactFileTest,
    ::testing::Values(ThingCase{"NullDeviceAsOutput", Thing::kNullDevice, false, true},
                      ThingCase{"NullDeviceAsOutputForced", Thing::kNullDevice, true, true},
                      ThingCase{"FullDeviceAsOutputForced", Thing::kFullDevice, true, true},
                      ThingCase{"FifoAsContactFile", Thing::kFifo, false, false},
                      ThingCase{"FifoAsContactFileForced", Thing::kFifo, true, false},
                      ThingCase{"FolderAsContactFileForced", Thing::kFolder, true, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// ---- The table itself, and tables that differ only in case ----

TEST(ConvertHazardTest, TheTableIsNeverItsOwnContactFile) {
  TempDir directory;
  WriteTable(directory.File("data.krv"), People());
  WriteTable(directory.File("T.KRV"), People());
  const std::string table = ReadFile(directory.File("data.krv")).value();

  // Only the name the contact file is written under counts: data.KRV goes beside data.krv.
  const Finished beside =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "6,10", "data.krv"});
  EXPECT_EQ(beside.status, 0) << Describe(beside);
  EXPECT_EQ(ReadFile(directory.File("data.krv")), table);
  EXPECT_EQ(ContactSize(directory.File("data.KRV")), 3 * kRecordSize);

  // A table whose own name is its contact file's is told so, not as a mistake with --output.
  const Finished own =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "6,10", "T.KRV"});
  EXPECT_EQ(own.status, 1) << Describe(own);
  EXPECT_EQ(own.err,
            "tabvert: the contact file 'T.KRV' is the table 'T.KRV' itself; give it another name "
            "with --output\n");
  EXPECT_EQ(ReadFile(directory.File("data.krv")), table);
  EXPECT_EQ(ReadFile(directory.File("T.KRV")), table);
}

// Nothing a conversion writes or removes is a file it reads: the table, its memo file or its
// .CPG, under their own names, in another letter case, by another path, or not there yet (the
// file written would become the table's memo file or code page).
TEST(ConvertHazardTest, TheTableAndItsCompanionsAreNeverTheContactFile) {
  const DbfBuilder memos = DbfBuilder()
                               .Version(0x83)
                               .Field("NAME", 'C', 5)
                               .Field("NOTES", 'M', 10)
                               .Record({"Ann", "         1"});
  const std::string memo_file = std::string(512, '\0') + "Kept text\x1a\x1a";
  const struct {
    const char* what;
    std::vector<std::string> companions;  // written beside M3.DBF, then left as they were
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"the memo file",
       {"M3.DBT", "M3.CPG"},
       {"--output", "M3.DBT"},
       "--output 'M3.DBT' is the memo file of 'M3.DBF'"},
      {"the code-page file",
       {"M3.DBT", "M3.CPG"},
       {"--output", "M3.CPG"},
       "--output 'M3.CPG' is the code-page file of 'M3.DBF'"},
      {"the memo file in another letter case",
       {"m3.dbt"},
       {"--output", "M3.DBT"},
       "--output 'M3.DBT' is the memo file of 'M3.DBF'"},
      {"the code-page file in another letter case",
       {"M3.DBT", "m3.cpg"},
       {"--output", "M3.Cpg"},
       "--output 'M3.Cpg' is the code-page file of 'M3.DBF'"},
      {"a memo file not there yet",
       {},
       {"--output", "M3.DBT"},
       "--output 'M3.DBT' is the memo file of 'M3.DBF'"},
      {"the memo file by another path",
       {"M3.DBT"},
       {"--output", "sub/../M3.DBT"},
       "--output 'sub/../M3.DBT' is the memo file of 'M3.DBF'"},
      {"the table by a link",
       {"M3.DBT"},
       {"--output", "link.KRV"},
       "--output 'link.KRV' is the table 'M3.DBF' itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir directory;
    WriteTable(directory.File("M3.DBF"), memos);
    std::filesystem::create_directory(directory.File("sub"));
    std::filesystem::create_symlink("M3.DBF", directory.File("link.KRV"));
    // A code-page file holds a code page's name, in either letter case of its extension.
    const auto contents = [&memo_file](const std::string& name) {
      return name.ends_with("pg") || name.ends_with("PG") ? std::string("CP1252\r\n") : memo_file;
    };
    for (const std::string& name : c.companions) WriteFile(directory.File(name), contents(name));
    const std::vector<std::string> before = ListDirectory(directory.path());
    std::vector<std::string> arguments = {"convert", "--force", "--map", "NAME=6"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("M3.DBF");
    const Finished refused = RunInDirectory(directory.path(), arguments);
    EXPECT_EQ(refused.status, 1) << Describe(refused);
    EXPECT_EQ(refused.err, "tabvert: " + c.message + "\n");
    EXPECT_EQ(ListDirectory(directory.path()), before);
    for (const std::string& name : c.companions) {
      EXPECT_EQ(ReadFile(directory.File(name)), contents(name)) << name;
    }
  }
}

// A table named like a companion of its contact file, in any letter case: the forced run would
// remove it.
TEST(ConvertHazardTest, ATableNamedAsACompanionOfItsContactFileIsRefused) {
  for (const std::string table : {"X.LOG", "X.log"}) {
    SCOPED_TRACE(table);
    TempDir directory;
    WriteTable(directory.File(table), People());
    const Finished refused =
        RunInDirectory(directory.path(), {"convert", "--force", "--map", "6,10", table});
    EXPECT_EQ(refused.status, 1) << Describe(refused);
    EXPECT_EQ(refused.err, "tabvert: '" + table +
                               "', a companion of the contact file 'X.KRV', is the table '" +
                               table + "' itself\n");
    EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{table});
  }
}

TEST(ConvertHazardTest, TablesThatDifferOnlyInCaseKeepTheirOwnContactFiles) {
  TempDir directory;
  WriteTable(directory.File("A.DBF"), People(1));
  WriteTable(directory.File("a.dbf"), People(2));
  WriteFile(directory.File("A.KRV"), "A's contact file");
  const Finished finished =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "6,10", "a.dbf"});
  EXPECT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.out, "a.dbf -> a.KRV: 2 records transferred\n");
  EXPECT_EQ(ReadFile(directory.File("A.KRV")), "A's contact file");
  EXPECT_EQ(ContactSize(directory.File("a.KRV")), 2 * kRecordSize);
}

// ---- Options after the tables ----

TEST(ConvertHazardTest, OptionsAfterATableApplyAndEveryTableIsConverted) {
  TempDir directory;
  WriteTable(directory.File("ONE.DBF"), People(1));
  WriteTable(directory.File("TWO.DBF"), People(2));
  WriteFile(directory.File("TWO.KRV"), "old");
  const Finished converted = RunInDirectory(
      directory.path(), {"convert", "--map", "NAME=6", "ONE.DBF", "--force", "TWO.DBF"});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(converted.out,
            "ONE.DBF -> ONE.KRV: 1 record transferred\n"
            "TWO.DBF -> TWO.KRV: 2 records transferred\n");
  EXPECT_EQ(ContactSize(directory.File("TWO.KRV")), 2 * kRecordSize);

  const Finished dumped = RunInDirectory(directory.path(), {"dump", "ONE.KRV", "--csv"});
  EXPECT_EQ(dumped.status, 0) << Describe(dumped);
  EXPECT_TRUE(dumped.out.starts_with("Record No.,")) << dumped.out;
}

// ---- Runs at once, and a forced run that fails ----

// Two runs for one contact file: one writes it, the other fails instead of replacing it
// unasked; the file is whole.
TEST(ConvertHazardTest, OfTwoRunsAtOnceOnlyOneWritesTheContactFile) {
  TempDir directory;
  WriteTable(directory.File("BIG.DBF"), People(30'000));
  Finished first;
  Finished second;
  std::thread other([&] {
    second = RunInDirectory(directory.path(), {"convert", "--map", "6,10", "BIG.DBF"});
  });
  first = RunInDirectory(directory.path(), {"convert", "--map", "6,10", "BIG.DBF"});
  other.join();
  EXPECT_EQ((first.status == 0) + (second.status == 0), 1) << Describe(first) << "\n"
                                                           << Describe(second);
  EXPECT_EQ((first.status == 1) + (second.status == 1), 1);
  EXPECT_EQ(ContactSize(directory.File("BIG.KRV")), 30'000 * kRecordSize);
  EXPECT_EQ(Hidden(directory.path()), std::vector<std::string>{});
}

// ---- Names as written ----

TEST(ConvertHazardTest, ANameThatExistsAsWrittenIsThatFile) {
  TempDir directory;
  WriteTable(directory.File("back\\slash.DBF"), People(1));
  WriteTable(directory.File("C:drive.DBF"), People(2));
  for (const char* name : {"back\\slash.DBF", "C:drive.DBF"}) {
    SCOPED_TRACE(name);
    const Finished shown = RunInDirectory(directory.path(), {"show", name});
    EXPECT_EQ(shown.status, 0) << Describe(shown);
    EXPECT_TRUE(shown.out.starts_with(std::string("Data Base Name   : ") + name)) << shown.out;
  }
  const Finished converted = RunInDirectory(
      directory.path(), {"convert", "--map", "6,10", "back\\slash.DBF", "C:drive.DBF"});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(ContactSize(directory.File("back\\slash.KRV")), 1 * kRecordSize);
  EXPECT_EQ(ContactSize(directory.File("C:drive.KRV")), 2 * kRecordSize);
}

// ---- Map files ----

TEST(ConvertHazardTest, AMapIsReadFromAPipeAndAHugeOneIsRefusedByName) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"), People());
  ASSERT_EQ(::mkfifo(directory.File("m.map").c_str(), 0600), 0);
  // The shell's own way: a pipe with a writer on the other end, once a reader has it open;
  // a writer that finds no reader within ten seconds gives up.
  std::thread writer([&] {
    for (int tries = 0; tries < 1000; ++tries) {
      const int fd = ::open(directory.File("m.map").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        const std::string_view map = "NAME=6\nCITY=10\n";
        EXPECT_EQ(::write(fd, map.data(), map.size()), static_cast<ssize_t>(map.size()));
        ::close(fd);
        return;
      }
      ::usleep(10'000);
    }
  });
  const Finished piped = RunInDirectory(directory.path(), {"convert", "--map", "@m.map", "T.DBF"});
  writer.join();
  EXPECT_EQ(piped.status, 0) << Describe(piped);
  EXPECT_EQ(ContactSize(directory.File("T.KRV")), 3 * kRecordSize);

  {
    const int fd = ::open(directory.File("huge.map").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);  // sparse: no disk is spent
    ::close(fd);
  }
  const Finished huge =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "@huge.map", "T.DBF"});
  EXPECT_EQ(huge.status, 2) << Describe(huge);
  EXPECT_TRUE(
      huge.err.starts_with("tabvert: --map: cannot read the map file 'huge.map': Larger "
                           "than 1048576 bytes\n"))
      << huge.err;

  const Finished empty = RunInDirectory(directory.path(), {"convert", "--map", "@", "T.DBF"});
  EXPECT_EQ(empty.status, 2) << Describe(empty);
  EXPECT_TRUE(empty.err.starts_with("tabvert: --map: '@' names no map file\n")) << empty.err;
}

TEST(ShowHazardTest, WhatIsNotARegularFileIsSaidSo) {
  TempDir directory;
  ASSERT_EQ(::mkfifo(directory.File("FIFO.DBF").c_str(), 0600), 0);
  const Finished finished = RunInDirectory(directory.path(), {"show", "FIFO.DBF", "/dev/zero"});
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.err,
            "tabvert: cannot open 'FIFO.DBF': Not a regular file\n"
            "tabvert: cannot open '/dev/zero': Not a regular file\n");
  EXPECT_EQ(finished.out, "");
}

// ---- Outside bytes on the terminal ----

TEST(ConvertHazardTest, ControlBytesInNamesAndMapLinesAreShownEscaped) {
  TempDir directory;
  const std::string odd = "new\nline\x1b]2;title\a.DBF";
  WriteTable(directory.File(odd), People(1));
  WriteFile(directory.File("m.map"), "NAME=6\n\x1b[2J=3\n");
  const Finished converted = RunInDirectory(directory.path(), {"convert", "--map", "6,10", odd});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(converted.out,
            "new\\nline\\x1b]2;title\\x07.DBF -> new\\nline\\x1b]2;title\\x07.KRV: 1 record "
            "transferred\n");

  const Finished mapped =
      RunInDirectory(directory.path(), {"convert", "--force", "--map", "@m.map", odd});
  EXPECT_EQ(mapped.status, 2) << Describe(mapped);
  EXPECT_EQ(mapped.err.find('\x1b'), std::string::npos) << mapped.err;
  EXPECT_NE(mapped.err.find("the table has no field '\\x1b[2J'"), std::string::npos) << mapped.err;

  const Finished missing = RunInDirectory(directory.path(), {"show", "gone\x1b[31m.DBF"});
  EXPECT_EQ(missing.err, "tabvert: cannot open 'gone\\x1b[31m.DBF': No such file or directory\n");
}

// ---- What is said about the command line and standard output ----

TEST(ConvertHazardTest, OutputNamingAFolderIsAUsageError) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"), People());
  const Finished finished = RunInDirectory(
      directory.path(), {"convert", "--map", "6,10", "--output", "out.KRV/", "T.DBF"});
  EXPECT_EQ(finished.status, 2) << Describe(finished);
  EXPECT_TRUE(
      finished.err.starts_with("tabvert: --output 'out.KRV/' names a folder, not a contact file\n"))
      << finished.err;
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"T.DBF"});
}

// "-" is no name for a contact file (see the usage errors); a file called "-" is named so.
TEST(ConvertHazardTest, AFileCalledDashIsNamedAsAPath) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"), People());
  const Finished finished =
      RunInDirectory(directory.path(), {"convert", "--map", "6,10", "--output", "./-", "T.DBF"});
  EXPECT_EQ(finished.status, 0) << Describe(finished);
  EXPECT_EQ(finished.out, "T.DBF -> ./-: 3 records transferred\n");
  EXPECT_EQ(ContactSize(directory.File("-")), 3 * kRecordSize);
}

TEST(ConvertHazardTest, AReportThatCannotBeWrittenIsSaid) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"), People());
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // the reader is gone, as after "| true"
  const Finished finished =
      RunInDirectory(directory.path(), {"convert", "--map", "6,10", "T.DBF"}, pipe_ends[1]);
  ::close(pipe_ends[1]);
  EXPECT_EQ(finished.status, 1) << Describe(finished);
  EXPECT_EQ(finished.err, "tabvert: cannot write to standard output: Broken pipe\n");
  // The contact file itself is whole: only the report was lost.
  EXPECT_EQ(ContactSize(directory.File("T.KRV")), 3 * kRecordSize);
}

}  // namespace
}  // namespace tabvert::e2e
