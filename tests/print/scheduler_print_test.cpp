// The first printer against a real print scheduler that the test process starts for itself:
// the port on its own, and the built program printing its screen on a pseudo-terminal, from
// the rejection screen and from the structure screen of a table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/cups_printer.h"
#include "platform/job_printer.h"
#include "platform/posix_printer.h"
#include "private_scheduler.h"
#include "pty_session.h"
#include "support/dbf_builder.h"
#include "support/temporary_directory.h"
#include "table_screens.h"
#include "tabvert_run.h"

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

// Text laid into a screen row from the column on (counted from 1), as the program places it.
void Put(std::string& row, int column, std::string_view text) {
  const auto start = static_cast<std::size_t>(column - 1);
  if (row.size() < start + text.size()) row.resize(start + text.size(), ' ');
  row.replace(start, text.size(), text);
}

// The whole job of one screen print: the readiness test's blank taken back by a backspace,
// two blank lines, rows 1 to 24 without their trailing blanks (rows not given are empty), the
// trailer from the program's settings and the form feed that ends the page.
std::string Printout(const std::map<int, std::string>& rows) {
  const app::Settings settings = app::DefaultSettings();
  std::string job = " \b";
  job += PrintedCentred(" ") + PrintedCentred(" ");
  for (int row = 1; row <= 24; ++row) {
    if (const auto text = rows.find(row); text != rows.end()) {
      job += text->second.substr(0, text->second.find_last_not_of(' ') + 1);
    }
    job += "\r\n";
  }
  job += PrintedCentred(" ") + PrintedCentred(" ");
  job += PrintedCentred("Tabvert Program v 1.01 - " + settings.NoticeLine);
  job += PrintedCentred(" ");
  for (const std::string& line : settings.MakerLines) {
    job += PrintedCentred(line);
  }
  job += "\f";
  return job;
}

bool LineDeviceExists() {
  return std::filesystem::exists("/dev/usb/lp0") || std::filesystem::exists("/dev/lp0");
}

// One scheduler for the whole test process: a client keeps the scheduler it first found for
// as long as the process lives, so every suite that derives from this one, and every repeat
// of the tests, shares it; it is stopped when the process ends.
class SchedulerPrintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (scheduler_ != nullptr) {
      return;
    }
    scheduler_ = std::make_unique<PrivateScheduler>();
    scheduler_->UseInThisProcess();
    start_failure_ = scheduler_->Start();
  }

  void SetUp() override {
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
    EXPECT_TRUE(printer->EndJob()) << Log();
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
  EXPECT_TRUE(printer->EndJob());
  EXPECT_EQ(Scheduler().PendingJobs(), "");

  // Switched on between two tests, as a person would at the message.
  ASSERT_EQ(Scheduler().Tool({"cupsenable", kQueue}), 0) << Log();
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(8)));
  printer->Write(AsBytes("after\f"));
  EXPECT_TRUE(printer->EndJob());
  ASSERT_TRUE(Scheduler().WaitForJobs(1, 20s)) << Log();
  EXPECT_EQ(Scheduler().Jobs(), std::vector<std::string>{" \bafter\f"});
}

TEST_F(SchedulerPrintTest, AQueueThatRejectsJobsIsNotReady) {
  ASSERT_EQ(Scheduler().Tool({"cupsreject", kQueue}), 0) << Log();
  auto printer = platform::MakeFirstPrinter();
  EXPECT_FALSE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_TRUE(printer->EndJob());
  EXPECT_EQ(Scheduler().PendingJobs(), "");
}

