#include "cli/commands.h"

#include "cli/command_support.h"

namespace tabvert::cli {

// The definitions stand in other source files and must match these declarations exactly, or the
// program will not link.
int RunConvert(const std::vector<std::string>& arguments, platform::FileSystem& files,
               std::FILE* out, std::FILE* err);
int RunShow(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err);
int RunDump(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err);

namespace {

struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  int (*run)(const std::vector<std::string>&, platform::FileSystem&, std::FILE*, std::FILE*);
};

constexpr Command kCommands[] = {
    {"convert", kConvertSynopsis, "write the contact file of each table, with a map of its fields",
     RunConvert},
    {"show", kShowSynopsis, "the structure and facts of each table, or a map file to fill in",
     RunShow},
    {"dump", kDumpSynopsis, "the records of a contact file or of a table, as text, CSV or JSON",
     RunDump},
};

}  // namespace

bool IsCommand(std::string_view first_argument) {
  for (const Command& command : kCommands) {
    if (command.name == first_argument) return true;
  }
  return false;
}

int RunCommand(const std::vector<std::string>& arguments, platform::FileSystem& files,
               std::FILE* out, std::FILE* err) {
  for (const Command& command : kCommands) {
    if (!arguments.empty() && command.name == arguments.front()) {
      // The command's own name goes along as the first element, in the place where an option
      // parser expects the program's name.
      return command.run(arguments, files, out, err);
    }
  }
  // Reached for an empty list or an unknown name, and without a message; IsCommand can tell
  // beforehand.
  return 2;
}

std::string CommandsSummary() {
  std::string text;
  for (const Command& command : kCommands) {
    std::string name(command.name);
    // "convert" fills 7 of the 9 columns; a name longer than 9 would be cut.
    name.resize(9, ' ');
    text += "  " + name + std::string(command.summary) + "\n";
  }
  return text;
}

std::string CommandsSynopsis() {
  std::string text;
  for (const Command& command : kCommands) text += std::string(command.synopsis) + "\n";
  return text;
}

}  // namespace tabvert::cli
