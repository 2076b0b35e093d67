// The command examples of the README, the manual page and --help, run as written, in the order
// they are given, in a fresh copy of the sample tables: each must succeed, and what it says it
// writes must be there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

const std::string kSource = TABVERT_SOURCE_DIR;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The lines of the README's shell blocks that follow the marker comment.
std::vector<std::string> ReadmeExamples(const std::string& readme) {
  std::vector<std::string> commands;
  bool marked = false;
  bool inside = false;
  for (const std::string& line : Lines(readme)) {
    if (line == "<!-- examples: run as written, in order, by the tests -->") {
      marked = true;
    } else if (marked && line == "```sh") {
      inside = true;
      marked = false;
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside && !Trimmed(line).empty()) {
      commands.push_back(line);
    }
  }
  return commands;
}

// The lines between .EX and .EE in the manual's EXAMPLES section, with roff's escapes read.
std::vector<std::string> ManualExamples(const std::string& manual) {
  std::vector<std::string> commands;
  bool section = false;
  bool inside = false;
  for (const std::string& line : Lines(manual)) {
    if (line.starts_with(".SH")) {
      section = line == ".SH EXAMPLES";
    } else if (section && line == ".EX") {
      inside = true;
    } else if (section && line == ".EE") {
      inside = false;
    } else if (section && inside) {
      std::string command;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
          command += line[i + 1] == '-' ? '-' : '\\';
          ++i;
        } else {
          command += line[i];
        }
      }
      commands.push_back(command);
    }
  }
  return commands;
}

// The lines under a help text's "Example..." heading, up to the next blank line.
std::vector<std::string> HelpExamples(const std::string& help) {
  std::vector<std::string> commands;
  bool inside = false;
  for (const std::string& line : Lines(help)) {
    if (line.starts_with("Example")) {
      inside = true;
    } else if (inside && Trimmed(line).empty()) {
      inside = false;
    } else if (inside) {
      commands.push_back(Trimmed(line));
    }
  }
  return commands;
}

// A fresh copy of the sample tables, in the folder examples/ of the returned directory.
void CopyExamples(const TempDir& directory) {
  std::filesystem::create_directory(directory.File("examples"));
  for (const char* table : {"CONTACTS.DBF", "MEMBERS.DBF"}) {
    std::filesystem::copy_file(kSource + "/examples/" + table, directory.File("examples/") + table);
  }
}

// Runs each line in the folder and expects it to succeed; a line that ends in a comment
// "# writes NAME" must have written NAME.
void RunAll(const std::string& folder, const std::vector<std::string>& commands) {
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Finished finished = RunShellLine(folder, command);
    EXPECT_EQ(finished.status, 0) << Describe(finished);
    if (const std::size_t writes = command.find("# writes "); writes != std::string::npos) {
      const std::string written = Trimmed(command.substr(writes + 9));
      EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + written)) << written;
    }
  }
}

// The walkthrough's numbers as the README's table gives them: NAME=NUMBER for every dBASE
// field in its rows, from cells like "| ACCOUNT | 3 ID Number |".
std::string WalkthroughMap(const std::string& readme) {
  std::string map;
  for (const std::string& line : Lines(readme)) {
    if (!line.starts_with("| ") || line.starts_with("| dBASE")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(Trimmed(cell));
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      const std::string& name = cells[i];
      const std::string& target = cells[i + 1];
      if (name.empty() ||
          name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos ||
          target.empty() || !std::isdigit(static_cast<unsigned char>(target.front()))) {
        continue;
      }
      map += (map.empty() ? "" : ",") + name + "=" + target.substr(0, target.find(' '));
    }
  }
  return map;
}

TEST(DocumentsTest, TheReadmeExamplesRunAfterTheWalkthrough) {
  const std::optional<std::string> readme = ReadFile(kSource + "/README.md");
  ASSERT_TRUE(readme.has_value());
  const std::vector<std::string> commands = ReadmeExamples(*readme);
  ASSERT_GE(commands.size(), 4u);
  TempDir checkout;
  CopyExamples(checkout);
  std::filesystem::create_directory(checkout.File("build"));
  ASSERT_EQ(::symlink(TABVERT_BINARY, checkout.File("build/tabvert").c_str()), 0);

  // The walkthrough leaves the contact file it describes, of the size it gives.
  const std::string map = WalkthroughMap(*readme);
  ASSERT_EQ(std::count(map.begin(), map.end(), '='), 16) << map;
  const Finished walked = RunInDirectory(
      checkout.path(), {"convert", "--quiet", "--map", map, "examples/CONTACTS.DBF"});
  ASSERT_EQ(walked.status, 0) << Describe(walked);
  EXPECT_EQ(std::filesystem::file_size(checkout.File("examples/CONTACTS.KRV")), 36u * 262u);

  RunAll(checkout.path(), commands);
}

TEST(DocumentsTest, TheManualExamplesRun) {
  const std::optional<std::string> manual = ReadFile(kSource + "/doc/tabvert.1");
  ASSERT_TRUE(manual.has_value());
  const std::vector<std::string> commands = ManualExamples(*manual);
  ASSERT_GE(commands.size(), 3u);
  TempDir directory;
  CopyExamples(directory);
  RunAll(directory.File("examples"), commands);
}

TEST(DocumentsTest, TheHelpExamplesRun) {
  for (const char* command : {"", "convert", "show", "dump"}) {
    SCOPED_TRACE(command);
    TempDir directory;
    std::vector<std::string> arguments;
    if (*command != '\0') arguments.emplace_back(command);
    arguments.emplace_back("--help");
    const Finished help = RunInDirectory(directory.path(), arguments);
    ASSERT_EQ(help.status, 0) << Describe(help);
    const std::vector<std::string> commands = HelpExamples(help.out);
    EXPECT_FALSE(commands.empty()) << help.out;
    CopyExamples(directory);
    RunAll(directory.File("examples"), commands);
  }
}

}  // namespace
}  // namespace tabvert::e2e
