// The first printer against a real print scheduler that the test process starts for itself:
// the port on its own, and the built program printing its screen on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/cups_printer.h"
#include "platform/job_printer.h"
#include "platform/posix_printer.h"
#include "private_scheduler.h"
#include "pty_session.h"
#include "support/temporary_directory.h"

namespace tabvert::printing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kQueue = PrivateScheduler::kQueue;
constexpr std::string_view kRejection =
    "Sorry, there isn't a data base file that Tabvert recognizes";

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A line of the printout centred the printer's way: 41 - length / 2 blanks before the text.
std::string PrintedCentred(std::string_view text) {
  const long blanks = 41 - static_cast<long>(text.size() / 2);
  return std::string(blanks > 0 ? static_cast<std::size_t>(blanks) : 0, ' ') + std::string(text) +
         "\r\n";
}

bool LineDeviceExists() {
  return std::filesystem::exists("/dev/usb/lp0") || std::filesystem::exists("/dev/lp0");
}

// One scheduler for the whole test process: a client keeps the scheduler it first found for
// as long as the process lives.
class SchedulerPrintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (geteuid() != 0) {
      return;
    }
    scheduler_ = std::make_unique<PrivateScheduler>();
    scheduler_->UseInThisProcess();
    start_failure_ = scheduler_->Start();
  }
  static void TearDownTestSuite() { scheduler_.reset(); }

  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root: the scheduler runs the capture backend only when it is "
                      "owned by root with mode 0700";
    }
    ASSERT_EQ(start_failure_, "");
    if (!scheduler_->Running()) {
      const std::string failure = scheduler_->Start();
      ASSERT_EQ(failure, "");
    }
    ASSERT_EQ(scheduler_->Tool({"cupsenable", kQueue}), 0) << scheduler_->Log();
    ASSERT_EQ(scheduler_->Tool({"cupsaccept", kQueue}), 0) << scheduler_->Log();
    scheduler_->ForgetJobs();
  }

  static PrivateScheduler& Scheduler() { return *scheduler_; }

  static std::string Log() { return scheduler_->Log(); }

 private:
  static inline std::unique_ptr<PrivateScheduler> scheduler_;
  static inline std::string start_failure_;
};

TEST_F(SchedulerPrintTest, EachPrintIsOneRawJobThatCarriesExactlyTheBytesSent) {
  auto printer = platform::MakeFirstPrinter();
  std::string page;
  for (int byte = 0; byte < 256; ++byte) {
    page.push_back(static_cast<char>(byte));
  }
  page += "\r\n\xC9\xCD\xBB \xFE\r\n\f";

  for (int print = 0; print < 2; ++print) {
    EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
    EXPECT_TRUE(platform::TakesBytes(printer->SendByte(8)));
    printer->Write(AsBytes(page));
    printer->Write(AsBytes(std::to_string(print)));
    EXPECT_EQ(printer->EndJob(), "") << Log();
  }

  ASSERT_TRUE(Scheduler().WaitForJobs(2, 20s)) << Log();
  const std::vector<std::string> jobs = Scheduler().Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0], " \b" + page + "0");
  EXPECT_EQ(jobs[1], " \b" + page + "1");
}

TEST_F(SchedulerPrintTest, AStoppedQueueIsNotReadyAndIsSeenReadyOnceItIsEnabled) {
  ASSERT_EQ(Scheduler().Tool({"cupsdisable", kQueue}), 0) << Log();
  auto printer = platform::MakeFirstPrinter();
  for (int test = 0; test < 3; ++test) {
    EXPECT_FALSE(platform::TakesBytes(printer->SendByte(' ')));
  }
  EXPECT_EQ(printer->EndJob(), "");
  EXPECT_EQ(Scheduler().PendingJobs(), "");

  // Switched on between two tests, as a person would at the message.
  ASSERT_EQ(Scheduler().Tool({"cupsenable", kQueue}), 0) << Log();
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(8)));
  printer->Write(AsBytes("after\f"));
  EXPECT_EQ(printer->EndJob(), "");
  ASSERT_TRUE(Scheduler().WaitForJobs(1, 20s)) << Log();
  EXPECT_EQ(Scheduler().Jobs(), std::vector<std::string>{" \bafter\f"});
}

TEST_F(SchedulerPrintTest, AQueueThatRejectsJobsIsNotReady) {
  ASSERT_EQ(Scheduler().Tool({"cupsreject", kQueue}), 0) << Log();
  auto printer = platform::MakeFirstPrinter();
  EXPECT_FALSE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_EQ(printer->EndJob(), "");
  EXPECT_EQ(Scheduler().PendingJobs(), "");
}

TEST_F(SchedulerPrintTest, AJobRefusedAfterTheReadinessTestIsReportedWithTheSchedulersReason) {
  auto printer = platform::MakeFirstPrinter();
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(8)));
  ASSERT_EQ(Scheduler().Tool({"cupsreject", kQueue}), 0) << Log();
  printer->Write(AsBytes("refused\f"));
  const std::string reason = printer->EndJob();
  EXPECT_NE(reason.find("accepting"), std::string::npos) << reason;
  EXPECT_EQ(Scheduler().PendingJobs(), "");
  EXPECT_TRUE(Scheduler().Jobs().empty());
}

