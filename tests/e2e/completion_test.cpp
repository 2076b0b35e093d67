// The bash completion file, run by bash as bash-completion runs it: sourced, its function found
// through `complete -p tabvert`, and called with COMP_WORDS and COMP_CWORD set for a line, over
// the built program and a folder of tables, contact files and other files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tabvert_run.h"

namespace tabvert::e2e {
namespace {

// Sources the file, takes the function `complete -p` names for tabvert, sets the words of the
// line (the last one being completed) and prints what the function offers, sorted, one a line.
constexpr std::string_view kCompleteScript = R"(
source "$1" || exit 3
shift
spec=$(complete -p tabvert) || exit 4
function=${spec#*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
"$function" tabvert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
)";

struct Case {
  std::vector<std::string> words;  // the line, the word being completed last
  std::vector<std::string> offered;
  bool exactly = true;  // else what is offered includes these
};

TEST(CompletionTest, CommandsOptionsCodePagesAndTablesFromBash) {
  TempDir directory;
  for (const char* name : {"CONTACTS.DBF", "members.dbf", "OLD.KRV", "notes.txt"}) {
    WriteFile(directory.File(name), "");
  }
  std::filesystem::create_directory(directory.File("data"));
  WriteFile(directory.File(".complete.sh"), kCompleteScript);
  const std::string file = TABVERT_SOURCE_DIR "/completion/tabvert";

  const std::vector<Case> cases = {
      {{"tabvert", ""}, {"convert", "data", "dump", "show"}},
      {{"tabvert", "co"}, {"convert"}},
      {{"tabvert", "-"}, {"--any-version", "--encoding", "--help", "--version"}},
      {{"tabvert", "--encoding", "utf-8", ""}, {"data"}},
      {{"tabvert", "convert", "--"},
       {"--encoding", "--force", "--help", "--map", "--output", "--quiet"}},
      {{"tabvert", "show", "--"}, {"--encoding", "--help", "--json", "--map-template"}},
      {{"tabvert", "dump", "--"}, {"--csv", "--encoding", "--help", "--json"}},
      {{"tabvert", "show", ""}, {"CONTACTS.DBF", "data", "members.dbf"}},
      {{"tabvert", "convert", "--map", "3,4", "m"}, {"members.dbf"}},
      {{"tabvert", "dump", ""}, {"CONTACTS.DBF", "OLD.KRV", "data", "members.dbf"}},
      {{"tabvert", "convert", "--output", ""}, {"OLD.KRV", "data"}},
      {{"tabvert", "convert", "--map", "@n"}, {"@notes.txt"}},
      {{"tabvert", "convert", "--map", ""}, {}},
      {{"tabvert", "dump", "--encoding", "cp125"}, {"CP1250", "CP1252"}, false},
      {{"tabvert", "show", "--encoding", "=", "non"}, {"none"}},
      {{"tabvert", "convert", "--encoding", "au"}, {"auto"}},
      {{"tabvert", "dump", "--encoding", "AU"}, {"auto"}},
      {{"tabvert", "--encoding", "au"}, {}},
  };
  for (const Case& given : cases) {
    std::string line = "bash --norc --noprofile .complete.sh " + ShellQuoted(file);
    for (const std::string& word : given.words) line += " " + ShellQuoted(word);
    SCOPED_TRACE(line);
    const Finished finished = RunShellLine(directory.path(), line);
    ASSERT_EQ(finished.status, 0) << Describe(finished);
    EXPECT_EQ(finished.err, "");
    std::vector<std::string> offered;
    std::istringstream out(finished.out);
    for (std::string word; std::getline(out, word);) {
      if (!word.empty()) offered.push_back(word);
    }
    if (given.exactly) {
      EXPECT_EQ(offered, given.offered);
    } else {
      for (const std::string& word : given.offered) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), word), offered.end()) << word;
      }
    }
  }
}

}  // namespace
}  // namespace tabvert::e2e
