// The program in real terminal emulators, typed into as a person types: the editing keys, Alt+C
// and Alt+R in both editors, Num Lock (no key), Ctrl+Z and the shell's fg, the arrows in the
// pick list, and in kitty the lock indicators. What the editors held when each entry ended
// shows in the contact file the run leaves, and a run that ends at all shows that each key led
// where it should. Where the terminal tells its cursor's shape, the shape after the program is
// the one before.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/dbf_builder.h"
#include "table_screens.h"
#include "temp_dir.h"
#include "x_emulator.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;
using Keys = std::vector<std::string>;

// The path prompt: cleared with Alt+C, restored (to nothing) with Alt+R, then XD typed with
// Num Lock pressed on and off between the letters; Ctrl+Z stops the program there, and once it
// is continued X is deleted from the front and 1 added at the end: the path is D1.
const Keys kPathKeys = {"z", "z", "alt+c", "q", "alt+r", "Home", "x", "Num_Lock", "d", "Num_Lock"};
const Keys kPathKeysAfterTheStop = {"Home", "Delete", "End", "1", "Return"};
// The pick list of A.DBF and B.DBF: every arrow, ending on B.
const Keys kPickKeys = {"Down", "Up", "Right", "Left", "Down", "Return"};
// The structure screen's print question.
const Keys kNoPrint = {"n"};
// One answer per field, each right only when its keys work (a two-digit entry ends by itself):
// Alt+C then 3 (ID number); Alt+R then 4 (company); 0, Home, Insert, 1 is 10 (city); 5, Home,
// Insert, 1, Home, Delete is 5 (first name); 1, Home, End, 9 is 19 (link ID).
const Keys kMappingKeys = {"9", "alt+c", "3",      "Return",                                //
                           "5", "alt+r", "4",                                               //
                           "0", "Home",  "Insert", "1",      "Return",                      //
                           "5", "Home",  "Insert", "1",      "Home",   "Delete", "Return",  //
                           "1", "Home",  "End",    "9"};
// The totals; then two more cycles whose pick lists Page Down and Page Up end (as every key
// without a character does), each to the rejection; then no other table.
const Keys kEndKeys = {"Return", "y",      "Return", "Next",   "Return",
                       "y",      "Return", "Prior",  "Return", "n"};

std::string ContactOfTheRun() {
  Contact contact;
  contact.number = 1;
  contact.id = "a";
  contact.company = "b";
  contact.city = "c";
  contact.first_name = "d";
  contact.link_id = "e";
  return ContactBytes(contact);
}

// The contact files anywhere under the directory.
std::vector<std::string> ContactFiles(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.path().extension() == ".KRV") found.push_back(entry.path().string());
  }
  return found;
}

// Waits, bounded, until the emulator's screen shows the text or no longer does.
bool ScreenShows(EmulatorRun& run, const std::string& text, bool shown) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto screen = run.ScreenText();
    if (screen && (screen->find(text) != std::string::npos) == shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class RealEmulatorTest : public ::testing::TestWithParam<Emulator> {};

TEST_P(RealEmulatorTest, KeysReachTheEditorsAndThePickList) {
  const Emulator& emulator = GetParam();
  if (FindProgram(emulator.program).empty()) {
    GTEST_SKIP() << emulator.program << " is not installed";
  }
  TempDir directory;
  std::filesystem::create_directory(directory.File("D1"));
  WriteTable(directory.File("D1/A.DBF"), DbfBuilder().Field("X", 'C', 1).Record({"x"}));
  WriteTable(directory.File("D1/B.DBF"),
             DbfBuilder().CharacterFields(5, 1).Record({"a", "b", "c", "d", "e"}));

  // An emulator now and then ends at once on a server that has only just come up; a fresh
  // server and emulator are tried before the test gives up.
  std::unique_ptr<XServer> server;
  std::unique_ptr<EmulatorRun> started;
  std::string failure;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started.reset();
    server = std::make_unique<XServer>();
    if (!server->Running()) {
      failure = "no X server: " + server->Failure();
      continue;
    }
    auto run = std::make_unique<EmulatorRun>(*server, emulator, directory.path(), TABVERT_BINARY);
    if (const auto problem = run->Start()) {
      failure = *problem;
      continue;
    }
    started = std::move(run);
  }
  if (!started) GTEST_SKIP() << failure;
  EmulatorRun& run = *started;

  ASSERT_TRUE(run.Press(kPathKeys));
  ASSERT_TRUE(run.Press({"ctrl+z"}));
  ASSERT_TRUE(run.WaitStopped(std::chrono::seconds(5))) << "Ctrl+Z did not stop the program";
  ASSERT_TRUE(run.Continue(std::chrono::seconds(10))) << "fg did not give the program the terminal";
  ASSERT_TRUE(run.Press(kPathKeysAfterTheStop));
  ASSERT_TRUE(run.Press(kPickKeys));
  if (run.CanReadScreen()) {
    // The indicators follow the lock keys at once, on and off, while a key is awaited.
    ASSERT_TRUE(ScreenShows(run, "Print screen (Y)?", true))
        << "no print question; the screen:\n"
        << run.ScreenText().value_or("(unreadable)");
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
      SCOPED_TRACE(lock);
      const std::string shown = std::string(lock) == "Caps_Lock" ? " CAP" : " NUM";
      ASSERT_TRUE(run.Press({lock}));
      EXPECT_TRUE(ScreenShows(run, shown, true)) << "not shown after the press; the screen:\n"
                                                 << run.ScreenText().value_or("(unreadable)");
      ASSERT_TRUE(run.Press({lock}));
      EXPECT_TRUE(ScreenShows(run, shown, false)) << "still shown after the second press";
    }
  }
  for (const Keys* keys : {&kNoPrint, &kMappingKeys, &kEndKeys}) ASSERT_TRUE(run.Press(*keys));
  const auto status = run.WaitExit(std::chrono::seconds(15));
  EXPECT_EQ(status, 0) << "the program did not end after the keys; emulator said: "
                       << run.EmulatorMessages();
  const std::vector<std::string> written = ContactFiles(directory.path());
  ASSERT_EQ(written.size(), 1u) << "expected one contact file, of B.DBF";
  EXPECT_EQ(std::filesystem::path(written[0]).filename(), "B.KRV");
  EXPECT_TRUE(ReadFile(written[0]) == ContactOfTheRun())
      << "the mapping answers were not what the keys should have made them";
  const std::string before = run.CursorStyle("before");
  std::cout << "[ cursor   ] " << GetParam().name << ": before " << before << ", after "
            << run.CursorStyle("after") << "\n";
  if (!before.empty()) {
    EXPECT_EQ(run.CursorStyle("after"), before) << "the cursor's shape was not given back";
  }
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealEmulatorTest, ::testing::ValuesIn(KnownEmulators()),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
}  // namespace tabvert::e2e
