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

std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// UTF-8 text made safe for a terminal: control characters as the glyphs the screen shows for
// them, and C1 controls as '?'.
std::string Shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      format::AppendUtf8(shown, format::Cp437ToUnicode(byte));
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
               static_cast<std::uint8_t>(text[i + 1]) < 0xA0) {
      shown.push_back('?');
      ++i;
    } else {
      shown.push_back(text[i]);
    }
  }
  return shown;
}

// The widest a column of aligned text gets: a longer value (a memo, a long character field)
// shows its start and "…"; CSV and JSON give it whole.
constexpr std::size_t kWidestColumn = 40;

struct Column {
  dbf::Shape shape = dbf::Shape::kText;
  bool recoded = false;  // text recoded into UTF-8, else bytes shown as code page 437
  std::size_t width = 0;
  std::string key;  // the field's name in a JSON object
};

std::vector<Column> ColumnsOf(const dbf::Table& table, const std::vector<dbf::PlannedField>& fields,
                              std::vector<std::string>& headings) {
  std::vector<Column> columns;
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
    column.key = headings.back().empty() ? "FIELD" + std::to_string(f) : headings.back();
    for (const Column& earlier : columns) {
      if (earlier.key == column.key) column.key += "_" + std::to_string(f);
    }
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

// A number as JSON has it ("-12.5000" is one; a blank number is null), or as a JSON string
// when the field holds something no number reads as.
std::string JsonNumber(const std::string& text) {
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
  return number && at == text.size() ? text : JsonString(text);
}

void AppendValues(const std::vector<std::string>& values, const std::vector<Column>& columns,
                  ListingForm form, std::string& lines) {
  // CSV takes each value as it is.
  if (form == ListingForm::kCsv) {
    AppendListingLine(values.size(), form, lines, [&values](std::size_t i) {
      ListedValue value;
      value.text = values[i];
      return value;
    });
    return;
  }
  // Each value as its form shows it: a number in JSON's form, a text cut to its column.
  std::vector<std::string> shown(values.size());
  std::vector<std::size_t> characters(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const dbf::Shape shape = columns[i].shape;
    if (form == ListingForm::kJson &&
        (shape == dbf::Shape::kNumber || shape == dbf::Shape::kLogical)) {
      shown[i] = JsonNumber(values[i]);
    } else if (form == ListingForm::kText) {
      characters[i] = Characters(values[i]);
      if (characters[i] > columns[i].width) {
        shown[i] =
            std::string(FirstCharacters(values[i], columns[i].width - 1)) + "\xE2\x80\xA6";  // …
        characters[i] = columns[i].width;
      }
    }
  }
  AppendListingLine(values.size(), form, lines, [&](std::size_t i) {
    const dbf::Shape shape = columns[i].shape;
    const bool changed = !shown[i].empty();
    return ListedValue{changed ? shown[i] : values[i],
                       characters[i],
                       columns[i].width,
                       shape == dbf::Shape::kNumber,
                       columns[i].key,
                       form == ListingForm::kJson && changed,
                       true};
  });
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

  std::vector<std::string> values;
  const std::vector<Column> columns = ColumnsOf(table, reader.Fields(), values);
  std::string lines;
  if (form != ListingForm::kJson) AppendValues(values, columns, form, lines);

  TableListing listing;
  std::optional<platform::Error> memo_error;
  const platform::Result<void> read = dbf::ForEachRecord(table, [&](std::string_view record) {
    if (dbf::IsDeleted(record)) return true;
    const platform::Result<void> read_values =
        reader.Read(record, [&values, &columns](std::size_t i, const dbf::FieldValue& value) {
          if (columns[i].recoded) {
            values[i] = Shown(value.text);
          } else {
            values[i].clear();
            AppendCp437AsUtf8(value.text, values[i]);
          }
        });
    if (!read_values) {
      memo_error = read_values.error();
      return false;
    }
    AppendValues(values, columns, form, lines);
    if (lines.size() < kPiece) return true;
    const bool taken = write(lines);
    lines.clear();
    listing.refused = !taken;
    return taken;
  });
  listing.memo_values_lost = reader.Losses().memo_values_lost;
  if (listing.refused) return listing;
  if (!lines.empty() && !write(lines)) listing.refused = true;
  if (!read) return read.error();
  if (memo_error) return *memo_error;
  return listing;
}

}  // namespace tabvert::cli
