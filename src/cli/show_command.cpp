// tabvert show TABLE.DBF...: the structure screen's words and numbers as plain text.
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/headless_terminal.h"
#include "console/console.h"
#include "console/text_screen.h"
#include "dbf/structure_screen.h"
#include "format/text.h"

namespace tabvert::cli {
namespace {

constexpr int kFirstFieldRow = 5;
constexpr int kLastFieldRow = 23;

// A row of the screen as the characters it shows, without its trailing blanks.
std::string RowText(const console::Console& console, int row) {
  std::string bytes;
  for (int column = 1; column <= terminal::kScreenColumns; ++column) {
    bytes.push_back(static_cast<char>(console::ReadScreenChar(console, row, column, 0)));
  }
  return Cp437AsUtf8(bytes.substr(0, bytes.find_last_not_of(std::string_view(" \0", 2)) + 1));
}

// The structure screen drawn on a terminal that shows nothing, its pages read back as they are
// finished. The name goes after the first heading as given, in the user's own characters,
// rather than through the screen's character set and 80 columns.
std::vector<std::string> StructureLines(const dbf::Table& table, const std::string& name) {
  HeadlessTerminal terminal;
  console::Console console(terminal);
  std::vector<std::string> fields;
  dbf::ShowStructure(console, table, std::string(), [&] {
    for (int row = kFirstFieldRow; row <= kLastFieldRow; ++row) {
      std::string line = RowText(console, row);
      if (!line.empty()) fields.push_back(std::move(line));
    }
  });
  std::vector<std::string> lines = {RowText(console, 1) + " " + format::EscapeControls(name)};
  for (int row = 2; row < kFirstFieldRow; ++row) lines.push_back(RowText(console, row));
  lines.insert(lines.end(), fields.begin(), fields.end());
  return lines;
}

// Prints the structure of one table, after a blank line when another came before it; false,
// after saying why, when it cannot be read.
bool Show(const std::string& argument, platform::FileSystem& files, bool after_another,
          std::FILE* out, std::FILE* err) {
  select::Selection selection;
  dbf::Table table;
  if (!OpenTable(files, argument, selection, table, err)) return false;
  if (after_another) std::fputc('\n', out);
  for (const std::string& line : StructureLines(table, argument)) {
    std::fprintf(out, "%s\n", line.c_str());
  }
  return true;
}

}  // namespace

int RunShow(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  OptionParser parser(arguments, ":h", kOptions);
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    if (option != 'h') return UsageError(err, parser.Problem(), kShowSynopsis);
    return PrintUsage(out, err, kShowSynopsis);
  }
  const std::vector<std::string> tables = parser.Operands();
  if (const auto problem = TablesProblem(tables)) return UsageError(err, *problem, kShowSynopsis);
  bool failed = false;
  bool shown = false;
  for (const std::string& table : tables) {
    const bool ok = Show(table, files, shown, out, err);
    shown = shown || ok;
    failed = failed || !ok;
  }
  return Flushed(out, err, Reader::kMayStopEarly) && !failed ? 0 : 1;
}

}  // namespace tabvert::cli
