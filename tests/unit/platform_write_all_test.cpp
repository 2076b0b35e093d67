// The one loop that writes until everything is written, driven by a scripted write call.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/write_all.h"

namespace tabvert::platform {
namespace {

// What one write call does: take up to `take` bytes, or fail with `code`.
struct Answer {
  ssize_t take;
  int code = 0;
};

struct WriteAllCase {
  const char* name;
  std::vector<Answer> answers;  // after the last, each call takes everything
  int stalls_allowed;           // in a row, before the policy gives up
  int result;
  std::string written;
  std::vector<int> stalls_seen;  // in_a_row at each stall
};

class WriteAllTest : public testing::TestWithParam<WriteAllCase> {};

TEST_P(WriteAllTest, WritesEverythingOrSaysWhyNot) {
  const WriteAllCase& c = GetParam();
  const std::string bytes = "ABCDEFGH";
  std::string written;
  std::size_t call = 0;
  const auto write_some = [&](const char* next, std::size_t left) -> ssize_t {
    const Answer answer = call < c.answers.size() ? c.answers[call] : Answer{8};
    ++call;
    if (answer.take < 0) {
      errno = answer.code;
      return -1;
    }
    const std::size_t taken = std::min(left, static_cast<std::size_t>(answer.take));
    written.append(next, taken);
    return static_cast<ssize_t>(taken);
  };
  std::vector<int> stalls_seen;
  const auto stalled = [&](int code, int in_a_row) {
    EXPECT_TRUE(code == 0 || code == EAGAIN) << code;
    stalls_seen.push_back(in_a_row);
    return in_a_row <= c.stalls_allowed;
  };
  EXPECT_EQ(WriteAllWith(write_some, bytes.data(), bytes.size(), stalled), c.result);
  EXPECT_EQ(written, c.written);
  EXPECT_EQ(stalls_seen, c.stalls_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAllTest,
    testing::Values(
        WriteAllCase{"AllAtOnce", {}, 0, 0, "ABCDEFGH", {}},
        WriteAllCase{"ShortWrites", {{3}, {1}, {2}}, 0, 0, "ABCDEFGH", {}},
        WriteAllCase{
            "InterruptionsAreNoStall", {{-1, EINTR}, {2}, {-1, EINTR}}, 0, 0, "ABCDEFGH", {}},
        WriteAllCase{"AFailureEndsIt", {{2}, {-1, EIO}}, 5, EIO, "AB", {}},
        WriteAllCase{"StallsCountAgainFromProgress",
                     {{-1, EAGAIN}, {-1, EAGAIN}, {4}, {-1, EAGAIN}},
                     5,
                     0,
                     "ABCDEFGH",
                     {1, 2, 1}},
        WriteAllCase{"GivingUpOnNoRoomGivesItsCode",
                     {{1}, {-1, EAGAIN}, {-1, EAGAIN}},
                     1,
                     EAGAIN,
                     "A",
                     {1, 2}},
        WriteAllCase{"NothingTakenAndGivenUpIsAFullDisk", {{0}}, 0, ENOSPC, "", {1}},
        WriteAllCase{"NothingTakenCanBeTriedAgain", {{0}, {0}}, 2, 0, "ABCDEFGH", {1, 2}}),
    [](const testing::TestParamInfo<WriteAllCase>& param_info) { return param_info.param.name; });

TEST(WriteAll, WritesToADescriptorUntilItHasNoRoom) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  EXPECT_EQ(WriteAll(fds[1], "KRV", 3, GiveUpOnStall), 0);
  char read_back[3];
  ASSERT_EQ(::read(fds[0], read_back, 3), 3);
  EXPECT_EQ(std::string(read_back, 3), "KRV");
  // More than a pipe holds, with nobody reading: the stall is given up on.
  const std::string lot(std::size_t{1} << 22, 'x');
  EXPECT_EQ(WriteAll(fds[1], lot.data(), lot.size(), GiveUpOnStall), EAGAIN);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace tabvert::platform