TEST_F(SchedulerPrintTest, AJobRefusedAfterTheReadinessTestIsReportedWithTheSchedulersReason) {
  auto printer = platform::MakeFirstPrinter();
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(' ')));
  EXPECT_TRUE(platform::TakesBytes(printer->SendByte(8)));
  ASSERT_EQ(Scheduler().Tool({"cupsreject", kQueue}), 0) << Log();
  printer->Write(AsBytes("refused\f"));
  const platform::Result<void> ended = printer->EndJob();
  ASSERT_FALSE(ended);
  const std::string reason = platform::Describe(ended.error());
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
  const platform::Result<void> ended = printer->EndJob();
  ASSERT_FALSE(ended);
  const std::string reason = platform::Describe(ended.error());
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
  // without_library: as on a machine where the scheduler's library is not installed.
  std::unique_ptr<e2e::PtySession> StartProgram(bool without_library = false) {
    e2e::SessionOptions options;
    if (without_library) {
      options.environment.emplace_back("TABVERT_TEST_WITHOUT_PRINT_LIBRARY", "1");
    }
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

  // The printout of the rejection screen: row 5 alone, centred, the prompt under it removed.
  static std::string RejectionPrintout() {
    std::string sentence;
    Put(sentence, 40 - static_cast<int>(kRejection.size() / 2), kRejection);
    return Printout({{5, sentence}});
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

// Without the library the scheduler is not asked, however ready its queue: the program goes on
// as when no scheduler answers, to the line-printer devices and then the request to switch the
// printer on.
TEST_F(ProgramPrintTest, WithoutTheSchedulersLibraryAPrintNeverReachesTheScheduler) {
  if (LineDeviceExists()) GTEST_SKIP() << "a line-printer device would take the print here";
  auto session = StartProgram(true);
  ReachTheRejection(*session);
  session->Type("P");
  for (int request = 1; request <= 3; ++request) {
    SCOPED_TRACE(request);
    ASSERT_TRUE(session->WaitFor([&] { return session->Bells() >= request; })) << session->Dump();
    ASSERT_TRUE(session->WaitForText(24, "Turn Printer ON! \u25A0 Press <Enter>"))
        << session->Dump();
    session->Type("<Enter>");
  }
  EXPECT_TRUE(e2e::ExitedWith(session->WaitExit(), 0)) << session->Dump();
  EXPECT_EQ(Scheduler().PendingJobs(), "");
  EXPECT_TRUE(Scheduler().Jobs().empty());
  EXPECT_EQ(session->ErrorOutput(), "");
}

// ---- The structure screen of a table, printed page by page ----

constexpr std::string_view kDate = "Wednesday, Mar 3, 1993";
constexpr std::string_view kListEntry = "T.DBF       ";  // the pick list's 12 characters

class StructurePrintTest : public ProgramPrintTest {
 protected:
  void WriteTable(const testing::DbfBuilder& table) {
    const std::vector<std::uint8_t> bytes = table.Bytes();
    work_.WriteFile("T.DBF", std::string(bytes.begin(), bytes.end()));
  }

  // From the path prompt (Enter: this folder) and the pick list (Enter: its only table) to the
  // first page of the structure screen.
  static std::vector<e2e::Step> ToTheStructure(const std::vector<e2e::ListedField>& fields,
                                               long records, std::size_t first_page) {
    return {
        {"", e2e::PathPromptScreen()},
        {"<Enter>", e2e::PickListScreen("", {std::string(kListEntry)}, 1)},
        {"<Enter>", e2e::StructureScreen(kListEntry, kDate, fields, records, 0, first_page)},
    };
  }
};

// A field of every type the screen names, fourteen character fields, and a numeric one that
// is alone on the second page.
struct TwoPageTable {
  testing::DbfBuilder table;
  std::vector<e2e::ListedField> fields;

  TwoPageTable() {
    fields = {{"NAME", 'C', 20},
              {"AMOUNT", 'N', 10, 2},
              {"JOINED", 'D', 8},
              {"ACTIVE", 'L', 1},
              {"REMARKS", 'M', 10}};
    for (int i = 6; i <= 19; ++i) fields.push_back({"F" + std::to_string(i), 'C', 4});
    fields.push_back({"COUNT", 'N', 5, 0});
    table.Date(93, 3, 3);
    for (const e2e::ListedField& field : fields) {
      table.Field(field.name, field.type, static_cast<std::uint8_t>(field.length),
                  static_cast<std::uint8_t>(field.decimals));
    }
    table.Record({"Ann"});
  }
};

// The printout of a structure page, written out from what the page shows: the three heading
// lines, the column bar and one line per field from row 5; row 24, where the question stood,
// is empty.
std::string StructurePrintout(const std::vector<std::string>& field_rows) {
  std::map<int, std::string> rows;
  rows[1] = "Data Base Name   : T.DBF";
  rows[2] = "Last modification: Wednesday, Mar 3, 1993";
  Put(rows[3], 1, "Total Fields:       20");
  Put(rows[3], 30, "Total records:        1");
  rows[4] = " Field#  Field Name         Type       Length  Dec Plcs ";
  for (std::size_t i = 0; i < field_rows.size(); ++i) {
    rows[5 + static_cast<int>(i)] = field_rows[i];
  }
  return Printout(rows);
}

std::string FieldRow(std::string_view number, std::string_view name, std::string_view type,
                     std::string_view length, std::string_view decimals = "") {
  std::string row;
  Put(row, 1, number);
  Put(row, 10, name);
  Put(row, 29, type);
  Put(row, 42, length);
  Put(row, 50, decimals);
  return row;
}

TEST_F(StructurePrintTest, EachPageAnsweredYesArrivesAsOneJobOfExactlyThatPage) {
  const TwoPageTable wide;
  WriteTable(wide.table);
  std::vector<std::string> first_page = {
      FieldRow("    1", "NAME", "Character", " 20"),
      FieldRow("    2", "AMOUNT", "Numeric", " 10", "  2"),
      FieldRow("    3", "JOINED", "Date", "  8"),
      FieldRow("    4", "ACTIVE", "Logical", "  1"),
      FieldRow("    5", "REMARKS", "Memo", " 10"),
  };
  for (int i = 6; i <= 19; ++i) {
    const std::string number = std::to_string(i);
    first_page.push_back(
        FieldRow(std::string(5 - number.size(), ' ') + number, "F" + number, "Character", "  4"));
  }
  const std::string second_page = FieldRow("   20", "COUNT", "Numeric", "  5", "  0");

  auto session = StartProgram();
  std::vector<e2e::Step> steps = ToTheStructure(wide.fields, 1, 19);
  steps.push_back({"y", e2e::StructureScreen(kListEntry, kDate, wide.fields, 1, 19, 1)});
  ASSERT_TRUE(e2e::RunSteps(*session, steps, false));
  ASSERT_TRUE(Scheduler().WaitForJobs(1, 20s)) << Log() << session->Dump();
  EXPECT_EQ(Scheduler().Jobs().front(), StructurePrintout(first_page));

  ASSERT_TRUE(e2e::RunSteps(*session,
                            {
                                {"Y", e2e::MappingScreen(kListEntry, kDate, 20, 1, "NAME")},
                                {"<Esc>", e2e::ClosingQuestionScreen()},
                                {"n", e2e::ExitBannerScreen()},
                            },
                            false));
  EXPECT_TRUE(e2e::EndedAndGaveTerminalBack(*session, 0));
  ASSERT_TRUE(Scheduler().WaitForJobs(2, 20s)) << Log();
  const std::vector<std::string> jobs = Scheduler().Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1], StructurePrintout({second_page}));
  EXPECT_EQ(session->Bells(), 0);
  EXPECT_EQ(Scheduler().PendingJobs(), "");
}

