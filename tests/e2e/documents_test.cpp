// The examples of the README, the manual page and --help, run as written, in the order they are
// given, in a fresh copy of the sample tables: the README's walkthrough on the screens, then
// every command example, each of which must succeed, write what it says it writes and leave
// nothing else behind. Beside them, the documents' claims that can be checked: the screens the
// walkthrough meets, the tables it names, the versions read and the limits of a conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.h"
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

// The lines of the manual's example blocks (between .EX and .EE, in the commands' sections and
// under EXAMPLES), with roff's escapes read.
std::vector<std::string> ManualExamples(const std::string& manual) {
  std::vector<std::string> commands;
  bool inside = false;
  for (const std::string& line : Lines(manual)) {
    if (line == ".EX") {
      inside = true;
    } else if (line == ".EE") {
      inside = false;
    } else if (inside) {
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

// The walkthrough's numbers as the README's table gives them, by dBASE field, from cells like
// "| ACCOUNT | 3 ID Number |".
std::map<std::string, std::string> WalkthroughNumbers(const std::string& readme) {
  std::map<std::string, std::string> numbers;
  for (const std::string& line : Lines(readme)) {
    if (!line.starts_with("| ")) continue;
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
      numbers[name] = target.substr(0, target.find(' '));
    }
  }
  return numbers;
}

// The text with every run of blanks and line ends made one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  return line;
}

// The README's line of the mapping screen, as its example shows it.
std::string ReadmeMappingLine(const std::string& readme) {
  for (const std::string& line : Lines(readme)) {
    if (line.starts_with("    Enter NUMBER (of Field Name) for ")) return line;
  }
  return {};
}

// What the walkthrough met on the screens.
struct Walked {
  int print_questions = 0;
  std::string totals_prompt;  // row 24 of the totals page
};

// The row that holds the text, or 0.
int RowWith(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// The walkthrough as the README tells it, on the screens: the program started in examples/,
// Enter, CONTACTS.DBF, N at each print question and the table's number for each field.
// The mapping line is checked as the screen shows it once its field's number is typed.
void WalkThrough(const TempDir& checkout, const std::map<std::string, std::string>& numbers,
                 const std::string& mapping_line, Walked& walked) {
  auto session = StartTabvert(checkout, Terminal{}, checkout.path(), {"examples"});
  ASSERT_TRUE(session->WaitForText(6, "Type PATH")) << session->Dump();
  session->Type("<Enter>");
  ASSERT_TRUE(session->WaitFor([&] { return RowWith(*session, "CONTACTS.DBF") != 0; }))
      << session->Dump();
  session->Type("<Enter>");
  constexpr std::string_view kPrompt = "Enter NUMBER (of Field Name) for ";
  constexpr std::string_view kTotals = "Total records transfered: ";
  std::string asked;
  int fields = 0;
  for (;;) {
    ASSERT_TRUE(session->WaitFor([&] {
      const int row = RowWith(*session, kPrompt);
      return RowWith(*session, "Print screen (Y)?") != 0 || RowWith(*session, kTotals) != 0 ||
             (row != 0 &&
              session->Row(row).find(std::string(kPrompt) + asked + ":") == std::string::npos);
    })) << session->Dump();
    if (RowWith(*session, kTotals) != 0) break;
    if (const int row = RowWith(*session, kPrompt); row != 0) {
      const std::string text = session->Row(row);
      const std::size_t start = text.find(kPrompt) + kPrompt.size();
      asked = text.substr(start, text.find(':', start) - start);
      const auto number = numbers.find(asked);
      ASSERT_NE(number, numbers.end()) << "the README gives no number for " << asked;
      if (mapping_line.find(" for " + asked + ":") != std::string::npos) {
        session->Type(number->second.substr(0, 1));
        EXPECT_TRUE(session->WaitFor([&] { return session->Row(row) == mapping_line; }))
            << "the README shows '" << mapping_line << "'\n"
            << session->Dump();
        session->Type(number->second.substr(1) + (number->second.size() == 1 ? "<Enter>" : ""));
      } else {
        session->Type(number->second + (number->second.size() == 1 ? "<Enter>" : ""));
      }
      ++fields;
    } else {
      ++walked.print_questions;
      session->Type("n");
      // The next page, or the mapping, replaces the question.
      ASSERT_TRUE(session->WaitFor([&] { return RowWith(*session, "Print screen (Y)?") == 0; }))
          << session->Dump();
    }
  }
  EXPECT_EQ(fields, 16);
  const std::string totals = session->Row(RowWith(*session, kTotals));
  EXPECT_EQ(Trimmed(totals.substr(totals.find(kTotals) + kTotals.size())), "36") << totals;
  walked.totals_prompt = Trimmed(session->Row(24));
  session->Type("<Enter>");
  ASSERT_TRUE(session->WaitForText(23, "Convert another dB file to KRV format (Y/N)?"))
      << session->Dump();
  session->Type("n");
  EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
}

TEST(DocumentsTest, TheReadmeWalkthroughAndExamplesRunInOrder) {
  const std::optional<std::string> readme = ReadFile(kSource + "/README.md");
  ASSERT_TRUE(readme.has_value());
  const std::vector<std::string> commands = ReadmeExamples(*readme);
  ASSERT_GE(commands.size(), 4u);
  TempDir checkout;
  CopyExamples(checkout);
  std::filesystem::create_directory(checkout.File("build"));
  ASSERT_EQ(::symlink(TABVERT_BINARY, checkout.File("build/tabvert").c_str()), 0);

  // The walkthrough leaves the contact file of the size the README gives, and meets what it
  // tells of: one print question (said in the singular), the totals page and its prompt.
  const std::string mapping_line = ReadmeMappingLine(*readme);
  ASSERT_FALSE(mapping_line.empty());
  Walked walked;
  ASSERT_NO_FATAL_FAILURE(WalkThrough(checkout, WalkthroughNumbers(*readme), mapping_line, walked));
  EXPECT_EQ(std::filesystem::file_size(checkout.File("examples/CONTACTS.KRV")), 36u * 262u);
  const std::string text = OneLine(*readme);
  EXPECT_EQ(walked.print_questions, 1);
  EXPECT_NE(text.find("answer N to the print question under its structure"), std::string::npos);
  EXPECT_NE(text.find("\"Total records transfered: 36\""), std::string::npos);
  EXPECT_NE(text.find("\"" + walked.totals_prompt + "\""), std::string::npos)
      << walked.totals_prompt;
  // A second walkthrough meets the question the README tells of.
  {
    auto session = StartTabvert(checkout, Terminal{}, checkout.path(), {"examples"});
    ASSERT_TRUE(session->WaitForText(6, "Type PATH")) << session->Dump();
    session->Type("<Enter>");
    ASSERT_TRUE(session->WaitFor([&] { return RowWith(*session, "CONTACTS.DBF") != 0; }))
        << session->Dump();
    session->Type("<Enter>");
    ASSERT_TRUE(session->WaitForText(5, "CONTACTS.KRV exists!")) << session->Dump();
    ASSERT_TRUE(session->WaitForText(23, "Delete this file (Y/N)?")) << session->Dump();
    session->Type("n");
    ASSERT_TRUE(session->WaitForText(23, "Convert another")) << session->Dump();
    session->Type("n");
    EXPECT_TRUE(EndedAndGaveTerminalBack(*session, 0));
  }

  RunAll(checkout.path(), commands);
  // Everything the examples wrote is in examples/, beside the tables; nothing else is left.
  EXPECT_EQ(ListDirectory(checkout.path()), (std::vector<std::string>{"build", "examples"}));
  for (const std::string& name : ListDirectory(checkout.File("examples"))) {
    EXPECT_TRUE(name.ends_with(".DBF") || name.ends_with(".KRV")) << name;
  }
}

// Every table the README names is one of the repository (by its path, or a sample table by its
// name), but in the paragraph whose names show the name rules.
TEST(DocumentsTest, EveryTableTheReadmeNamesIsInTheRepository) {
  const std::optional<std::string> readme = ReadFile(kSource + "/README.md");
  ASSERT_TRUE(readme.has_value());
  std::set<std::string> samples;
  for (const std::string& name : ListDirectory(kSource + "/examples")) samples.insert(name);
  const std::regex table(R"([^\s`'"(|]+\.[dD][bB][fF]\b)");
  bool rules = false;
  int named = 0;
  for (const std::string& line : Lines(*readme)) {
    if (line.starts_with("<!-- the names of this paragraph show the name rules")) rules = true;
    if (Trimmed(line).empty()) rules = false;
    if (rules) continue;
    for (auto found = std::sregex_iterator(line.begin(), line.end(), table);
         found != std::sregex_iterator(); ++found) {
      const std::string name = found->str();
      const std::string file = name.substr(name.find_last_of('/') + 1);
      EXPECT_TRUE(std::filesystem::is_regular_file(kSource + "/" + name) || samples.contains(name))
          << name << " in: " << line;
      EXPECT_TRUE(samples.contains(file)) << name;
      ++named;
    }
  }
  EXPECT_GT(named, 5);
}

// The versions the commands read, told in the same words by --help, the README's first
// paragraph and the manual's description; the screens take the others with --any-version.
TEST(DocumentsTest, TheDocumentsNameTheVersionsTheCommandsRead) {
  const std::string versions = "dBASE III, III PLUS, IV and 7, FoxPro 2 and Visual FoxPro";
  const std::optional<std::string> readme = ReadFile(kSource + "/README.md");
  const std::optional<std::string> manual = ReadFile(kSource + "/doc/tabvert.1");
  ASSERT_TRUE(readme.has_value() && manual.has_value());
  TempDir directory;
  const Finished help = RunInDirectory(directory.path(), {"--help"});
  ASSERT_EQ(help.status, 0) << Describe(help);
  const std::string first_paragraph =
      readme->substr(0, readme->find("\n\n", readme->find("\n\n") + 2));
  const std::string description = manual->substr(
      manual->find(".SH DESCRIPTION"), manual->find(".PP") - manual->find(".SH DESCRIPTION"));
  for (const std::string& text : {first_paragraph, description, help.out}) {
    EXPECT_NE(OneLine(text).find(versions), std::string::npos) << text;
  }
  EXPECT_NE(first_paragraph.find("`--any-version`"), std::string::npos) << first_paragraph;
  EXPECT_NE(description.find("\\-\\-any\\-version"), std::string::npos) << description;
  EXPECT_NE(OneLine(help.out).find("--any-version take dBASE III PLUS, IV and 7, FoxPro 2 and "
                                   "Visual FoxPro tables too"),
            std::string::npos)
      << help.out;
}

// The screens refuse the commands' --encoding auto: with the message the manual quotes, as a
// usage error, and --help says so.
TEST(DocumentsTest, TheScreensRefuseTheAutomaticEncodingAsTheDocumentsSay) {
  const std::optional<std::string> manual = ReadFile(kSource + "/doc/tabvert.1");
  ASSERT_TRUE(manual.has_value());
  std::smatch quoted;
  const std::string text = std::regex_replace(OneLine(*manual), std::regex(R"(\\-)"), "-");
  ASSERT_TRUE(std::regex_search(text, quoted, std::regex(R"re("(--encoding auto is [^"]*)")re")))
      << "the manual quotes no refusal of --encoding auto";
  TempDir directory;
  const Finished refused = RunInDirectory(directory.path(), {"--encoding", "auto"});
  EXPECT_EQ(refused.status, 2) << Describe(refused);
  EXPECT_EQ(refused.err, "tabvert: " + quoted[1].str() + "\nTry 'tabvert --help'.\n");
  const Finished help = RunInDirectory(directory.path(), {"--help"});
  ASSERT_EQ(help.status, 0) << Describe(help);
  EXPECT_NE(OneLine(help.out).find("auto is for the commands only"), std::string::npos) << help.out;
}

// The manual's LIMITS: a value longer than its contact field is cut, a number outside a 16-bit
// field keeps its low 16 bits (the manual's own example), and convert counts both.
TEST(DocumentsTest, TheManualLimitsOfAConversionHold) {
  const std::optional<std::string> manual = ReadFile(kSource + "/doc/tabvert.1");
  ASSERT_TRUE(manual.has_value());
  std::smatch example;
  const std::string text = OneLine(*manual);
  ASSERT_TRUE(std::regex_search(text, example, std::regex(R"((\d+) in User1 is stored as (\d+))")))
      << "the manual's LIMITS give no example";
  TempDir directory;
  // A table of one record: a number for User1 and a text longer than State's two characters.
  std::string table(32, '\0');
  table[0] = 3;
  table[1] = 124;
  table[2] = 1;
  table[3] = 1;
  table[4] = 1;
  table[8] = 32 + 2 * 32 + 1;
  table[10] = 1 + 8 + 10;
  const auto field = [&table](const std::string& name, char type, char length) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, name.size(), name);
    descriptor[11] = type;
    descriptor[16] = length;
    table += descriptor;
  };
  field("NUMBER", 'N', 8);
  field("STATE", 'C', 10);
  std::string number = example[1].str();
  number.insert(0, 8 - number.size(), ' ');
  table += "\r " + number + "Michigan  \x1A";
  WriteFile(directory.File("LIMITS.DBF"), table);
  const Finished converted =
      RunInDirectory(directory.path(), {"convert", "--map", "16,11", "LIMITS.DBF"});
  EXPECT_EQ(converted.status, 0) << Describe(converted);
  EXPECT_EQ(converted.err, "tabvert: LIMITS.DBF: 1 value cut to fit, 1 number out of range\n");
  const Finished dumped = RunInDirectory(directory.path(), {"dump", "--json", "LIMITS.KRV"});
  EXPECT_EQ(dumped.status, 0) << Describe(dumped);
  EXPECT_NE(dumped.out.find("\"User1\":" + example[2].str() + ","), std::string::npos)
      << dumped.out;
  EXPECT_NE(dumped.out.find("\"State\":\"Mi\""), std::string::npos) << dumped.out;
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
