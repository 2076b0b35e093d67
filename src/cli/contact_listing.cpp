#include "cli/contact_listing.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/command_support.h"
#include "format/text.h"

namespace tabvert::cli {
namespace {

using RecordBytes = std::span<const std::uint8_t, contact::kContactRecordSize>;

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

Value FieldValue(RecordBytes record, const contact::ContactField& field) {
  const std::uint8_t* bytes = record.data() + field.offset;
  if (IsText(field)) {
    std::string_view raw(reinterpret_cast<const char*>(bytes), field.width);
    raw = format::TrimEnd(raw, " ");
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

void AppendValues(const std::array<Value, contact::kContactFieldCount>& values, bool csv,
                  const std::array<std::size_t, contact::kContactFieldCount>& widths,
                  std::string& lines) {
  AppendListingLine(values.size(), csv, lines, [&values, &widths](std::size_t i) {
    return ListedValue{values[i].text, values[i].width, widths[i],
                       !IsText(contact::ContactFields()[i])};
  });
}

}  // namespace

ContactListing::ContactListing(bool csv) : csv_(csv) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const contact::ContactField& field = contact::ContactFields()[i];
    widths_[i] = std::max(Label(field).size(), ValueWidth(field));
  }
}

void ContactListing::AppendHeadings(std::string& lines) const {
  std::array<Value, contact::kContactFieldCount> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string label = Label(contact::ContactFields()[i]);
    labels[i] = {label, label.size()};
  }
  AppendValues(labels, csv_, widths_, lines);
}

void ContactListing::AppendRecord(RecordBytes record, std::string& lines) const {
  std::array<Value, contact::kContactFieldCount> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = FieldValue(record, contact::ContactFields()[i]);
  }
  AppendValues(values, csv_, widths_, lines);
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

void AppendListingLine(std::size_t count, bool csv, std::string& lines,
                       const std::function<ListedValue(std::size_t)>& value_at) {
  const std::size_t start = lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ListedValue value = value_at(i);
    if (csv) {
      if (i > 0) lines.push_back(',');
      lines += CsvField(value.text);
      continue;
    }
    if (i > 0) lines += "  ";
    const std::string padding(value.column_width - std::min(value.column_width, value.characters),
                              ' ');
    if (value.right) lines += padding;
    lines += value.text;
    if (!value.right) lines += padding;
  }
  if (!csv) {
    const std::size_t last = lines.find_last_not_of(' ');
    lines.erase(last == std::string::npos || last < start ? start : last + 1);
  }
  lines += csv ? "\r\n" : "\n";
}

platform::Result<ListingEnd> ListContactFile(
    platform::InputFile& file, bool csv, const std::function<bool(std::string_view lines)>& write,
    std::size_t records_per_read) {
  constexpr std::size_t kSize = contact::kContactRecordSize;
  const ContactListing listing(csv);
  const std::uint64_t whole = file.Size() / kSize;
  records_per_read = std::max<std::size_t>(records_per_read, 1);
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(records_per_read, whole)) * kSize);
  const platform::Error shorter{0, "the file became shorter", {}};

  std::string lines;
  listing.AppendHeadings(lines);
  std::uint64_t first = 0;
  do {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(records_per_read, whole - first));
    const std::span<std::uint8_t> piece(buffer.data(), count * kSize);
    std::size_t read = count;  // whole records of the piece that were read
    std::optional<platform::Error> failure;
    if (count > 0) {
      const platform::Result<std::size_t> got = file.ReadAt(first * kSize, piece);
      if (got && *got != piece.size()) {
        read = *got / kSize;
        failure = shorter;
      } else if (!got) {
        // Read again a record at a time, so that the records before the fault are listed.
        for (read = 0; read < count; ++read) {
          const platform::Result<std::size_t> one =
              file.ReadAt((first + read) * kSize, piece.subspan(read * kSize, kSize));
          if (!one || *one != kSize) {
            failure = one ? shorter : one.error();
            break;
          }
        }
      }
    }
    for (std::size_t i = 0; i < read; ++i) {
      listing.AppendRecord(piece.subspan(i * kSize).first<kSize>(), lines);
    }
    if (failure) {
      write(lines);
      return *failure;
    }
    if (!write(lines)) return ListingEnd::kRefused;
    lines.clear();
    first += count;
  } while (first < whole);
  return ListingEnd::kListed;
}

}  // namespace tabvert::cli
