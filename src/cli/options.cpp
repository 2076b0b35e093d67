#include "cli/options.h"

#include <string_view>

namespace tabvert::cli {

OptionParser::OptionParser(const std::vector<std::string>& arguments, const char* short_options,
                           const option* long_options)
    : short_options_(short_options), long_options_(long_options) {
  // One run of bytes for all the copies, as a command may be given thousands of tables; it is
  // reserved whole, so that the pointers into it stay put.
  std::size_t size = 0;
  for (const std::string& argument : arguments) size += argument.size() + 1;
  copies_.reserve(size);
  argv_.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv_.push_back(copies_.data() + copies_.size());
    copies_.insert(copies_.end(), argument.begin(), argument.end());
    copies_.push_back('\0');
  }
  argv_.push_back(nullptr);
  // A fresh scan: getopt keeps its place in globals, and its own messages are off so that every
  // message has the program's form.
  optind = 0;
  opterr = 0;
}

int OptionParser::Next() {
  last_ = getopt_long(static_cast<int>(argv_.size() - 1), argv_.data(), short_options_,
                      long_options_, nullptr);
  return last_;
}

bool OptionParser::TakesNoValue(const std::string& name) const {
  for (const option* entry = long_options_; entry->name != nullptr; ++entry) {
    if (name == entry->name) return entry->has_arg == no_argument;
  }
  return false;
}

std::string OptionParser::Problem() const {
  // A long option is shown as typed, without what followed its "=".
  const std::string_view typed = optind > 0 ? argv_[optind - 1] : "";
  if (typed.starts_with("--")) {
    const std::size_t equals = typed.find('=');
    const std::string shown(typed.substr(0, equals));
    if (last_ == ':') return "option '" + shown + "' needs an argument";
    if (equals != std::string_view::npos && TakesNoValue(shown.substr(2))) {
      return "option '" + shown + "' takes no value";
    }
    return "unknown option '" + shown + "'";
  }
  const std::string shown = std::string("-") + static_cast<char>(optopt);
  if (last_ == ':') return "option '" + shown + "' needs an argument";
  return "unknown option '" + shown + "'";
}

std::vector<std::string> OptionParser::Operands() const {
  // getopt_long has moved the operands behind the options in argv_, not in copies_.
  return {argv_.begin() + optind, argv_.end() - 1};
}

}  // namespace tabvert::cli
