// The command line: every way of asking for help, the version or a directory, and the usage
// errors with the argument they name.
#include "arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tabvert::program {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::string directory;
  bool any_version = false;
};

class ParseArgumentsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseArgumentsTest, GivesTheInvocation) {
  const Case& given = GetParam();
  const ParsedArguments parsed = ParseArguments(given.arguments);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().reason;
  EXPECT_EQ(parsed->action, given.action);
  EXPECT_EQ(parsed->directory, given.directory);
  EXPECT_EQ(parsed->any_version, given.any_version);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgumentsTest,
    ::testing::Values(
        Case{"Nothing", {}, Action::kRun, ""}, Case{"Help", {"--help"}, Action::kHelp, ""},
        Case{"ShortHelp", {"-h"}, Action::kHelp, ""},
        Case{"AbbreviatedHelp", {"--he"}, Action::kHelp, ""},
        Case{"Version", {"--version"}, Action::kVersion, ""},
        Case{"ShortVersion", {"-V"}, Action::kVersion, ""},
        Case{"HelpAfterADirectory", {"data", "--help"}, Action::kHelp, ""},
        Case{"HelpWinsOverSurplusArguments", {"a", "b", "-h"}, Action::kHelp, ""},
        Case{"FirstOfHelpAndVersion", {"-V", "-h"}, Action::kVersion, ""},
        Case{"Directory", {"old/data"}, Action::kRun, "old/data"},
        Case{"DirectoryLongerThanThePathField",
             {"/a/directory/name/far/longer/than/twenty-eight/cells"},
             Action::kRun,
             "/a/directory/name/far/longer/than/twenty-eight/cells"},
        Case{"DashDashEndsOptions", {"--", "--help"}, Action::kRun, "--help"},
        Case{"DashDashBeforeADirectory", {"--", "data"}, Action::kRun, "data"},
        Case{"LoneDashIsADirectory", {"-"}, Action::kRun, "-"},
        Case{"AnyVersion", {"--any-version"}, Action::kRun, "", true},
        Case{"AnyVersionAfterADirectory", {"data", "--any-version"}, Action::kRun, "data", true}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;
};

constexpr const char* kAutomaticRefused =
    "--encoding auto is for the commands (convert, show, dump); name a code page";

class UsageErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UsageErrorTest, NamesTheArgument) {
  const ErrorCase& given = GetParam();
  const ParsedArguments parsed = ParseArguments(given.arguments);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().reason, given.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownLong", {"--colour"}, "unknown option '--colour'"},
        ErrorCase{"UnknownLongWithValue", {"--colour=red"}, "unknown option '--colour'"},
        ErrorCase{"UnknownShort", {"-x"}, "unknown option '-x'"},
        ErrorCase{"UnknownInACluster", {"-xh"}, "unknown option '-x'"},
        ErrorCase{"UnknownAfterADirectory", {"data", "-q"}, "unknown option '-q'"},
        ErrorCase{"ValueForAnOptionWithout", {"--help=yes"}, "option '--help' takes no value"},
        ErrorCase{"SurplusArgument", {"one", "two"}, "unexpected argument 'two'"},
        ErrorCase{"SurplusAfterDashDash", {"one", "--", "-two"}, "unexpected argument '-two'"},
        ErrorCase{"UnknownEncoding",
                  {"--encoding", "NO-SUCH-PAGE", "data"},
                  "--encoding: unknown code page 'NO-SUCH-PAGE'"},
        ErrorCase{"EncodingWithoutAName", {"--encoding"}, "option '--encoding' needs an argument"},
        // The screens make no guess: auto, in any case and with blanks, is the commands' only.
        ErrorCase{"AutomaticEncoding", {"--encoding", "auto", "data"}, kAutomaticRefused},
        ErrorCase{"AutomaticEncodingAnyCase", {"--encoding= AUTO "}, kAutomaticRefused}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The code page every table of the run is read in, beside a directory or without one; none
// given: each table's own.
TEST(ParseArgumentsEncodingTest, TheEncodingIsKeptForTheRun) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> encoding;
    std::string directory;
  } cases[] = {
      {{"--encoding", "CP1250", "data"}, "CP1250", "data"},
      {{"data", "--encoding=UTF-8"}, "UTF-8", "data"},
      {{"--encoding", "none"}, "none", ""},
      {{"data"}, std::nullopt, "data"},
  };
  for (const auto& c : cases) {
    const ParsedArguments parsed = ParseArguments(c.arguments);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().reason;
    EXPECT_EQ(parsed->action, Action::kRun);
    EXPECT_EQ(parsed->encoding, c.encoding);
    EXPECT_EQ(parsed->directory, c.directory);
  }
  EXPECT_NE(UsageText().find("tabvert [--encoding NAME] [--any-version] [DIRECTORY]\n"),
            std::string::npos);
}

TEST(UsageTextTest, SaysWhichTablesTheScreensTake) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("--any-version"), std::string::npos) << usage;
}

// getopt keeps its state between calls: a second parse must not start where the first ended.
TEST(ParseArgumentsStateTest, EachCallStartsAfresh) {
  ASSERT_FALSE(ParseArguments(std::vector<std::string>{"-x"}).has_value());
  const ParsedArguments parsed = ParseArguments(std::vector<std::string>{"data"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->directory, "data");
}

TEST(UsageTextTest, ShowsTheSynopsisAndEveryOption) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: tabvert [--encoding NAME] [--any-version] [DIRECTORY]\n", 0), 0u)
      << usage;
  for (const char* option : {"-h, --help", "-V, --version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace tabvert::program
