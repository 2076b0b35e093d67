// The one option parser of the program's command line and of each command: getopt_long over a
// copy of the arguments, with the program's own messages.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

namespace tabvert::cli {

class OptionParser {
 public:
  // The arguments as getopt_long wants them: a name first (the program's or the command's).
  OptionParser(const std::vector<std::string>& arguments, const char* short_options,
               const option* long_options);
  OptionParser(const OptionParser&) = delete;
  OptionParser& operator=(const OptionParser&) = delete;

  // The next option as getopt_long gives it; '?' for an unknown option or a value given to one
  // that takes none, ':' for a missing value (short_options must start with ':'), with
  // Problem() saying which. -1 at the end of the options.
  int Next();
  const char* Argument() const { return optarg; }

  // What the last Next() refused, naming the option as typed: "unknown option '--x'",
  // "option '--x' needs an argument", "option '--x' takes no value".
  std::string Problem() const;

  // The operands after the options, in the order getopt_long has left them.
  std::vector<std::string> Operands() const;

 private:
  bool TakesNoValue(const std::string& name) const;

  std::vector<char> copies_;  // each argument with its null byte
  std::vector<char*> argv_;
  const char* short_options_;
  const option* long_options_;
  int last_ = 0;
};

}  // namespace tabvert::cli
