#include "arguments.h"

#include <array>
#include <utility>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "dbf/code_page.h"

namespace tabvert::program {
namespace {

struct OptionText {
  const char* names;
  const char* meaning;
};

// Synopsis lines and options are lists, so that a command added later is one more row.
constexpr std::array kSynopsis = {
    "tabvert [--encoding NAME] [--any-version] [DIRECTORY]",
    "tabvert --help | --version",
};

constexpr std::array kOptionTexts = {
    OptionText{"    --encoding NAME", "read every table's text in code page NAME (as"},
    OptionText{"", "iconv names it), not in the one it declares;"},
    OptionText{"", "none keeps the bytes as they are; NAME is"},
    OptionText{"", "letters, digits and -_.: only; auto is for"},
    OptionText{"", "the commands only"},
    OptionText{"    --any-version", "take dBASE III PLUS, IV and 7, FoxPro 2 and"},
    OptionText{"", "Visual FoxPro tables too, with their memo files"},
    OptionText{"-h, --help", "show this text and exit"},
    OptionText{"-V, --version", "show the version and exit"},
};

constexpr std::array kLongOptions = {
    option{"help", no_argument, nullptr, 'h'},
    option{"version", no_argument, nullptr, 'V'},
    option{"encoding", required_argument, nullptr, 'e'},
    option{"any-version", no_argument, nullptr, 'A'},
    option{nullptr, 0, nullptr, 0},
};

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> arguments) {
  std::vector<std::string> named = {"tabvert"};
  named.insert(named.end(), arguments.begin(), arguments.end());
  cli::OptionParser parser(named, ":hVe:", kLongOptions.data());
  std::optional<std::string> encoding;
  bool any_version = false;
  for (int found = parser.Next(); found != -1; found = parser.Next()) {
    switch (found) {
      case 'A':
        any_version = true;
        break;
      case 'e': {
        platform::Result<dbf::Encoding> chosen = cli::EncodingOption(parser.Argument());
        if (!chosen) return chosen.error();
        // The screens make no guess and have nowhere to tell which page one chose.
        if (dbf::IsAutomatic(*chosen)) {
          return platform::Error{
              0, "--encoding auto is for the commands (convert, show, dump); name a code page", {}};
        }
        encoding = std::move(chosen->name);
        break;
      }
      case 'h':
        return Invocation{Action::kHelp, {}, {}};
      case 'V':
        return Invocation{Action::kVersion, {}, {}};
      default:
        return platform::Error{0, parser.Problem(), {}};
    }
  }
  const std::vector<std::string> operands = parser.Operands();
  if (operands.size() > 1) {
    return platform::Error{0, "unexpected argument '" + operands[1] + "'", {}};
  }
  Invocation invocation;
  if (!operands.empty()) invocation.directory = operands.front();
  invocation.encoding = std::move(encoding);
  invocation.any_version = any_version;
  return invocation;
}

std::string VersionText() {
  return std::string("tabvert ") + TABVERT_VERSION + "\n" + TABVERT_COPYRIGHT +
         "\n"
         "License " TABVERT_LICENCE ": <https://spdx.org/licenses/" TABVERT_LICENCE
         ".html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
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
  const std::string commands = cli::CommandsSynopsis();
  for (std::size_t start = 0; start < commands.size();) {
    const std::size_t end = commands.find('\n', start);
    text += lead + commands.substr(start, end - start + 1);
    start = end + 1;
  }
  text +=
      "\n"
      "Converts dBASE tables (.DBF: dBASE III, III PLUS, IV and 7, FoxPro 2 and\n"
      "Visual FoxPro, with their memo files) into KRV contact files, on a full-screen\n"
      "terminal of at least 80 x 25. DIRECTORY is where the program starts: Enter at\n"
      "its path prompt lists the tables there, and paths typed at the prompt are\n"
      "taken from there. The screens take version-3 tables only, unless started with\n"
      "--any-version; the commands read them all.\n"
      "\n"
      "Options:\n";
  for (const OptionText& entry : kOptionTexts) {
    std::string names = entry.names;
    names.resize(21, ' ');
    text += "  " + names + entry.meaning + "\n";
  }
  text +=
      "\n"
      "Commands for scripts (exit 0 done, 1 failed, 2 usage; 'tabvert COMMAND --help'\n"
      "tells each one's options):\n" +
      cli::CommandsSummary() +
      "\n"
      "Examples, in the folder of the sample tables:\n"
      "  tabvert show MEMBERS.DBF\n"
      "  tabvert convert --map 21,6,8,9,10,13,14,0,0 MEMBERS.DBF\n"
      "  tabvert dump MEMBERS.KRV\n"
      "\n"
      "See tabvert(1) for the screens, the keys, printing and the commands.\n";
  return text;
}

}  // namespace tabvert::program
