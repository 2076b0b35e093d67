// A scheduler that takes the connection and never answers, or one that trickles its answers a
// byte at a time: the readiness test gives up and the printer is not ready, and a job gives up
// with a reason, each within one time limit.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cups_printer.h"
#include "platform/process.h"
#include "support/silent_scheduler.h"
#include "support/temporary_directory.h"
#include "support/trickling_scheduler.h"

namespace tabvert::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far less than the minutes a trickling scheduler held the program, far more than the limit.
constexpr auto kWellWithinTheLimit = 15s;

// Points the library at a scheduler for as long as it lives. The process treats a closed
// connection as the program does: a failed write, not a signal.
class SchedulerAt {
 public:
  explicit SchedulerAt(const std::string& server) : port_(ippPort()) {
    PrepareProcess();
    cupsSetServer(server.c_str());
  }
  ~SchedulerAt() {
    cupsSetServer(nullptr);
    ippSetPort(port_);
  }
  SchedulerAt(const SchedulerAt&) = delete;
  SchedulerAt& operator=(const SchedulerAt&) = delete;

 private:
  int port_;
};

// The scheduler's whole answer to Create-Job: success and the job's number, with the
// connection's end announced when asked for.
std::string CreateJobAnswer(bool closing = false) {
  std::string ipp{2, 0, 0, 0, 0, 0, 0, 1};  // version 2.0, successful-ok, request 1
  const auto add = [&ipp](char tag, std::string_view name, std::string_view value) {
    ipp += tag;
    for (const std::string_view text : {name, value}) {
      ipp += static_cast<char>(text.size() >> 8);
      ipp += static_cast<char>(text.size() & 0xFF);
      ipp += text;
    }
  };
  ipp += '\x01';  // operation attributes
  add('\x47', "attributes-charset", "utf-8");
  add('\x48', "attributes-natural-language", "en");
  ipp += '\x02';  // job attributes
  add('\x21', "job-id", std::string_view("\0\0\0\x2A", 4));
  ipp += '\x03';
  return std::string("HTTP/1.1 200 OK\r\n") + (closing ? "Connection: close\r\n" : "") +
         "Content-Type: application/ipp\r\nContent-Length: " + std::to_string(ipp.size()) +
         "\r\n\r\n" + ipp;
}

TEST(CupsPrinter, ASchedulerThatNeverAnswersIsNotReady) {
  testing::TemporaryDirectory directory;
  testing::SilentScheduler scheduler(directory.path() + "/silent.sock");
  ASSERT_TRUE(scheduler.Listening());
  cupsSetServer((directory.path() + "/silent.sock").c_str());
  // Without a time-out of its own this would wait for libcups's minute, or for ever.
  EXPECT_FALSE(FindSchedulerDefault().has_value());
  EXPECT_GE(scheduler.Connections(), 1);
  cupsSetServer(nullptr);
}

TEST(CupsPrinter, AJobToASchedulerThatNeverAnswersFailsWithAReason) {
  testing::TemporaryDirectory directory;
  testing::SilentScheduler scheduler(directory.path() + "/silent.sock");
  ASSERT_TRUE(scheduler.Listening());
  cupsSetServer((directory.path() + "/silent.sock").c_str());
  const std::uint8_t page[] = {'A', '\r', '\n', '\f'};
  const Result<void> sent = SubmitRawJob("lp", page);
  ASSERT_FALSE(sent);
  // Never the "Success" a wait that ran out leaves behind.
  EXPECT_EQ(Describe(sent.error()), "the print scheduler did not answer in time");
  EXPECT_GE(scheduler.Connections(), 1);
  cupsSetServer(nullptr);
}

// Each byte comes before the library's wait runs out, so only a limit on the whole readiness
// test ends it.
TEST(CupsPrinter, ASchedulerThatTricklesItsAnswerIsNotReadyWithinTheLimit) {
  testing::TricklingScheduler scheduler;
  ASSERT_TRUE(scheduler.Listening());
  const SchedulerAt pointed(scheduler.Address());
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(FindSchedulerDefault().has_value());
  EXPECT_LT(Clock::now() - start, kWellWithinTheLimit);
  EXPECT_GE(scheduler.Requests(), 1);
}

// The job trickled at its first request, or taken at once with only the answer to its page
// trickled, on the same connection or on the new one the library opens when the scheduler
// closes the first: either way the whole job ends within the limit, with that as its reason.
TEST(CupsPrinter, AJobToASchedulerThatTricklesFailsWithinTheLimit) {
  struct Case {
    const char* trickled;
    std::vector<std::string> prompt_answers;
    int connections;
  };
  const Case cases[] = {
      {"the job's creation", {}, 1},
      {"the page", {CreateJobAnswer()}, 1},
      {"the page, on a new connection", {CreateJobAnswer(true)}, 2},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.trickled);
    testing::TricklingScheduler scheduler(test_case.prompt_answers);
    ASSERT_TRUE(scheduler.Listening());
    const SchedulerAt pointed(scheduler.Address());
    const std::uint8_t page[] = {'A', '\r', '\n', '\f'};
    const Clock::time_point start = Clock::now();
    const Result<void> sent = SubmitRawJob("lp", page);
    EXPECT_LT(Clock::now() - start, kWellWithinTheLimit);
    ASSERT_FALSE(sent);
    EXPECT_EQ(Describe(sent.error()), "the print scheduler did not answer in time");
    // The trickle began with the request after the prompt answers, not before.
    EXPECT_GT(scheduler.Requests(), static_cast<int>(test_case.prompt_answers.size()));
    EXPECT_EQ(scheduler.Connections(), test_case.connections);
  }
}

}  // namespace
}  // namespace tabvert::platform
