// Writing the contact file through the POSIX file system: it appears under its name only when
// committed, and a failed write, sync or rename leaves nothing and says why.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/posix_file_system_fixture.h"
#include "support/results.h"

namespace tabvert::platform::file_system_test {
namespace {

TEST_F(PosixFileSystemTest, TheContactFileAppearsOnlyWhenCommitted) {
  directory_.WriteFile("old/Data/people.dbf", "table");
  const std::string content = Pattern(150'000);
  auto file = testing::Opened(files_->CreateContactFile("~/OLD/DATA\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(0, 100))));
  ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(100))));
  EXPECT_FALSE(directory_.Holds("old/Data/people.KRV"));
  EXPECT_EQ(files_->Exists("~/OLD/DATA/PEOPLE.KRV"), false);
  EXPECT_EQ(Hidden("old/Data").size(), 1u);

  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("old/Data/people.KRV"), content);  // the name as formed
  EXPECT_TRUE(Hidden("old/Data").empty());
  struct stat status {};
  ASSERT_EQ(::stat((directory_ / "old/Data/people.KRV").c_str(), &status), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  file.reset();
  EXPECT_EQ(directory_.ReadFile("old/Data/people.KRV"), content);
  EXPECT_EQ(directory_.ReadFile("old/Data/people.dbf"), "table");
}

TEST_F(PosixFileSystemTest, AContactFileNotCommittedLeavesNothing) {
  // An older file under the final name shows that neither creating, writing nor abandoning a new
  // one disturbs it.
  directory_.WriteFile("people.KRV", "the previous run");
  auto file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes(Pattern(70'000))));
  file.reset();
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"people.KRV"});
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "the previous run");

  // Committing replaces a file of that name when asked to, and only then.
  file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("new")));
  // Commit without an argument refuses a name that is taken. The message carries the path as the
  // caller spelled it, not the resolved one.
  EXPECT_EQ(testing::ErrorText(file->Commit()), "~\\people.KRV: File exists");
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "the previous run");
  // A file whose commit failed cannot be retried, so a new one is made. The right side runs before
  // the assignment releases the old object, so for a moment two uncommitted files exist for the
  // same final name and must not collide.
  file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("new")));
  ASSERT_TRUE(file->Commit(Replacing::kRegularFile));
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "new");

  // A missing directory is reported on creation, before any data is written, rather than at the
  // commit.
  EXPECT_EQ(testing::ErrorText(files_->CreateContactFile("~/MISSING/people.KRV")),
            "~/MISSING/people.KRV: No such file or directory");
  EXPECT_EQ(testing::ErrorText(files_->CreateContactFile("~/")), "~/: Is a directory");
}

TEST_F(PosixFileSystemTest, AFinalNameTakenByADirectoryFailsTheCommitAndLeavesTheDirectory) {
  directory_.WriteFile("out.KRV/inside", "kept");
  EXPECT_EQ(files_->Exists("~/OUT.KRV"), false);
  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("record")));
  EXPECT_EQ(testing::ErrorText(file->Commit()), "~/out.KRV: Is a directory");
  file.reset();
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"out.KRV"});
  EXPECT_EQ(directory_.ReadFile("out.KRV/inside"), "kept");
}

TEST_F(PosixFileSystemTest, WritesSurviveInterruptionsAndShortWrites) {
  const std::string content = Pattern(300'000);
  int calls = 0;
  // Calls 3, 6, 9 and so on fail with EINTR. The others take at most 1000 to 1006 bytes: call 1 up
  // to 1001, call 2 up to 1002, call 4 up to 1004. The changing limit moves the point where a
  // write is cut, so resuming at a wrong offset would show in the content.
  calls_->write = [&](int fd, const void* bytes, size_t count) -> ssize_t {
    if (++calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    // The qualified name reaches the real write directly. Going through the scripted object's own
    // Write would come back to this lambda.
    return calls_->SystemCalls::Write(fd, bytes, std::min<size_t>(count, 1000 + calls % 7));
  };
  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  // 300,000 is not a multiple of 262: after 1145 full pieces substr clips the last one to 10
  // bytes.
  for (std::size_t at = 0; at < content.size(); at += 262) {
    ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(at, 262))));
  }
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("out.KRV"), content);
}

