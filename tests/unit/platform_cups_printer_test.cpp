// A scheduler that takes the connection and never answers: the readiness test gives up and the
// printer is not ready, and a job gives up with a reason.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "platform/cups_printer.h"
#include "support/silent_scheduler.h"
#include "support/temporary_directory.h"

namespace tabvert::platform {
namespace {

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

}  // namespace
}  // namespace tabvert::platform
