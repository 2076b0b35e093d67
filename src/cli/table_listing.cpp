#include "cli/table_listing.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "cli/command_support.h"
#include "cli/contact_listing.h"
#include "dbf/code_page.h"
#include "dbf/field_types.h"
#include "dbf/record_reader.h"
#include "dbf/table_records.h"
#include "format/cp437.h"
#include "format/text.h"
#include "format/utf8.h"
#include "platform/text_recoder.h"

namespace tabvert::cli {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts as 1. Padding by size() would leave such values one column short.
std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// UTF-8 text made safe for a terminal: control characters as the glyphs the screen shows for
// them, and C1 controls as '?'. A view of the text itself where it has none, as most has, else
// of buffer.
std::string_view Shown(std::string_view text, std::string& buffer) {
  const auto plain = [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte >= 0x20 && byte != 0x7F && byte != 0xC2;
  };
  if (std::all_of(text.begin(), text.end(), plain)) return text;
  buffer.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      format::AppendUtf8(buffer, format::Cp437ToUnicode(byte));
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
               static_cast<std::uint8_t>(text[i + 1]) < 0xA0) {
      buffer.push_back('?');
      ++i;
    } else {
      buffer.push_back(text[i]);
    }
  }
  return buffer;
}

// The widest a column of aligned text gets: a longer value (a memo, a long character field)
// shows its start and "…"; CSV and JSON give it whole.
constexpr std::size_t kWidestColumn = 40;

struct Column {
  dbf::Shape shape = dbf::Shape::kText;
  bool recoded = false;  // text recoded into UTF-8, else bytes shown as code page 437
  std::size_t width = 0;
  std::string json_key;  // the field's name in a JSON object, as a JSON string
};

std::vector<Column> ColumnsOf(const dbf::Table& table, const std::vector<dbf::PlannedField>& fields,
                              std::vector<std::string>& headings) {
  std::vector<Column> columns;
  std::vector<std::string> keys;
  for (const dbf::PlannedField& field : fields) {
    const dbf::DbfFieldDescriptor& descriptor =
        table.FieldDescriptors[static_cast<std::size_t>(field.number)];
    const std::string_view name(reinterpret_cast<const char*>(descriptor.name.data()),
                                descriptor.name.size());
    headings.push_back(Cp437AsUtf8(format::TrimBlanks(name)));
    Column column;
    column.shape = field.kind->shape;
    column.recoded = field.recoded;
    // A memo's text, which no width foretells, gets the widest column.
    const std::size_t widest =
        field.kind->memo ? kWidestColumn : dbf::WidestText(*field.kind, descriptor.length);
    column.width = std::max(std::min(widest, kWidestColumn), Characters(headings.back()));
    // Every key of an object differs: a field without a name, or with the name of an earlier
    // one, is keyed by its number as well.
    const int f = field.number;
    keys.push_back(headings.back().empty() ? "FIELD" + std::to_string(f) : headings.back());
    for (std::size_t earlier = 0; earlier + 1 < keys.size(); ++earlier) {
      if (keys[earlier] == keys.back()) keys.back() += "_" + std::to_string(f);
    }
    column.json_key = JsonString(keys.back());
    columns.push_back(column);
  }
  return columns;
}

// The first `count` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, at);
}

// A number's text as JSON has it: the text itself where it is a JSON number ("-12.5000" is
// one), null for a blank number; none when the field holds something no number reads as.
std::optional<std::string_view> JsonNumber(std::string_view text) {
  if (text.empty()) return "null";
  std::size_t at = text[0] == '-' ? 1 : 0;
  const auto digits = [&text, &at] {
    const std::size_t start = at;
    while (at < text.size() && format::IsAsciiDigit(text[at])) ++at;
    return at - start;
  };
  const std::size_t whole = digits();
  bool number = whole > 0 && !(whole > 1 && text[at - whole] == '0');
  if (number && at < text.size() && text[at] == '.') {
    ++at;
    number = digits() > 0;
  }
  if (number && at == text.size()) return text;
  return std::nullopt;
}

