// The commands when the file system fails: each failure is one line on standard error that
// says what the command was doing and the system's reason, and the command fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"

namespace tabvert::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Files held in memory by name, with the contact file of the memory double; every operation
// can be made to fail.
class FailingFiles : public testing::MemoryContactFiles {
 public:
  platform::Result<std::vector<std::string>> ListMatches(std::string_view) override {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents) {
      if (name.ends_with(".DBF")) names.push_back(name);
    }
    return names;
  }
  platform::Result<bool> Exists(std::string_view name) override {
    return contents.count(std::string(name)) != 0;
  }
  platform::Result<platform::Entry> EntryOf(std::string_view name) override {
    if (contents.count(std::string(name)) == 0) return platform::Entry{};
    return platform::Entry{platform::EntryKind::kRegularFile, {}};
  }
  platform::Result<Found> Find(std::string_view name) override {
    TABVERT_TRY(const platform::Entry entry, EntryOf(name));
    return Found{entry, entry.kind == platform::EntryKind::kNone ? "" : std::string(name)};
  }
  platform::Result<std::string> ReadSmallFile(std::string_view name, std::size_t) override {
    const auto found = contents.find(std::string(name));
    if (open_errno != 0 || found == contents.end()) {
      return platform::SystemError(open_errno != 0 ? open_errno : ENOENT, std::string(name));
    }
    if (fail_reads_from == 0) return platform::SystemError(EIO, std::string(name));
    return std::string(found->second.begin(), found->second.end());
  }
  platform::Result<std::string> ReadNamedInput(std::string_view name, std::size_t limit) override {
    return ReadSmallFile(name, limit);
  }
  platform::Result<void> Delete(std::string_view name) override {
    if (delete_errno != 0) return platform::SystemError(delete_errno, std::string(name));
    contents.erase(std::string(name));
    return {};
  }
  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(
      std::string_view name) override {
    const auto found = contents.find(std::string(name));
    if (open_errno != 0 || found == contents.end()) {
      return platform::SystemError(open_errno != 0 ? open_errno : ENOENT, std::string(name));
    }
    auto input = std::make_unique<testing::MemoryInputFile>(found->second);
    input->Named(found->first).FailReadsFrom(fail_reads_from);
    // Another program cuts the file short to cut_to bytes once a read reaches cut_from.
    input->BeforeEachRead([from = cut_from, to = cut_to](std::uint64_t offset, Bytes& bytes) {
      if (offset >= from && bytes.size() > to) bytes.resize(static_cast<std::size_t>(to));
    });
    return std::unique_ptr<platform::InputFile>(std::move(input));
  }

  std::map<std::string, Bytes> contents;
  int open_errno = 0;
  int delete_errno = 0;
  std::uint64_t fail_reads_from = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t cut_from = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t cut_to = 0;
};

// What a command wrote to standard output and error, and how it ended.
struct Outcome {
  int status = 0;
  std::string errors;
  std::string out;
};

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  return text;
}

Outcome RunWith(FailingFiles& files, const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome run;
  run.status = RunCommand(arguments, files, out, err);
  run.errors = Contents(err);
  run.out = Contents(out);
  std::fclose(out);
  std::fclose(err);
  return run;
}

// One field of 8 characters makes a dBASE header of 65 bytes (32, 32 for the field, 1 to end the
// list) and records of 9 bytes with their deletion flag. Offset 70, used below, therefore lies
// past the header and inside the first record.
Bytes Table() {
  testing::DbfBuilder builder;
  builder.Field("NAME", 'C', 8);
  for (int i = 0; i < 3; ++i) builder.Record({"N" + std::to_string(i)});
  return builder.Bytes();
}

// The table of Table() has a header of 65 bytes and records of 9.
void CutInSecondRecord(FailingFiles& files) {
  files.cut_from = 65;
  files.cut_to = 65 + 9 + 4;
}

Bytes ContactFileOfTwoRecords() {
  // Round brackets give a count and a fill value, 524 blanks; braces would mean a list of two
  // elements.
  return Bytes(2 * 262, ' ');
}

