// The contact file's temporary file: marked and locked while a run lives, removed by the next
// run when a run was killed outright, and never left behind by a run killed by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fatal_signals.h"
#include "support/child_process.h"
#include "support/posix_file_system_fixture.h"
#include "support/results.h"

namespace tabvert::platform::file_system_test {
namespace {

// A run killed outright leaves its temporary file behind; the next run for the same contact
// file removes it, but never one that a living run holds, nor those of other names.
TEST_F(PosixFileSystemTest, TheNextRunRemovesTheTemporaryFilesOfKilledRuns) {
  // What a killed run leaves carries the mark every run puts on its temporary file.
  const auto left_by_a_run = [&](const std::string& name, const std::string& content) {
    directory_.WriteFile(name, content);
    ASSERT_EQ(::setxattr((directory_ / name).c_str(), "user.tabvert.temporary", "1", 1, 0), 0)
        << std::strerror(errno);
  };
  left_by_a_run(".out.KRV-Ab3dE9", "killed at 35 %");
  left_by_a_run(".out.KRV-zzzzzz", "killed too");
  left_by_a_run(".out.KRV-living", "a run still writing");
  left_by_a_run(".other.KRV-Ab3dE9", "another contact file's");
  left_by_a_run(".out.KRV-longer1", "not one of ours");
  left_by_a_run("out.KRV-Ab3dE9", "not hidden");
  // Named like a temporary file, but the user's own: no mark.
  directory_.WriteFile(".out.KRV-backup", "the user's copy");
  const int living = ::open((directory_ / ".out.KRV-living").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(living, 0);
  ASSERT_EQ(::flock(living, LOCK_EX), 0);

  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  std::vector<std::string> hidden = Hidden();
  EXPECT_EQ(hidden.size(), 5u);  // the living run's, the two others', the user's and this run's
  EXPECT_EQ(directory_.ReadFile(".out.KRV-backup"), "the user's copy");
  EXPECT_TRUE(directory_.Holds(".out.KRV-living"));
  EXPECT_TRUE(directory_.Holds(".other.KRV-Ab3dE9"));
  EXPECT_TRUE(directory_.Holds(".out.KRV-longer1"));
  EXPECT_FALSE(directory_.Holds(".out.KRV-Ab3dE9"));
  EXPECT_FALSE(directory_.Holds(".out.KRV-zzzzzz"));

  // This run's own file is locked against the next run while it lives.
  auto second = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(second);
  EXPECT_EQ(Hidden().size(), 6u);
  ASSERT_TRUE(file->Write(Bytes("first")));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("out.KRV"), "first");
  char mark[1];
  EXPECT_LT(::getxattr((directory_ / "out.KRV").c_str(), "user.tabvert.temporary", mark, 1), 0)
      << "the contact file keeps no mark";
  ::close(living);
}

// A run killed while it writes leaves neither the contact file nor its temporary file, even
// when its directory was renamed meanwhile.
TEST_F(PosixFileSystemTest, AKilledRunLeavesNoFile) {
  directory_.WriteFile("out/people.dbf", "table");
  tabvert::testing::ChildProcess child([&] {
    InstallFatalSignalHandlers();
    auto file = files_->CreateContactFile("~/out/out.KRV");
    if (!file) return 11;
    for (int i = 0; i < 1000; ++i) (void)(*file)->Write(Bytes(Pattern(262)));
    if (directory_.Names("out").size() != 2) return 12;
    std::filesystem::rename(directory_ / "out", directory_ / "moved");
    ::raise(SIGTERM);
    return 13;
  });
  ASSERT_TRUE(child.started());
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(directory_.Names("moved"), std::vector<std::string>{"people.dbf"});
}

// Killed the moment the temporary file exists, before anything is written to it.
TEST_F(PosixFileSystemTest, AKillJustAfterTheTemporaryFileIsMadeLeavesNoFile) {
  tabvert::testing::ChildProcess child([&] {
    InstallFatalSignalHandlers();
    calls_->make_temporary_at = [this](int directory, char* name_template) {
      const int fd = calls_->SystemCalls::MakeTemporaryAt(directory, name_template);
      ::raise(SIGTERM);
      return fd;
    };
    (void)files_->CreateContactFile("~/out.KRV");
    return 13;
  });
  ASSERT_TRUE(child.started());
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(directory_.Names().empty());
}

}  // namespace
}  // namespace tabvert::platform::file_system_test
