// The full-screen program's own command line: what it was asked to do, or why the arguments
// make no sense. Parsing is a plain function over the arguments, so that every case is a row of
// a test table; main() only acts on the result.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tabvert::program {

enum class Action {
  kRun,      // the full-screen program
  kHelp,     // usage on standard output
  kVersion,  // the version line on standard output
};

struct Invocation {
  Action action = Action::kRun;
  std::string directory;  // empty: start where the program was started
  // --encoding: the code page of every table's text, for the whole run; none: as each declares.
  std::optional<std::string> encoding;
  bool any_version = false;  // the screens take every version of table the commands read
};

// What was asked for, or why the arguments cannot be understood: the error's reason is one line
// naming the offending one, without the program's name or a newline.
using ParsedArguments = platform::Result<Invocation>;

// The arguments after the program's name.
ParsedArguments ParseArguments(std::span<const std::string> arguments);

// "tabvert 1.01", then the copyright, the licence and the absence of warranty, a line each.
std::string VersionText();

// The synopsis and options, for --help and after a usage error.
std::string UsageText();

}  // namespace tabvert::program