TEST(CommandFailureTest, EachFailureOfTheFileSystemIsNamedWithTheSystemsReason) {
  const std::vector<std::string> convert = {"convert", "--force", "--map", "4", "T.DBF"};
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void(FailingFiles&)> inject;
    std::string message;
    bool committed = false;  // the contact file is written all the same
  };
  const std::vector<Case> cases = {
      {"open", convert, [](FailingFiles& f) { f.open_errno = EACCES; },
       "tabvert: cannot open 'T.DBF': Permission denied\n"},
      {"header read", convert, [](FailingFiles& f) { f.fail_reads_from = 0; },
       "tabvert: cannot read 'T.DBF': Input/output error\n"},
      {"record read", convert, [](FailingFiles& f) { f.fail_reads_from = 70; },
       "tabvert: cannot read 'T.DBF': Input/output error\n"},
      // The old contact file is replaced by the new one; its companions go afterwards.
      {"delete", convert,
       [](FailingFiles& f) {
         f.contents["T.LOG"] = {};
         f.delete_errno = EPERM;
       },
       "tabvert: cannot delete 'T.LOG': Operation not permitted\n", true},
      {"create", convert, [](FailingFiles& f) { f.create_errno = EROFS; },
       "tabvert: cannot create 'T.KRV': Read-only file system\n"},
      {"write", convert, [](FailingFiles& f) { f.file.FailWritesPast(262); },
       "tabvert: cannot write 'T.KRV': No space left on device\n"},
      {"commit", convert, [](FailingFiles& f) { f.file.FailCommit(); },
       "tabvert: cannot write 'T.KRV': Input/output error\n"},
      {"map file read",
       {"convert", "--map", "@M.MAP", "T.DBF"},
       [](FailingFiles& f) {
         f.contents["M.MAP"] = Bytes{'4', '\n'};
         f.fail_reads_from = 0;
       },
       "tabvert: --map: cannot read the map file 'M.MAP': Input/output error\n"
       "Try 'tabvert convert --help'.\n"},
      {"dump open",
       {"dump", "T.KRV"},
       [](FailingFiles& f) {
         f.contents["T.KRV"] = ContactFileOfTwoRecords();
         f.open_errno = EACCES;
       },
       "tabvert: cannot open 'T.KRV': Permission denied\n"},
      {"dump read",
       {"dump", "T.KRV"},
       [](FailingFiles& f) {
         f.contents["T.KRV"] = ContactFileOfTwoRecords();
         f.fail_reads_from = 262;
       },
       "tabvert: cannot read 'T.KRV': Input/output error\n"},
      // show counts the live records before it prints; dump lists them.
      {"show records read",
       {"show", "T.DBF"},
       [](FailingFiles& f) { f.fail_reads_from = 70; },
       "tabvert: cannot read 'T.DBF': Input/output error\n"},
      {"dump table read",
       {"dump", "T.DBF"},
       [](FailingFiles& f) { f.fail_reads_from = 70; },
       "tabvert: cannot read 'T.DBF': Input/output error\n"},
      // The table is cut inside its second record, after its size was taken, as its records
      // are read.
      {"record read of a table cut short", convert, [](FailingFiles& f) { CutInSecondRecord(f); },
       "tabvert: cannot read 'T.DBF': the file became shorter while it was read\n"},
      {"show of a table cut short",
       {"show", "T.DBF"},
       [](FailingFiles& f) { CutInSecondRecord(f); },
       "tabvert: cannot read 'T.DBF': the file became shorter while it was read\n"},
      {"dump of a table cut short",
       {"dump", "T.DBF"},
       [](FailingFiles& f) { CutInSecondRecord(f); },
       "tabvert: cannot read 'T.DBF': the file became shorter while it was read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingFiles files;
    files.contents["T.DBF"] = Table();
    c.inject(files);
    const Outcome run = RunWith(files, c.arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(files.file.committed, c.committed);
  }
}

// A memo file that cannot be read partway through a table: dump lists the records before the
// one whose memo failed, and none of that one's values.
TEST(CommandFailureTest, DumpStopsBeforeTheRecordWhoseMemoCannotBeRead) {
  constexpr std::size_t kBlock = 512;
  constexpr std::size_t kFarBlock = 300;  // beyond what a read of the first value takes in
  FailingFiles files;
  files.contents["T.DBF"] = testing::DbfBuilder()
                                .Version(0x83)
                                .Field("NAME", 'C', 8)
                                .Field("NOTES", 'M', 10)
                                .Record({"Ann", "1"})
                                .Record({"Bob", std::to_string(kFarBlock)})
                                .Bytes();
  Bytes memo((kFarBlock + 1) * kBlock, 0x1A);
  memo[0] = (kFarBlock + 1) & 0xFF;  // the next free block
  memo[1] = (kFarBlock + 1) >> 8;
  const std::string first = "First note";
  std::copy(first.begin(), first.end(), memo.begin() + kBlock);
  files.contents["T.DBT"] = memo;
  files.fail_reads_from = kFarBlock * kBlock;
  const Outcome run = RunWith(files, {"dump", "--csv", "T.DBF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "NAME,NOTES\r\nAnn,First note\r\n");
  EXPECT_EQ(run.errors, "tabvert: cannot read 'T.DBF': Input/output error\n");
}

// --force replaces the old contact file only with a complete new one: a run that fails keeps it.
TEST(CommandFailureTest, AForcedRunThatFailsKeepsTheOldContactFile) {
  FailingFiles files;
  files.contents["T.DBF"] = Table();
  files.contents["T.KRV"] = Bytes{'o', 'l', 'd'};
  files.contents["T.LOG"] = Bytes{'l', 'o', 'g'};
  // Lets the first contact record through, so the failure comes when writing has already begun.
  files.file.FailWritesPast(262);
  const Outcome run = RunWith(files, {"convert", "--force", "--map", "4", "T.DBF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "tabvert: cannot write 'T.KRV': No space left on device\n");
  // A missing entry would be created empty by the brackets and still fail the comparison. The log
  // is looked up with count, which creates nothing.
  EXPECT_EQ(files.contents["T.KRV"], (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(files.contents.count("T.LOG"), 1u);
}

}  // namespace
}  // namespace tabvert::cli
