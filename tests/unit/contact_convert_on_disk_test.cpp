// Conversion runs on the real file system: the contact file appears whole or not at all, when
// the disk is full, the directory gone or the run killed half-way.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "platform/fatal_signals.h"
#include "platform/posix_file_system.h"
#include "support/child_process.h"
#include "support/contact_files.h"
#include "support/dbf_builder.h"

namespace tabvert::contact {
namespace {

using testing::Bytes;
using testing::DbfBuilder;
using testing::kRecordSize;

// The runs draw nothing.
Conversion ConvertRecords(dbf::Table& table, const FieldMap& map, platform::FileSystem& files,
                          const std::string& OutputName) {
  ConversionObserver silent;
  return contact::ConvertRecords(table, map, files, OutputName, platform::Replacing::kNothing,
                                 silent);
}

class ConvertRecordsOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-convert-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Writes a table of n records of one 20-byte field into the directory and opens it.
  dbf::Table WriteTable(int n) {
    DbfBuilder builder;
    builder.Field("NAME", 'C', 20);
    for (int i = 0; i < n; ++i) builder.Record({"NAME " + std::to_string(i)});
    const Bytes bytes = builder.Bytes();
    std::ofstream(directory_ / "T.DBF", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    dbf::Table table;
    auto opened = files_->OpenForReading((directory_ / "T.DBF").string());
    EXPECT_TRUE(opened) << platform::Describe(opened.error());
    if (opened) table.file = std::move(opened).value();
    EXPECT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    return table;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string OutputName() const { return (directory_ / "T.KRV").string(); }

  std::filesystem::path directory_;
  std::unique_ptr<platform::FileSystem> files_ = platform::MakePosixFileSystem();
};

TEST_F(ConvertRecordsOnDiskTest, AFinishedRunLeavesTheContactFileAlone) {
  dbf::Table table = WriteTable(30);
  const Conversion conversion = ConvertRecords(table, FieldMap{0, 5}, *files_, OutputName());
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 30);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"T.DBF", "T.KRV"}));
  EXPECT_EQ(std::filesystem::file_size(directory_ / "T.KRV"), 30 * kRecordSize);
}

TEST_F(ConvertRecordsOnDiskTest, AFileSizeLimitFailsTheRunAndLeavesNoFileBehind) {
  // Large enough that the limit is met while records are still being written.
  dbf::Table table = WriteTable(10'000);
  testing::ChildProcess child([&] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{100'000, 100'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Conversion conversion = ConvertRecords(table, FieldMap{0, 4}, *files_, OutputName());
    const bool right =
        conversion.outcome == Conversion::Outcome::kFailed &&
        conversion.failure.step == Conversion::Failure::Step::kWriting &&
        platform::Describe(conversion.failure.error) == OutputName() + ": File too large" &&
        conversion.RecordsTransferred == 0;
    return right ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

TEST_F(ConvertRecordsOnDiskTest, AVanishedDirectoryFailsTheRun) {
  dbf::Table table = WriteTable(3);
  std::filesystem::create_directory(directory_ / "OUT");
  std::filesystem::remove(directory_ / "OUT");
  const std::string name = (directory_ / "OUT" / "T.KRV").string();
  const Conversion conversion = ConvertRecords(table, FieldMap{0, 4}, *files_, name);
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kCreating);
  EXPECT_EQ(platform::Describe(conversion.failure.error), name + ": No such file or directory");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

// Reads like the table it wraps, but stops for good at a given read, after telling the test
// through a pipe.
class StallingInput : public platform::InputFile {
 public:
  StallingInput(std::unique_ptr<platform::InputFile> inner, int reads_before_stall, int tell_fd)
      : inner_(std::move(inner)), reads_left_(reads_before_stall), tell_fd_(tell_fd) {}
  platform::Result<std::size_t> ReadAt(std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override {
    return inner_->ReadAt(offset, buffer);
  }
  void Seek(std::uint64_t offset) override { inner_->Seek(offset); }
  platform::Result<std::size_t> Read(std::span<std::uint8_t> buffer) override {
    if (--reads_left_ == 0) {
      const char byte = 'x';
      if (write(tell_fd_, &byte, 1) != 1) _exit(3);
      for (;;) pause();
    }
    return inner_->Read(buffer);
  }
  std::uint64_t Size() const override { return inner_->Size(); }
  platform::FileIdentity Identity() const override { return inner_->Identity(); }

 private:
  std::unique_ptr<platform::InputFile> inner_;
  int reads_left_;
  int tell_fd_;
};

TEST_F(ConvertRecordsOnDiskTest, ARunKilledHalfWayLeavesNoFileBehind) {
  dbf::Table table = WriteTable(10'000);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  testing::ChildProcess child([&] {
    close(pipe_fds[0]);
    platform::InstallFatalSignalHandlers();
    // Records are read many at a time: at the second read, far more than the first 64 KiB have
    // been written, so the temporary file holds records when the signal comes.
    table.file = std::make_unique<StallingInput>(std::move(table.file), 2, pipe_fds[1]);
    ConvertRecords(table, FieldMap{0, 4}, *files_, OutputName());
    return 2;
  });
  ASSERT_TRUE(child.started());
  close(pipe_fds[1]);
  char byte = 0;
  ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
  close(pipe_fds[0]);
  // The temporary file is there beside the table, and records have reached it.
  const std::vector<std::string> during = Entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".T.KRV", 0), 0u) << during[0];
  EXPECT_GT(std::filesystem::file_size(directory_ / during[0]), 0u);
  kill(child.pid(), SIGTERM);
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

}  // namespace
}  // namespace tabvert::contact