// A queue that is paused, or one that refuses jobs, is a printer that is not ready.
struct NotReadyCase {
  const char* name;
  const char* tool;
};
void PrintTo(const NotReadyCase& test_case, std::ostream* out) {
  *out << test_case.tool;
}

class NotReadyAtTheStructureTest : public StructurePrintTest,
                                   public ::testing::WithParamInterface<NotReadyCase> {};

TEST_P(NotReadyAtTheStructureTest, ThreeRequestsThenTheConversionRunsAndTheProgramEndsUnasked) {
  ASSERT_EQ(Scheduler().Tool({GetParam().tool, kQueue}), 0) << Log();
  const std::vector<e2e::ListedField> fields = {{"NAME", 'C', 10}};
  WriteTable(testing::DbfBuilder().Date(93, 3, 3).Field("NAME", 'C', 10).Record({"Ann"}));

  auto session = StartProgram();
  std::vector<e2e::Step> steps = ToTheStructure(fields, 1, 1);
  e2e::ExpectedScreen request = steps.back().screen;
  request.rows.erase(24);
  request.Centred(24, " Turn Printer ON! \xFE Press <Enter> ", 112);
  for (int bell = 1; bell <= 3; ++bell) {
    request.bells = bell;
    steps.push_back({bell == 1 ? "y" : "<Enter>", request});
  }
  steps.push_back({"<Enter>", e2e::MappingScreen(kListEntry, kDate, 1, 1, "NAME")});
  steps.push_back({"4<Enter>", e2e::TotalsScreen(kListEntry, kDate, 1, 1, 1)});
  steps.push_back({"<Enter>", e2e::ExitBannerScreen()});
  ASSERT_TRUE(e2e::RunSteps(*session, steps, false));
  EXPECT_TRUE(e2e::EndedAndGaveTerminalBack(*session, 0));

  EXPECT_EQ(session->Bells(), 3);
  EXPECT_EQ(session->Output().find("Convert another"), std::string::npos) << session->Dump();
  e2e::Contact ann;
  ann.number = 1;
  ann.company = "Ann";
  EXPECT_EQ(work_.ReadFile("T.KRV"), e2e::ContactBytes(ann));
  EXPECT_EQ(Scheduler().PendingJobs(), "");
  EXPECT_TRUE(Scheduler().Jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(Queues, NotReadyAtTheStructureTest,
                         ::testing::Values(NotReadyCase{"Paused", "cupsdisable"},
                                           NotReadyCase{"Rejecting", "cupsreject"}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace tabvert::printing
