#include "cli/arguments.h"

#include <getopt.h>

#include <array>
#include <vector>

#include "cli/commands.h"

namespace tabvert::cli {
namespace {

// A row with empty names continues the meaning of the row above it; its names are padded like the
// others, so the text stays in its column.
struct OptionText {
  const char* names;
  const char* meaning;
};

// Synopsis lines and options are lists, so that a command added later is one more row.
constexpr std::array kSynopsis = {
    "tabvert [DIRECTORY]",
    "tabvert --help | --version",
};

constexpr std::array kOptionTexts = {
    OptionText{"-h, --help", "show this text and exit"},
    OptionText{"-V, --version", "show the version and exit"},
};

constexpr std::array kLongOptions = {
    option{"help", no_argument, nullptr, 'h'},
    option{"version", no_argument, nullptr, 'V'},
    option{nullptr, 0, nullptr, 0},
};

bool IsLongOptionName(std::string_view name) {
  for (const option& entry : kLongOptions) {
    if (entry.name != nullptr && name == entry.name) return true;
  }
  return false;
}

// What getopt_long refused, named as the user typed it.
std::string Refusal(std::string_view argument, int short_option) {
  if (argument.starts_with("--")) {
    const auto equals = argument.find('=');
    const std::string_view name = argument.substr(2, equals - 2);
    if (equals != std::string_view::npos && IsLongOptionName(name)) {
      return "option '--" + std::string(name) + "' takes no value";
    }
    return "unknown option '" + std::string(argument.substr(0, equals)) + "'";
  }
  return "unknown option '-" + std::string(1, static_cast<char>(short_option)) + "'";
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> arguments) {
  // getopt_long wants a writable argv with the program's name in front; it may permute it.
  std::vector<std::string> copies(arguments.begin(), arguments.end());
  std::vector<char*> argv;
  std::string name = "tabvert";
  argv.push_back(name.data());
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  // getopt keeps its state in globals: 0 starts a fresh scan, and its own messages are off so
  // that every message has the program's form.
  optind = 0;
  opterr = 0;
  Invocation invocation;
  for (;;) {
    const int found = getopt_long(argc, argv.data(), "hV", kLongOptions.data(), nullptr);
    if (found == -1) break;
    switch (found) {
      case 'h':
        return Invocation{Action::kHelp, {}};
      case 'V':
        return Invocation{Action::kVersion, {}};
      default:
        return UsageError{Refusal(argv[optind - 1], optopt)};
    }
  }
  for (int index = optind; index < argc; ++index) {
    if (index == optind) {
      invocation.directory = argv[index];
    } else {
      return UsageError{"unexpected argument '" + std::string(argv[index]) + "'"};
    }
  }
  return invocation;
}

std::string VersionText() {
  return std::string("tabvert ") + TABVERT_VERSION + "\n";
}

std::string UsageText() {
  std::string text;
  const char* lead = "Usage: ";
  for (const char* line : kSynopsis) {
    text += lead;
    text += line;
    text += '\n';
    lead = "       ";
  }
  const std::string commands = CommandsSynopsis();
  for (std::size_t start = 0; start < commands.size();) {
    const std::size_t end = commands.find('\n', start);
    text += lead + commands.substr(start, end - start + 1);
    start = end + 1;
  }
  text +=
      "\n"
      "Converts dBASE III tables (.DBF) into KRV contact files, on a full-screen terminal of at\n"
      "least 80 x 25. DIRECTORY is where the program starts: Enter at its path prompt lists the\n"
      "tables there, and paths typed at the prompt are taken from there.\n"
      "\n"
      "Options:\n";
  for (const OptionText& entry : kOptionTexts) {
    std::string names = entry.names;
    names.resize(18, ' ');
    text += "  " + names + entry.meaning + "\n";
  }
  text +=
      "\n"
      "Commands for scripts (exit 0 done, 1 failed, 2 usage):\n"
      "  tabvert convert --map 3,4,0,5 CONTACTS.DBF   convert with one KRV field number per\n"
      "                                               dBASE field (or NAME=NUMBER,... or @FILE)\n"
      "  tabvert show CONTACTS.DBF                    the structure as text\n"
      "  tabvert dump --csv CONTACTS.KRV              the contact records as CSV\n"
      "\nSee tabvert(1) for the screens, the keys, printing and the commands.\n";
  return text;
}

}  // namespace tabvert::cli