// A value of the column as the form lists it, its text in UTF-8 or, where cp437 says so, in
// code page 437: CSV as it is, JSON with a number as a number, aligned text cut to its column
// (into cut) with "…" at its end.
ListedValue AsItIs(std::string_view text, bool cp437) {
  ListedValue value;
  value.text = text;
  value.cp437 = cp437;
  return value;
}

ListedValue Listed(std::string_view text, bool cp437, const Column& column, ListingForm form,
                   std::string& cut) {
  ListedValue value = AsItIs(text, cp437);
  switch (form) {
    case ListingForm::kCsv:
      break;
    case ListingForm::kJson: {
      value.json_key = column.json_key;
      if (column.shape != dbf::Shape::kNumber && column.shape != dbf::Shape::kLogical) break;
      // A number is ASCII in either.
      if (const std::optional<std::string_view> number = JsonNumber(text)) {
        value.text = *number;
        value.json_literal = true;
        value.cp437 = false;
      }
      break;
    }
    case ListingForm::kText:
      value.column_width = column.width;
      value.right = column.shape == dbf::Shape::kNumber;
      value.characters = cp437 ? text.size() : Characters(text);
      if (value.characters > column.width) {
        if (cp437) {
          cut = Cp437AsUtf8(text.substr(0, column.width - 1));
        } else {
          cut.assign(FirstCharacters(text, column.width - 1));
        }
        cut += "\xE2\x80\xA6";  // …
        value.text = cut;
        value.characters = column.width;
        value.cp437 = false;
      }
      break;
  }
  return value;
}

}  // namespace

platform::Result<TableListing> ListTable(dbf::Table& table, const std::string& code_page,
                                         ListingForm form,
                                         const std::function<bool(std::string_view lines)>& write) {
  constexpr std::size_t kPiece = 65536;
  std::optional<platform::TextRecoder> recoder;
  // Text in code page 437 is shown as the screen's own characters, with no recoding.
  if (!code_page.empty() && !dbf::IsCodePage437(code_page)) {
    platform::Result<platform::TextRecoder> opened =
        platform::TextRecoder::Open(code_page, platform::TextRecoder::Target::kUtf8);
    if (opened) recoder.emplace(std::move(opened).value());
  }
  // Every field, each as its text: the texts a conversion takes.
  const std::vector<dbf::Wanted> wanted(
      static_cast<std::size_t>(std::max<int>(table.FieldCount, 0)) + 1, dbf::Wanted::kText);
  dbf::RecordReader reader(table, wanted, std::move(recoder));

  std::vector<std::string> headings;
  const std::vector<Column> columns = ColumnsOf(table, reader.Fields(), headings);
  ListingText lines;
  std::string cut;
  if (form != ListingForm::kJson) {
    ListingLine line(form, lines);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      line.Add(Listed(headings[i], false, columns[i], form, cut));
    }
    line.End();
  }

  TableListing listing;
  std::optional<platform::Error> memo_error;
  std::string utf8;
  const platform::Result<void> read = dbf::ForEachRecord(table, [&](std::string_view record) {
    if (dbf::IsDeleted(record)) return true;
    const std::size_t start = lines.Size();
    ListingLine line(form, lines);
    const platform::Result<void> read_values =
        reader.Read(record, [&](std::size_t i, const dbf::FieldValue& value) {
          const bool recoded = columns[i].recoded;
          const std::string_view text = recoded ? Shown(value.text, utf8) : value.text;
          // CSV takes each value as it is.
          line.Add(form == ListingForm::kCsv ? AsItIs(text, !recoded)
                                             : Listed(text, !recoded, columns[i], form, cut));
        });
    if (!read_values) {
      // No line for a record whose values could not all be read.
      lines.CutTo(start);
      memo_error = read_values.error();
      return false;
    }
    line.End();
    if (lines.Size() < kPiece) return true;
    const bool taken = write(lines.View());
    lines.CutTo(0);
    listing.refused = !taken;
    return taken;
  });
  listing.memo_values_lost = reader.Losses().memo_values_lost;
  if (listing.refused) return listing;
  if (lines.Size() > 0 && !write(lines.View())) listing.refused = true;
  if (!read) return read.error();
  if (memo_error) return *memo_error;
  return listing;
}

}  // namespace tabvert::cli
