// The handlers run in a child process, which the signal then ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fatal_signals.h"
#include "support/child_process.h"

namespace tabvert::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

std::string MakeFile(const std::string& directory, const char* name) {
  const std::string path = directory + "/" + name;
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  EXPECT_GE(fd, 0);
  ::close(fd);
  return path;
}

std::string ReadAll(int fd) {
  std::string text;
  char bytes[512];
  ssize_t count;
  while ((count = ::read(fd, bytes, sizeof bytes)) > 0) {
    text.append(bytes, static_cast<std::size_t>(count));
  }
  return text;
}

class FatalSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string name = ::testing::TempDir() + "tabvert-signals-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    directory_ = name;
  }
  void TearDown() override {
    ::unlink((directory_ + "/kept").c_str());
    ::unlink((directory_ + "/removed").c_str());
    ::rmdir(directory_.c_str());
  }
  std::string directory_;
};

TEST_P(FatalSignalsTest, GiveTheTerminalBackAndRemoveTheTemporaryFiles) {
  const int signal_number = GetParam();
  const std::string removed = MakeFile(directory_, "removed");
  const std::string kept = MakeFile(directory_, "kept");
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios original{};
  ASSERT_EQ(::tcgetattr(slave, &original), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);

  testing::ChildProcess child([&] {
    ::close(pipe_fds[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    InstallFatalSignalHandlers();
    InstallFatalSignalHandlers();  // a second call changes nothing
    SetFatalSignalWrite(pipe_fds[1], "\x1b[0m\x1b[?25h");
    SetFatalSignalModes(slave, original);
    termios raw = original;
    cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    if (!RegisterTemporaryFile(removed)) return 3;
    const std::optional<int> forgotten = RegisterTemporaryFile(kept);
    if (!forgotten) return 3;
    ForgetTemporaryFile(*forgotten);
    ::raise(signal_number);
    return 4;  // not reached: the signal ends the process
  });
  ASSERT_TRUE(child.started());
  ::close(pipe_fds[1]);
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signal_number);
  EXPECT_EQ(ReadAll(pipe_fds[0]), "\x1b[0m\x1b[?25h");
  EXPECT_FALSE(Exists(removed));
  EXPECT_TRUE(Exists(kept));
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  EXPECT_EQ(after.c_iflag, original.c_iflag);
  ::close(pipe_fds[0]);
  ::close(master);
  ::close(slave);
}

std::string SignalName(int number) {
  if (number == SIGRTMIN) return "RTMIN";
  if (number == SIGRTMAX) return "RTMAX";
  return sigabbrev_np(number);
}

// SIGPIPE and SIGXFSZ too: the program ignores them itself, but where they are not ignored
// they end the process like any other.
INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalsTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGVTALRM,
                                           SIGPROF, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ,
                                           SIGPOLL, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMAX, SIGSEGV,
                                           SIGABRT, SIGTRAP, SIGSYS),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return SignalName(param_info.param);
                         });

// Deep enough to overflow any stack; the volatiles keep the frames from being folded away.
volatile int overflow_limit = 1 << 30;

int Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == overflow_limit) return 0;
  return Overflow(depth + 1) + frame[0];
}

TEST(FatalSignals, StackOverflowStillGivesTheTerminalBack) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  testing::ChildProcess child([&] {
    ::close(pipe_fds[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const rlimit small_stack{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &small_stack);
    InstallFatalSignalHandlers();
    SetFatalSignalWrite(pipe_fds[1], "\x1b[0m\x1b[?25h");
    return Overflow(0) == 0 ? 4 : 5;  // not reached
  });
  ASSERT_TRUE(child.started());
  ::close(pipe_fds[1]);
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(ReadAll(pipe_fds[0]), "\x1b[0m\x1b[?25h");
  ::close(pipe_fds[0]);
}

// A terminal left non-blocking by another program, with its buffer full when the signal
// comes: the handler waits for room instead of dropping the bytes that give the terminal back.
TEST(FatalSignals, RestoreBytesWaitForRoomOnANonBlockingTerminal) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  testing::ChildProcess child([&] {
    ::close(pipe_fds[0]);
    ::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
    InstallFatalSignalHandlers();
    SetFatalSignalWrite(pipe_fds[1], "\x1b[0m\x1b[?25h");
    const std::string filler(4096, 'x');
    while (::write(pipe_fds[1], filler.data(), filler.size()) > 0) {
    }
    ::raise(SIGTERM);
    return 4;
  });
  ASSERT_TRUE(child.started());
  ::close(pipe_fds[1]);
  ::usleep(200'000);  // the child is in its handler by now, facing a full pipe
  const std::string written = ReadAll(pipe_fds[0]);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ASSERT_GE(written.size(), 10u);
  EXPECT_EQ(written.substr(written.size() - 10), "\x1b[0m\x1b[?25h");
}

// SIGPIPE and SIGXFSZ as the program ignores them before the handlers come, so that a write
// to a closed pipe or past the file-size limit fails with an error instead of ending it.
class IgnoredSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredSignalTest, StaysIgnored) {
  const int signal_number = GetParam();
  testing::ChildProcess child([&] {
    ::signal(signal_number, SIG_IGN);
    InstallFatalSignalHandlers();
    ::raise(signal_number);
    return 7;
  });
  ASSERT_TRUE(child.started());
  int status = 0;
  ASSERT_TRUE(child.Wait(status));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalTest,
                         ::testing::Values(SIGHUP, SIGPIPE, SIGXFSZ, SIGUSR1, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return SignalName(param_info.param);
                         });

TEST(FatalSignals, TemporaryFileSlotsAreLimitedAndReused) {
  std::vector<int> slots;
  for (;;) {
    const std::optional<int> slot = RegisterTemporaryFile("/nonexistent/tabvert-slot");
    if (!slot) break;
    slots.push_back(*slot);
  }
  EXPECT_GE(slots.size(), 4u);
  ForgetTemporaryFile(slots[1]);
  EXPECT_EQ(RegisterTemporaryFile("/nonexistent/again"), slots[1]);
  for (const int slot : slots) ForgetTemporaryFile(slot);
  EXPECT_EQ(RegisterTemporaryFile(""), std::nullopt);
  EXPECT_EQ(RegisterTemporaryFile(std::string(5000, 'x')), std::nullopt);
}

}  // namespace
}  // namespace tabvert::platform