TEST_F(PosixFileSystemTest, AFailedWriteSyncOrRenameLeavesNoFileAndSaysWhy) {
  struct Case {
    std::string_view what;
    std::function<void(ScriptedCalls&)> inject;
    std::string_view reason;
  };
  const Case cases[] = {
      {"full disk",
       [](ScriptedCalls& calls) {
         // The counter is shared because the lambda outlives this function and std::function may
         // copy it; copies must go on counting together.
         auto written = std::make_shared<std::size_t>(0);
         calls.write = [&calls, written](int fd, const void* bytes, size_t count) -> ssize_t {
           // The check comes before the write, so the write that crosses 100,000 bytes still
           // succeeds and the next one fails.
           if (*written >= 100'000) {
             errno = ENOSPC;
             return -1;
           }
           const ssize_t n = calls.SystemCalls::Write(fd, bytes, count);
           if (n > 0) *written += static_cast<std::size_t>(n);
           return n;
         };
       },
       "No space left on device"},
      {"write without progress",
       [](ScriptedCalls& calls) {
         // A write that returns 0 sets no errno. The file system has to turn it into an error
         // itself, since retrying would loop forever.
         calls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
       },
       "No space left on device"},
      {"sync",
       [](ScriptedCalls& calls) {
         calls.sync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Input/output error"},
      {"rename",
       [](ScriptedCalls& calls) {
         calls.rename_at = [](int, const char*, int, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *calls_ = ScriptedCalls();
    c.inject(*calls_);
    auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
    ASSERT_TRUE(file);
    Result<void> written;
    // Up to 262,000 bytes are offered, well past the 100,000 of the full disk. The loop ends at
    // the first failure.
    for (int i = 0; i < 1000 && written; ++i) written = file->Write(Bytes(Pattern(262)));
    // The failure may come from a write or from the commit, depending on the case; either way
    // committed holds the first one.
    const Result<void> committed = written ? file->Commit() : written;
    EXPECT_EQ(testing::ErrorText(committed), "~/out.KRV: " + std::string(c.reason));
    // Every later call fails too, for the same reason.
    EXPECT_EQ(testing::ErrorText(file->Write(Bytes("more"))), testing::ErrorText(committed));
    EXPECT_EQ(testing::ErrorText(file->Commit()), testing::ErrorText(committed));
    file.reset();
    EXPECT_TRUE(directory_.Names().empty());
  }
}

// The directory is held open for the whole run: renamed meanwhile, it still receives the
// contact file, or, when the run fails, keeps nothing of it.
TEST_F(PosixFileSystemTest, ARenamedDirectoryStillGetsTheFileOrIsCleanedUp) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failed run" : "committed run");
    *calls_ = ScriptedCalls();
    // The second pass renames out to moved again, which would fail if the first pass's directory
    // were still there with files in it.
    std::filesystem::remove_all(directory_ / "moved");
    directory_.WriteFile("out/people.dbf", "table");
    auto file = testing::Opened(files_->CreateContactFile("~/OUT/out.KRV"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write(Bytes(Pattern(100'000))));
    // The rename falls between creation and commit, so a commit that looked the directory up again
    // by its path would not find it.
    std::filesystem::rename(directory_ / "out", directory_ / "moved");
    if (fail) {
      calls_->sync = [](int) {
        errno = EIO;
        return -1;
      };
    }
    EXPECT_EQ(testing::ErrorText(file->Commit()),
              fail ? "~/OUT/out.KRV: Input/output error" : "(no error)");
    file.reset();
    const std::vector<std::string> left = fail ? std::vector<std::string>{"people.dbf"}
                                               : std::vector<std::string>{"out.KRV", "people.dbf"};
    std::vector<std::string> names = directory_.Names("moved");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, left);
    // The old path must not be created anew just to finish the commit or the cleanup.
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out"));
  }
}

// The real limit on file size, in a child so the limit and the ignored signal stay there.
TEST_F(PosixFileSystemTest, AFileSizeLimitFailsTheWriteWithTheSystemsReason) {
  // The lambda's result becomes the child's exit code, so 10 to 13 tell which step went wrong and
  // 0 means the limit was reported as expected.
  tabvert::testing::ChildProcess child([&] {
    // By default SIGXFSZ ends the process. Ignored, it lets write return EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10'000, 10'000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    auto files = MakePosixFileSystem(std::make_shared<SystemCalls>(), directory_.path());
    auto created = files->CreateContactFile("~/out.KRV");
    if (!created) return 11;
    std::unique_ptr<OutputFile> file = std::move(created).value();
    Result<void> ok;
    // 38 pieces make 9,956 bytes and the 39th passes the limit of 10,000, so the loop offers far
    // more than is allowed.
    for (int i = 0; i < 1000 && ok; ++i) ok = file->Write(Bytes(Pattern(262)));
    // If the writes were still held in a buffer, the limit would show up here instead.
    if (ok) ok = file->Commit();
    if (ok) return 12;
    if (ok.error().code != EFBIG) return 13;
    file.reset();
    return 0;
  });
  ASSERT_TRUE(child.started());
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  // A child killed by a signal has no exit code, so this is checked before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(directory_.Names().empty());
}

}  // namespace
}  // namespace tabvert::platform::file_system_test
