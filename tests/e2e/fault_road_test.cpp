// Faults only a whole run shows: a folder of more tables than the list holds, a run killed
// outright and the run after it, a run ended by a signal or by Q at the size notice, an output
// folder renamed during the run, a huge sparse table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/dbf_builder.h"
#include "table_screens.h"
#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;

// The hidden names in the folder: temporary files.
std::vector<std::string> HiddenIn(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const std::string& name : ListDirectory(folder)) {
    if (name.starts_with('.')) hidden.push_back(name);
  }
  return hidden;
}

// Waits until a temporary file appears in the folder, that is, until the run writes.
bool AwaitTemporaryFile(const std::string& folder) {
  const auto end = std::chrono::steady_clock::now() + kScreenTimeout;
  while (std::chrono::steady_clock::now() < end) {
    if (!HiddenIn(folder).empty()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// A table long enough that its conversion can be caught in the middle: the program writes
// progress to a terminal that nobody reads meanwhile, so it soon waits on its output.
DbfBuilder LongTable() {
  DbfBuilder table;
  table.Date(93, 3, 3).Field("NAME", 'C', 200);
  for (int i = 0; i < 30'000; ++i) table.Record({"N" + std::to_string(i)});
  return table;
}
const std::vector<ListedField> kLongFields = {{"NAME", 'C', 200}};

const TableOnTheRoad kBig = {"", "BIG.DBF", kLongFields, 30'000};

// Starts the conversion of BIG.DBF with the terminal's output held: the program waits at its
// first frame of progress, its temporary file made and its records still to come.
void StartHeldConversion(PtySession& session, const std::string& folder) {
  std::vector<Step> steps = RoadToTheMapping(kBig);
  steps.push_back({"4", MappingScreen("BIG.DBF     ", kDate, 1, 30'000, "NAME", "4")});
  ASSERT_TRUE(RunSteps(session, steps, false));
  session.HoldOutput(true);
  session.Type("<Enter>");
  ASSERT_TRUE(AwaitTemporaryFile(folder));
}

TEST(FaultRoadTest, FortyThousandTablesAreSortedBeforeTheListKeepsItsFirst32767) {
  TempDir directory;
  for (int i = 0; i < 40'000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DBF", i);
    const int fd = ::open(directory.File(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  std::vector<std::string> first_page;
  for (int i = 0; i < 35; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DBF", i);
    first_page.push_back(Entry(name));
  }
  ExpectedScreen list = PickListScreen("", first_page, 1);
  list.Hidden(7, 7, "32767 of 40000 file(s) found");
  list.Centred(18, "32,767 of 40,000 tables shown", 15);
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", list},
                           {"<Esc>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

// A run killed outright leaves its temporary file; the next run for the same contact file
// takes it away and leaves only the table and the finished contact file.
TEST(FaultRoadTest, TheRunAfterAKilledOneLeavesNothingOfIt) {
  TempDir directory;
  WriteTable(directory.File("BIG.DBF"), LongTable());
  {
    auto session = StartTabvert(directory, Terminal{});
    ASSERT_TRUE(RunSteps(*session, RoadToTheMapping(kBig), false));
    session->Type("4<Enter>");
    ASSERT_TRUE(AwaitTemporaryFile(directory.path()));
    session->Kill(SIGKILL);
    ASSERT_TRUE(KilledBy(session->WaitExit(), SIGKILL));
  }
  ASSERT_EQ(HiddenIn(directory.path()).size(), 1u);

  auto session = StartTabvert(directory, Terminal{});
  std::vector<Step> steps = RoadToTheMapping(kBig);
  steps.push_back({"4<Enter>", TotalsScreen("BIG.DBF     ", kDate, 1, 30'000, 30'000)});
  steps.push_back({"<Enter>", ClosingQuestionScreen()});
  steps.push_back({"n", ExitBannerScreen()});
  ASSERT_TRUE(RunSteps(*session, steps, false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"BIG.DBF", "BIG.KRV"}));
}

// Every signal whose default ends the program gives the terminal back and takes the
// temporary file away before it does.
class SignalledConversionTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalledConversionTest, LeavesNothingAndEndsByTheSignal) {
  const int signal_number = GetParam();
  // Some of them dump core, and a core file would be left in the folder too.
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
  TempDir directory;
  WriteTable(directory.File("BIG.DBF"), LongTable());
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_NO_FATAL_FAILURE(StartHeldConversion(*session, directory.path()));
  session->Kill(signal_number);
  session->HoldOutput(false);
  const std::optional<int> status = session->WaitExit();
  EXPECT_TRUE(KilledBy(status, signal_number)) << DescribeStatus(status) << "\n" << session->Dump();
  EXPECT_TRUE(GaveTerminalBack(*session));
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"BIG.DBF"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledConversionTest,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGSYS, SIGTRAP, SIGPOLL, SIGSTKFLT, SIGPWR, SIGRTMIN,
                                           SIGRTMIN + 1, SIGRTMAX),
                         [](const auto& test_info) {
                           const int number = test_info.param;
                           if (number == SIGRTMAX) return std::string("RTMAX");
                           if (number >= SIGRTMIN)
                             return "RTMIN" + std::to_string(number - SIGRTMIN);
                           return std::string(sigabbrev_np(number));
                         });

// Q at the notice of a window made too small ends a conversion where it stands, as it ends the
// program at any other screen.
TEST(FaultRoadTest, QAtTheSizeNoticeEndsAConversionAndLeavesNothing) {
  TempDir directory;
  WriteTable(directory.File("BIG.DBF"), LongTable());
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_NO_FATAL_FAILURE(StartHeldConversion(*session, directory.path()));
  session->Resize(60, 25);  // fewer rows would make the emulator scroll the old screen away
  // Behind the notice the conversion draws nothing and would be over before a key typed after
  // the notice appeared could arrive; the key is waiting when the program next draws instead.
  session->Type("q");
  ASSERT_TRUE(session->KeysWaiting());
  session->HoldOutput(false);
  EXPECT_TRUE(ExitedWith(session->WaitExit(), 1)) << session->Dump();
  EXPECT_NE(session->Output().find("Press Q to quit."), std::string::npos);
  EXPECT_TRUE(GaveTerminalBack(*session));
  EXPECT_EQ(session->ErrorOutput(), "tabvert: the terminal is smaller than 80 x 25\n");
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"BIG.DBF"});
}

// The folder renamed while the contact file is written still receives it, whole, and keeps no
// temporary file; under its old name there is nothing.
TEST(FaultRoadTest, AnOutputFolderRenamedDuringTheRunGetsTheFileAndNoTemporaryFile) {
  TempDir directory;
  std::filesystem::create_directory(directory.File("data"));
  WriteTable(directory.File("data/BIG.DBF"), LongTable());
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(
      RunSteps(*session, RoadToTheMapping({"DATA", "BIG.DBF", kLongFields, 30'000}), false));
  session->Type("4<Enter>");
  ASSERT_TRUE(AwaitTemporaryFile(directory.File("data")));
  std::filesystem::rename(directory.File("data"), directory.File("moved"));
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", TotalsScreen("DATA\\BIG.DBF", kDate, 1, 30'000, 30'000)},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.File("moved")),
            (std::vector<std::string>{"BIG.DBF", "BIG.KRV"}));
  EXPECT_EQ(std::filesystem::file_size(directory.File("moved/BIG.KRV")), 30'000u * 262u);
  EXPECT_FALSE(std::filesystem::exists(directory.File("data")));
}

// A sparse table of 3 GB whose header announces 2^31-1 records: refused as soon as one record
// too many is known to be live, not after reading them all.
TEST(FaultRoadTest, AHugeSparseTableIsRefusedAtOnce) {
  TempDir directory;
  DbfBuilder header;
  header.Date(93, 3, 3).Field("A", 'C', 1).RecordCount(2'147'483'647);
  WriteTable(directory.File("HUGE.DBF"), header);
  std::filesystem::resize_file(directory.File("HUGE.DBF"), std::uintmax_t{3} << 30);
  const ExpectedScreen refusal =
      ProblemScreen("HUGE.DBF holds more than 32,767 live records",
                    "A contact file holds at most 32,767; nothing was written.");
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session,
                       {
                           {"", PathPromptScreen()},
                           {"<Enter>", PickListScreen("", {Entry("HUGE.DBF")}, 1)},
                           {"<Enter>", refusal},
                           {"<Enter>", ClosingQuestionScreen()},
                           {"n", ExitBannerScreen()},
                       },
                       false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"HUGE.DBF"});
}

// The contact file's name taken by a folder: the commit fails, the screen says which file and
// why, nothing is counted as transferred and nothing is left beside the folder.
TEST(FaultRoadTest, AFailedCommitNamesTheFileAndTheReasonAndLeavesNothing) {
  TempDir directory;
  WriteTable(directory.File("T.DBF"),
             DbfBuilder().Date(93, 3, 3).Field("A", 'C', 3).Record({"abc"}).Record({"def"}));
  std::filesystem::create_directory(directory.File("T.KRV"));
  WriteFile(directory.File("T.KRV/inside"), "kept");
  const std::vector<ListedField> fields = {{"A", 'C', 3}};
  const ExpectedScreen problem =
      ProblemScreen("Cannot write T.KRV: Is a directory", "No contact file was written.");
  auto session = StartTabvert(directory, Terminal{});
  ASSERT_TRUE(RunSteps(*session, OneFieldRoad("T.DBF", fields[0], 2, problem), false));
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  EXPECT_EQ(session->Output().find("transfered"), std::string::npos);
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"T.DBF", "T.KRV"}));
  EXPECT_EQ(ReadFile(directory.File("T.KRV/inside")), "kept");
}

}  // namespace
}  // namespace tabvert::e2e
