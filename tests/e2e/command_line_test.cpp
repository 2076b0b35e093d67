// The command line of the built program: help, the version and every usage error are answered
// without the screen, and a directory that cannot be entered is reported before it starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out_start;       // what standard output begins with
  std::string first_err_line;  // the first line on standard error, without its newline
  bool usage_on_err = false;   // the line that points at the help follows it
};

std::string Usage() {
  return "Usage: tabvert [--encoding NAME] [--any-version] [DIRECTORY]\n";
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

// Standard input is a terminal, so that an answer that touched it would show; standard output
// is a pipe when the case writes there, the same terminal when it must not.
TEST_P(CommandLineTest, AnswersWithoutTouchingTheTerminal) {
  const Case& given = GetParam();
  const QuietTerminal terminal;
  const bool writes_out = !given.out_start.empty();
  const Ended ended =
      RunWithoutScreen(given.arguments, terminal.fd(), writes_out ? -1 : terminal.fd());

  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == given.status)
      << DescribeStatus(ended.status) << "\n"
      << ended.err;
  EXPECT_EQ(ended.out.rfind(given.out_start, 0), 0u) << ended.out;
  if (given.first_err_line.empty()) {
    EXPECT_EQ(ended.err, "");
  } else {
    const std::string expected = "tabvert: " + given.first_err_line + "\n";
    EXPECT_EQ(ended.err.substr(0, ended.err.find('\n') + 1), expected) << ended.err;
    if (given.usage_on_err) {
      EXPECT_EQ(ended.err, expected + "Try 'tabvert --help'.\n");
    } else {
      EXPECT_EQ(ended.err, expected);
    }
  }
  EXPECT_TRUE(terminal.Untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        Case{"Help", {"--help"}, 0, Usage(), ""}, Case{"ShortHelp", {"-h"}, 0, Usage(), ""},
        Case{"Version", {"--version"}, 0, "tabvert " TABVERT_VERSION "\n", ""},
        Case{"ShortVersion", {"-V"}, 0, "tabvert " TABVERT_VERSION "\n", ""},
        Case{"UnknownOption", {"--frobnicate"}, 2, "", "unknown option '--frobnicate'", true},
        Case{"SurplusArgument", {"one", "two"}, 2, "", "unexpected argument 'two'", true},
        Case{"MissingDirectory",
             {"no-such-directory"},
             1,
             "",
             "cannot enter 'no-such-directory': No such file or directory"},
        Case{"FileForADirectory",
             {"/dev/null"},
             1,
             "",
             "cannot enter '/dev/null': Not a directory"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// GNU's manner: the version, then the licence's own copyright line, the licence and the
// absence of warranty.
TEST(CommandLineWithoutTerminalTest, VersionTellsCopyrightLicenceAndNoWarranty) {
  std::ifstream licence(TABVERT_SOURCE_DIR "/LICENSE");
  std::string licence_name;
  std::string copyright;
  ASSERT_TRUE(std::getline(licence, licence_name));
  for (std::string line; copyright.empty() && std::getline(licence, line);) {
    if (line.starts_with("Copyright ")) copyright = line;
  }
  ASSERT_FALSE(copyright.empty());
  licence_name = licence_name.substr(0, licence_name.find(' '));

  const QuietTerminal terminal;
  const Ended ended = RunWithoutScreen({"--version"}, terminal.fd(), -1);
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
      << DescribeStatus(ended.status);
  std::vector<std::string> lines;
  std::istringstream out(ended.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << ended.out;
  EXPECT_EQ(lines[0], "tabvert " TABVERT_VERSION);
  EXPECT_EQ(lines[1], copyright);
  EXPECT_TRUE(lines[2].starts_with("License " + licence_name + ": <https://")) << lines[2];
  EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
  EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
  EXPECT_EQ(ended.err, "");
}

TEST(CommandLineWithoutTerminalTest, HelpThatCannotBeWrittenFails) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Ended ended = RunWithoutScreen({"--help"}, full, full);
  close(full);
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1)
      << DescribeStatus(ended.status);
  EXPECT_EQ(ended.err, "tabvert: cannot write to standard output: No space left on device\n");
}

TEST(CommandLineWithoutTerminalTest, WithoutATerminalPointsAtHelp) {
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  const Ended ended = RunWithoutScreen({}, null_fd, -1);
  close(null_fd);
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1)
      << DescribeStatus(ended.status);
  EXPECT_NE(ended.err.find("terminal"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find("tabvert --help"), std::string::npos) << ended.err;
}

}  // namespace
}  // namespace tabvert::e2e
