#include "cli/command_support.h"

#include <cerrno>
#include <cstring>

#include "format/cp437.h"
#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::cli {

OptionParser::OptionParser(const std::vector<std::string>& arguments, const char* short_options,
                           const option* long_options)
    : copies_(arguments), short_options_(short_options), long_options_(long_options) {
  for (std::string& copy : copies_) argv_.push_back(copy.data());
  argv_.push_back(nullptr);
  // A fresh scan: getopt keeps its place in globals.
  optind = 0;
  opterr = 0;
}

int OptionParser::Next() {
  last_ = getopt_long(static_cast<int>(copies_.size()), argv_.data(), short_options_, long_options_,
                      nullptr);
  return last_;
}

std::string OptionParser::Problem() const {
  // A long option is shown as typed, without what followed its "=".
  const std::string_view typed = optind > 0 ? argv_[optind - 1] : "";
  const std::string shown = typed.starts_with("--") || optopt == 0
                                ? std::string(typed.substr(0, typed.find('=')))
                                : std::string("-") + static_cast<char>(optopt);
  if (last_ == ':') return "option " + shown + " needs an argument";
  return "unknown option " + shown;
}

std::vector<std::string> OptionParser::Operands() const {
  // getopt_long has moved the operands behind the options in argv_, not in copies_.
  return {argv_.begin() + optind, argv_.end() - 1};
}

int UsageError(std::FILE* err, std::string_view message, std::string_view synopsis) {
  const std::string shown = format::EscapeControls(message);
  std::fprintf(err, "tabvert: %s\nusage: %.*s\n", shown.c_str(), static_cast<int>(synopsis.size()),
               synopsis.data());
  return 2;
}

int PrintUsage(std::FILE* out, std::FILE* err, std::string_view synopsis) {
  std::fprintf(out, "usage: %.*s\n", static_cast<int>(synopsis.size()), synopsis.data());
  return Flushed(out, err) ? 0 : 1;
}

std::optional<std::string> TablesProblem(const std::vector<std::string>& tables) {
  if (tables.empty()) return "no table named";
  for (const std::string& table : tables) {
    if (table == "-") return "tables are not read from standard input (\"-\")";
  }
  return std::nullopt;
}

bool OpenTable(platform::FileSystem& files, const std::string& argument,
               select::Selection& selection, dbf::Table& table, std::FILE* err) {
  selection = select::SelectionForPath(files, argument);
  platform::Result<std::unique_ptr<platform::InputFile>> opened =
      files.OpenForReading(selection.TableFile);
  if (!opened) {
    Complain(err, "cannot open " + argument, opened.error());
    return false;
  }
  table.file = std::move(opened).value();
  table.name = argument;
  const platform::Result<dbf::HeaderCheck> header = dbf::ReadHeader(table);
  if (!header) {
    Complain(err, "cannot read " + argument, header.error());
    return false;
  }
  switch (*header) {
    case dbf::HeaderCheck::kAccepted:
      return true;
    case dbf::HeaderCheck::kRefused:
      Complain(err, argument + " isn't a data base file that Tabvert recognizes");
      return false;
  }
  return false;
}

void Complain(std::FILE* err, std::string_view message) {
  // Names and lines in messages come from outside: never raw to the terminal.
  std::fprintf(err, "tabvert: %s\n", format::EscapeControls(message).c_str());
}

std::string Failure(std::string_view what, const platform::Error& error) {
  return std::string(what) + ": " + error.reason;
}

void Complain(std::FILE* err, std::string_view what, const platform::Error& error) {
  Complain(err, Failure(what, error));
}

bool Flushed(std::FILE* out, std::FILE* err, Reader reader) {
  // errno is that of the failed flush, or of the failed write that set the stream's error.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return true;
  // A reader of the data that stopped early (dump | head) needs no message.
  if (errno == EPIPE && reader == Reader::kMayStopEarly) return false;
  const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
  Complain(err, "cannot write to standard output: " + reason);
  return false;
}

std::string Cp437AsUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    format::AppendUtf8(text, format::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  }
  return text;
}

}  // namespace tabvert::cli
