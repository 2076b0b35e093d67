// tabvert show TABLE.DBF...: the structure screen's words and numbers as plain text.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "dbf/structure.h"
#include "format/text.h"

namespace tabvert::cli {
namespace {

// One line laid out as the structure screen lays out its row: each text from its column, the
// rest blank, then without its trailing blanks and in the characters the screen shows.
class Line {
 public:
  Line& At(std::size_t column, std::string_view text) {
    if (bytes_.size() < column - 1 + text.size()) bytes_.resize(column - 1 + text.size(), ' ');
    bytes_.replace(column - 1, text.size(), text);
    return *this;
  }
  std::string Text() const {
    return Cp437AsUtf8(bytes_.substr(0, bytes_.find_last_not_of(std::string_view(" \0", 2)) + 1));
  }

 private:
  std::string bytes_;
};

// The structure screen's words and figures, one line for each of its rows and one for each
// field. The name goes after the first heading as given, in the user's own characters, rather
// than through the screen's character set and 80 columns.
std::vector<std::string> StructureLines(const dbf::Table& table, const std::string& name) {
  const dbf::Structure structure = dbf::StructureOf(table);
  std::vector<std::string> lines = {
      Line().At(1, "Data Base Name   :").Text() + " " + format::EscapeControls(name),
      Line().At(1, "Last modification:").At(20, structure.modified).Text(),
      Line()
          .At(1, "Total Fields: " + structure.field_count)
          .At(30, "Total records: " + structure.record_count)
          .Text(),
      Line().At(1, " Field#  Field Name         Type       Length  Dec Plcs ").Text(),
  };
  for (const dbf::StructureField& field : structure.fields) {
    Line line;
    line.At(1, field.number).At(10, field.name).At(29, field.type).At(42, field.length);
    if (!field.decimals.empty()) line.At(50, field.decimals);
    lines.push_back(line.Text());
  }
  return lines;
}

// Prints the structure of one table, after a blank line when another came before it, or says
// why it cannot be read.
platform::Result<void> Show(const std::string& argument, platform::FileSystem& files,
                            bool after_another, std::FILE* out) {
  TABVERT_TRY(const NamedTable named, OpenTable(files, argument));
  if (after_another) std::fputc('\n', out);
  for (const std::string& line : StructureLines(named.table, argument)) {
    std::fprintf(out, "%s\n", line.c_str());
  }
  return {};
}

}  // namespace

int RunShow(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {{"encoding", required_argument, nullptr, 'e'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {nullptr, 0, nullptr, 0}};
  OptionParser parser(arguments, ":e:h", kOptions);
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    if (option == 'e') {
      // The structure shows field names as stored; the name is still checked, as convert does.
      if (const platform::Result<dbf::Encoding> chosen = EncodingOption(parser.Argument());
          !chosen) {
        return UsageError(err, chosen.error().reason, kShowSynopsis);
      }
      continue;
    }
    if (option != 'h') return UsageError(err, parser.Problem(), kShowSynopsis);
    return PrintUsage(out, err, kShowSynopsis, kEncodingHelp);
  }
  const std::vector<std::string> tables = parser.Operands();
  if (const auto problem = TablesProblem(tables)) return UsageError(err, *problem, kShowSynopsis);
  bool failed = false;
  bool shown = false;
  for (const std::string& table : tables) {
    if (const platform::Result<void> done = Show(table, files, shown, out); done) {
      shown = true;
    } else {
      Complain(err, done.error());
      failed = true;
    }
  }
  return Flushed(out, err, Reader::kMayStopEarly) && !failed ? 0 : 1;
}

}  // namespace tabvert::cli
