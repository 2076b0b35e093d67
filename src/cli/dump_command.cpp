// tabvert dump [--csv] FILE.KRV: the contact records of a file, one a line, as aligned text or
// as CSV.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "contact/contact_record.h"

namespace tabvert::cli {
namespace {

// The offered fields under their labels in the mapping list; the others under names of their
// own, so that every column has a heading.
std::string Label(const contact::ContactField& field) {
  if (!field.label.empty()) return std::string(field.label);
  if (field.number == 1) return "Record No.";
  return "Field " + std::to_string(field.number);
}

bool IsText(const contact::ContactField& field) {
  switch (field.kind) {
    case contact::FieldKind::kInteger16:
    case contact::FieldKind::kInteger32:
      return false;
    case contact::FieldKind::kAppendingText:
    case contact::FieldKind::kReplacingText:
      return true;
  }
  return false;
}

// A field's value as text: integers little-endian and signed, text without its trailing
// blanks, in the characters the screen shows. The width is in characters.
struct Value {
  std::string text;
  std::size_t width = 0;
};

Value FieldValue(const contact::ContactRecord& record, const contact::ContactField& field) {
  const std::uint8_t* bytes = record.bytes.data() + field.offset;
  if (IsText(field)) {
    std::string_view raw(reinterpret_cast<const char*>(bytes), field.width);
    raw = raw.substr(0, raw.find_last_not_of(' ') + 1);
    return {Cp437AsUtf8(raw), raw.size()};
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < field.width; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  const std::int64_t number = field.width == 2 ? std::int64_t{static_cast<std::int16_t>(value)}
                                               : std::int64_t{static_cast<std::int32_t>(value)};
  std::string text = std::to_string(number);
  return {text, text.size()};
}

// The widest a field's value can be, in characters.
std::size_t ValueWidth(const contact::ContactField& field) {
  if (IsText(field)) return field.width;
  return field.width == 2 ? 6 : 11;  // -32768, -2147483648
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// Writes lines of values as CSV (CRLF line ends) or as columns two blanks apart, text to the
// left and numbers to the right of their columns.
class RecordWriter {
 public:
  RecordWriter(std::FILE* out, bool csv) : out_(out), csv_(csv) {
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      const contact::ContactField& field = contact::ContactFields()[i];
      widths_[i] = std::max(Label(field).size(), ValueWidth(field));
    }
  }

  void Headings() {
    std::array<Value, 23> labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::string label = Label(contact::ContactFields()[i]);
      labels[i] = {label, label.size()};
    }
    Line(labels);
  }

  void Record(const contact::ContactRecord& record) {
    std::array<Value, 23> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = FieldValue(record, contact::ContactFields()[i]);
    }
    Line(values);
  }

 private:
  void Line(const std::array<Value, 23>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (csv_) {
        if (i > 0) line.push_back(',');
        line += CsvField(values[i].text);
        continue;
      }
      if (i > 0) line += "  ";
      const std::string padding(widths_[i] - std::min(widths_[i], values[i].width), ' ');
      const bool right = !IsText(contact::ContactFields()[i]);
      line += right ? padding + values[i].text : values[i].text + padding;
    }
    if (!csv_) line.erase(line.find_last_not_of(' ') + 1);
    line += csv_ ? "\r\n" : "\n";
    std::fputs(line.c_str(), out_);
  }

  std::FILE* out_;
  bool csv_;
  std::array<std::size_t, 23> widths_{};
};

}  // namespace

int RunDump(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {
      {"csv", no_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  OptionParser parser(arguments, ":ch", kOptions);
  bool csv = false;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'c':
        csv = true;
        break;
      case 'h':
        return PrintUsage(out, err, kDumpSynopsis);
      default:
        return UsageError(err, parser.Problem(), kDumpSynopsis);
    }
  }
  const std::vector<std::string> operands = parser.Operands();
  if (operands.size() != 1) return UsageError(err, "name one contact file", kDumpSynopsis);
  const std::string& name = operands.front();
  if (name == "-") {
    return UsageError(err, "contact files are not read from standard input (\"-\")", kDumpSynopsis);
  }

  platform::Result<std::unique_ptr<platform::InputFile>> opened = files.OpenForReading(name);
  if (!opened) {
    Complain(err, "cannot open " + name, opened.error());
    return 1;
  }
  const std::unique_ptr<platform::InputFile> file = std::move(opened).value();
  const std::uint64_t size = file->Size();
  const std::uint64_t whole = size / contact::kContactRecordSize;
  RecordWriter writer(out, csv);
  writer.Headings();
  contact::ContactRecord record;
  for (std::uint64_t i = 0; i < whole; ++i) {
    const platform::Result<std::size_t> got =
        file->ReadAt(i * contact::kContactRecordSize, record.bytes);
    if (!got || *got != record.bytes.size()) {
      Flushed(out, err, Reader::kMayStopEarly);
      Complain(err, "cannot read " + name,
               got ? platform::Error{0, "the file became shorter", name} : got.error());
      return 1;
    }
    writer.Record(record);
  }
  bool complete = Flushed(out, err, Reader::kMayStopEarly);
  if (const std::uint64_t left = size % contact::kContactRecordSize; left != 0) {
    Complain(err, name + " is not a whole number of 262-byte records: " + std::to_string(whole) +
                      " whole records, " + std::to_string(left) + " bytes left over");
    complete = false;
  }
  return complete ? 0 : 1;
}

}  // namespace tabvert::cli