// Last in the suite: the scheduler is stopped here and started again by the next test's set-up.
TEST_F(SchedulerPrintTest, AnUnreachableSchedulerIsNotReady) {
  auto printer = platform::MakeFirstPrinter();
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
  Scheduler().Stop();
  printer->Write(AsBytes("lost\f"));
  const std::string reason = printer->EndJob();
  EXPECT_TRUE(reason.starts_with("scheduler: ")) << reason;

  EXPECT_FALSE(platform::FindSchedulerDefault().has_value());
  if (!LineDeviceExists()) {
    EXPECT_FALSE(platform::TakesBytes(platform::MakeFirstPrinter()->SendByte(' ')));
  }
}

// The built program on a pseudo-terminal, in an empty folder, so that its first screen that
// offers 'P' is the rejection of "there".
class ProgramPrintTest : public SchedulerPrintTest {
 protected:
  std::unique_ptr<e2e::PtySession> StartProgram() {
    e2e::SessionOptions options;
    options.argv = {TABVERT_BINARY};
    options.working_directory = work_.path();
    for (const auto& [name, value] : Scheduler().ClientEnvironment()) {
      if (name == "HOME") {
        options.home = value;
      } else {
        options.environment.emplace_back(name, value);
      }
    }
    return std::make_unique<e2e::PtySession>(options);
  }

  // With table selection the program asks for a directory first; Enter takes the current one,
  // which holds no table.
  static void ReachTheRejection(e2e::PtySession& session) {
    const auto rejected = [&] { return session.Row(5).find(kRejection) != std::string::npos; };
    const auto asked = [&] { return session.Row(6).find("Type PATH") != std::string::npos; };
    ASSERT_TRUE(session.WaitFor([&] { return rejected() || asked(); })) << session.Dump();
    if (!rejected()) {
      session.Type("<Enter>");
      ASSERT_TRUE(session.WaitFor(rejected)) << session.Dump();
    }
    ASSERT_TRUE(session.WaitForText(24, "'P' = Print")) << session.Dump();
  }

  // The printout of the rejection screen: row 5 alone, with the trailer of the settings.
  static std::string RejectionPrintout() {
    const app::Settings settings = app::DefaultSettings();
    std::string page = " \b";
    page += PrintedCentred(" ") + PrintedCentred(" ");
    for (int row = 1; row <= 24; ++row) {
      if (row == 5) {
        page += std::string(40 - kRejection.size() / 2 - 1, ' ') + std::string(kRejection);
      }
      page += "\r\n";
    }
    page += PrintedCentred(" ") + PrintedCentred(" ");
    page += PrintedCentred("Tabvert Program v 1.01 - " + settings.NoticeLine);
    page += PrintedCentred(" ");
    for (const std::string& line : settings.MakerLines) {
      page += PrintedCentred(line);
    }
    page += "\f";
    return page;
  }

  testing::TemporaryDirectory work_;
};

TEST_F(ProgramPrintTest, PAtTheContinuePromptPrintsTheScreenAsOneJob) {
  auto session = StartProgram();
  ReachTheRejection(*session);
  session->Type("P");
  ASSERT_TRUE(Scheduler().WaitForJobs(1, 20s)) << Log() << session->Dump();
  const std::vector<std::string> jobs = Scheduler().Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], RejectionPrintout());

  ASSERT_TRUE(session->WaitForText(23, "Convert another dB file to KRV format (Y/N)?"))
      << session->Dump();
  session->Type("N");
  EXPECT_TRUE(e2e::ExitedWith(session->WaitExit(), 0)) << session->Dump();
  EXPECT_EQ(session->Bells(), 0);
  EXPECT_EQ(session->ErrorOutput(), "");
}

TEST_F(ProgramPrintTest, AStoppedQueueGetsThreeRequestsThenTheProgramEndsWithoutAsking) {
  ASSERT_EQ(Scheduler().Tool({"cupsdisable", kQueue}), 0) << Log();
  auto session = StartProgram();
  ReachTheRejection(*session);
  session->Type("P");
  for (int request = 1; request <= 3; ++request) {
    SCOPED_TRACE(request);
    ASSERT_TRUE(session->WaitFor([&] { return session->Bells() >= request; })) << session->Dump();
    ASSERT_TRUE(session->WaitForText(24, "Turn Printer ON! \u25A0 Press <Enter>"))
        << session->Dump();
    EXPECT_EQ(session->Attribute(24, 23), 112);
    session->Type("<Enter>");
  }
  EXPECT_TRUE(e2e::ExitedWith(session->WaitExit(), 0)) << session->Dump();
  EXPECT_EQ(session->Bells(), 3);
  EXPECT_EQ(session->Output().find("Convert another"), std::string::npos) << session->Dump();
  EXPECT_NE(session->Row(5).find("Tabvert Program v 1.01"), std::string::npos) << session->Dump();
  EXPECT_EQ(Scheduler().PendingJobs(), "");
  EXPECT_TRUE(Scheduler().Jobs().empty());
  EXPECT_EQ(session->ErrorOutput(), "");
}

}  // namespace
}  // namespace tabvert::printing
