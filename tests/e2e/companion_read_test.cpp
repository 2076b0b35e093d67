// The files beside a table that are read with it (its .CPG and its memo file) when they are not
// plain files, or say nothing a code page can be: a pipe or a terminal is never waited on, and
// what is not taken is said, with the system's reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dbf_builder.h"
#include "table_screens.h"
#include "tabvert_run.h"
#include "temp_dir.h"

namespace tabvert::e2e {
namespace {

using testing::DbfBuilder;
using namespace std::chrono_literals;

// Long enough for a sanitizer build's start, far shorter than a hang.
constexpr auto kLimit = 20s;

DbfBuilder Names() {
  DbfBuilder table;
  table.Date(93, 3, 3).Field("NAME", 'C', 12).Record({"Caf\xC3\xA9"});
  return table;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- A .CPG file that is a pipe ----

TEST(CodePageFileTest, APipeIsNotWaitedOnBySomeCommandAndIsSaidNotTaken) {
  TempDir directory;
  testing::WriteTable(directory.File("T.DBF"), Names());
  ASSERT_EQ(::mkfifo(directory.File("T.CPG").c_str(), 0600), 0);
  const std::string said = "tabvert: T.DBF: code page file 'T.CPG' not taken: Not a regular file\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err;  // the whole of standard error
  } cases[] = {
      {{"show", "T.DBF"}, ""},
      {{"show", "--json", "T.DBF"}, ""},
      {{"show", "--encoding", "UTF-8", "T.DBF"}, ""},
      {{"dump", "T.DBF"}, said},
      {{"dump", "--encoding", "UTF-8", "T.DBF"}, ""},
      {{"convert", "--map", "NAME=4", "T.DBF"}, said},
      {{"convert", "--force", "--quiet", "--map", "NAME=4", "T.DBF"}, ""},
      {{"convert", "--force", "--encoding", "UTF-8", "--map", "NAME=4", "T.DBF"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    const Finished finished = RunInDirectoryWithin(directory.path(), c.arguments, kLimit);
    ASSERT_EQ(finished.status, 0) << Describe(finished);
    EXPECT_EQ(finished.err, c.err);
  }
  const Finished shown = RunInDirectoryWithin(directory.path(), {"show", "T.DBF"}, kLimit);
  EXPECT_TRUE(Contains(shown.out,
                       "\nCode page from   : none\n"
                       "Code page file   : T.CPG not taken: Not a regular file\n"))
      << shown.out;
  const Finished json = RunInDirectoryWithin(directory.path(), {"show", "--json", "T.DBF"}, kLimit);
  EXPECT_TRUE(Contains(json.out,
                       "\"code_page_source\":\"none\",\"cpg_refused\":{\"file\":"
                       "\"T.CPG\",\"reason\":\"Not a regular file\"}"))
      << json.out;
}

// The screens read the table's .CPG as the commands do: a pipe, or a link to the terminal the
// program runs on, is passed over, so the structure shows at once and every key is the
// program's. The text is then read as the table's header declares (here: nothing).
TEST(CodePageFileTest, TheScreensWaitOnNoPipeAndReadNoKeysAsACodePage) {
  // Each case alone, so that one that hangs (and fails) leaves the other still tried.
  const auto check = [](bool terminal) {
    SCOPED_TRACE(terminal ? "a link to /dev/tty" : "a pipe");
    TempDir directory;
    testing::WriteTable(directory.File("B.DBF"), Names());
    const std::string cpg = directory.File("B.CPG");
    ASSERT_EQ(terminal ? ::symlink("/dev/tty", cpg.c_str()) : ::mkfifo(cpg.c_str(), 0600), 0);

    auto session = StartTabvert(directory, Terminal{});
    ASSERT_TRUE(WalkToTheMapping(*session, 1));
    session->Type("4<Enter>");
    ASSERT_TRUE(session->WaitForText(24, "Press <Enter> to Continue")) << session->Dump();
    ASSERT_TRUE(RunSteps(*session,
                         {{"<Enter>", ClosingQuestionScreen()}, {"n", ExitBannerScreen()}}, false));
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
    const auto contacts = ReadFile(directory.File("B.KRV"));
    ASSERT_TRUE(contacts.has_value());
    ASSERT_EQ(contacts->size(), 262u);
    EXPECT_EQ(contacts->substr(16, 5), "Caf\xC3\xA9");  // the bytes, as nothing is declared
  };
  check(false);
  check(true);
}

// ---- A .CPG file or --encoding that names no code page ----

TEST(CodePageNameTest, OnlyNamesAreTakenAndWhatIsRefusedIsSaid) {
  TempDir directory;
  std::vector<std::uint8_t> bytes = Names().Bytes();
  bytes[29] = 0x57;  // the header declares code page 1252
  WriteFile(directory.File("T.DBF"), std::string(bytes.begin(), bytes.end()));
  const struct {
    std::string cpg;
    std::string shown;  // the JSON string of the refused text
  } cases[] = {
      {"\xEF\xBB\xBFUTF-8\r\n", "'\xEF\xBB\xBFUTF-8' is not a code page name"},
      {std::string("UTF-8\0junk", 10), "'UTF-8\\u0000junk' is not a code page name"},
      {"U T F - 8\n", "'U T F - 8' is not a code page name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    WriteFile(directory.File("T.CPG"), c.cpg);
    const Finished json = RunInDirectory(directory.path(), {"show", "--json", "T.DBF"});
    ASSERT_EQ(json.status, 0) << Describe(json);
    EXPECT_TRUE(Contains(json.out,
                         "\"code_page\":\"CP1252\",\"code_page_source\":"
                         "\"language_driver\",\"cpg_refused\":{\"file\":\"T.CPG\","
                         "\"reason\":\"" +
                             c.shown + "\"}"))
        << json.out;
  }

  // iconv would open each of these as some code page; none of them is a name.
  for (const std::string& name : {std::string(" "), std::string("//"), std::string("//TRANSLIT"),
                                  std::string("\t"), std::string("UTF-8//IGNORE")}) {
    SCOPED_TRACE(name);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"convert", "--encoding", name, "--map", "NAME=4", "T.DBF"},
          std::vector<std::string>{"show", "--encoding=" + name, "T.DBF"},
          std::vector<std::string>{"dump", "--encoding", name, "T.DBF"},
          std::vector<std::string>{"--encoding", name}}) {
      const Finished finished = RunInDirectoryWithin(directory.path(), arguments, kLimit);
      EXPECT_EQ(finished.status, 2) << Describe(finished);
      const std::string quoted = name == "\t" ? "\\t" : name;
      EXPECT_TRUE(finished.err.starts_with("tabvert: --encoding: '" + quoted +
                                           "' is not a code page name\n"))
          << finished.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(directory.File("T.KRV")));
}

// ---- A memo file that cannot be read ----

TEST(MemoFileTest, OneThatCannotBeOpenedIsToldWithTheSystemsReason) {
  enum class Thing { kFolder, kPipe, kLoop };
  const struct {
    Thing thing;
    std::string reason;
  } cases[] = {
      {Thing::kFolder, "Is a directory"},
      {Thing::kPipe, "Not a regular file"},
      {Thing::kLoop, "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir directory;
    testing::WriteTable(directory.File("V.DBF"), DbfBuilder()
                                                     .Version(0xF5)
                                                     .Field("NAME", 'C', 12)
                                                     .Field("NOTES", 'M', 10)
                                                     .Record({"Ann", "         1"}));
    const std::string memo = directory.File("V.FPT");
    switch (c.thing) {
      case Thing::kFolder:
        ASSERT_EQ(::mkdir(memo.c_str(), 0700), 0);
        break;
      case Thing::kPipe:
        ASSERT_EQ(::mkfifo(memo.c_str(), 0600), 0);
        break;
      case Thing::kLoop:
        ASSERT_EQ(::symlink("V.FPT", memo.c_str()), 0);
        break;
    }
    const Finished converted = RunInDirectoryWithin(
        directory.path(), {"convert", "--map", "NAME=4,NOTES=5", "V.DBF"}, kLimit);
    EXPECT_EQ(converted.status, 0) << Describe(converted);
    EXPECT_EQ(converted.err, "tabvert: V.DBF: cannot read memo file 'V.FPT': " + c.reason +
                                 " (memo values left empty)\n");
    const Finished shown = RunInDirectoryWithin(directory.path(), {"show", "V.DBF"}, kLimit);
    EXPECT_TRUE(
        Contains(shown.out, "\nMemo file        : V.FPT (cannot be read: " + c.reason + ")\n"))
        << shown.out;
    const Finished json =
        RunInDirectoryWithin(directory.path(), {"show", "--json", "V.DBF"}, kLimit);
    EXPECT_TRUE(
        Contains(json.out, "\"memo_file_missing\":true,\"memo_file_error\":\"" + c.reason + "\""))
        << json.out;
  }
}

}  // namespace
}  // namespace tabvert::e2e
