#include "cli/table_listing.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "cli/command_support.h"
#include "cli/contact_listing.h"
#include "dbf/decode_field.h"
#include "dbf/memo_file.h"
#include "dbf/table_records.h"
#include "format/cp437.h"
#include "format/text.h"
#include "format/utf8.h"
#include "platform/text_recoder.h"

namespace tabvert::cli {
namespace {

// What a field's text looks like once decoded: numbers are lined up on the right, and each
// shape has its widest text.
enum class Shape { kText, kNumber, kDate, kLogical, kNothing };

Shape ShapeOf(std::uint8_t type, dbf::Dialect dialect) {
  switch (type) {
    case 'C':
      return Shape::kText;
    case 'N':
    case 'F':
      return Shape::kNumber;
    case 'D':
      return Shape::kDate;
    case 'L':
      return Shape::kLogical;
    case 'M':
      return Shape::kNothing;  // as wide as its text, which no width foretells
    default:
      break;
  }
  // A version-3 table's other types go on as their bytes.
  if (dialect == dbf::Dialect::kDbaseThree) return Shape::kText;
  switch (type) {
    case 'I':
    case '+':
    case 'Y':
    case 'O':
      return Shape::kNumber;
    case 'B':
      return dialect == dbf::Dialect::kVisualFoxPro ? Shape::kNumber : Shape::kNothing;
    case 'T':
    case '@':
      return Shape::kDate;
    case 'G':
    case 'P':
      return Shape::kNothing;
    default:
      return Shape::kText;
  }
}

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
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint8_t type = 0;
  bool binary = false;
  Shape shape = Shape::kText;
  std::size_t width = 0;
  std::string key;  // the field's name in a JSON object
};

std::vector<Column> ColumnsOf(const dbf::Table& table, std::vector<std::string>& headings) {
  std::vector<Column> columns;
  const std::size_t record_length = table.header.record_length;
  std::size_t position = 1;  // after the deletion flag
  for (int f = 1; f <= table.FieldCount; ++f) {
    const dbf::DbfFieldDescriptor& descriptor = table.FieldDescriptors[static_cast<std::size_t>(f)];
    const std::string_view name(reinterpret_cast<const char*>(descriptor.name.data()),
                                descriptor.name.size());
    headings.push_back(Cp437AsUtf8(format::TrimBlanks(name)));
    Column column;
    // A field that runs past the end of the record is cut there, as a conversion cuts it.
    column.offset = std::min(position, record_length);
    column.length = std::min<std::size_t>(descriptor.length, record_length - column.offset);
    column.type = descriptor.type;
    column.binary = (descriptor.flags & dbf::kBinaryField) != 0;
    column.shape = ShapeOf(descriptor.type, table.dialect);
    std::size_t widest = 0;
    switch (column.shape) {
      case Shape::kText:
        widest = descriptor.length;
        break;
      case Shape::kNumber:
        widest = 13;  // the numeric mask's width
        break;
      case Shape::kDate:
        widest = 8;  // MM/DD/YY
        break;
      case Shape::kLogical:
        widest = 2;  // -1
        break;
      case Shape::kNothing:
        widest = descriptor.type == 'M' ? kWidestColumn : 0;
        break;
    }
    column.width = std::max(std::min(widest, kWidestColumn), Characters(headings.back()));
    // Every key of an object differs: a field without a name, or with the name of an earlier
    // one, is keyed by its number as well.
    column.key = headings.back().empty() ? "FIELD" + std::to_string(f) : headings.back();
    for (const Column& earlier : columns) {
      if (earlier.key == column.key) column.key += "_" + std::to_string(f);
    }
    columns.push_back(column);
    position += descriptor.length;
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
  // Each value as its form shows it: a number in JSON's form, a text cut to its column.
  std::vector<std::string> shown(values.size());
  std::vector<std::size_t> characters(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Shape shape = columns[i].shape;
    if (form == ListingForm::kJson && (shape == Shape::kNumber || shape == Shape::kLogical)) {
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
    const Shape shape = columns[i].shape;
    const bool changed = !shown[i].empty();
    return ListedValue{changed ? shown[i] : values[i],
                       characters[i],
                       columns[i].width,
                       shape == Shape::kNumber,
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
  if (!code_page.empty()) {
    platform::Result<platform::TextRecoder> opened =
        platform::TextRecoder::Open(code_page, platform::TextRecoder::Target::kUtf8);
    if (opened) recoder.emplace(std::move(opened).value());
  }
  // Text is trimmed before it is recoded: a blank and a NUL are those bytes in every code page
  // a table is written in.
  std::string recoded;
  const auto text = [&recoder, &recoded](std::string_view bytes) {
    bytes = format::TrimBlanks(bytes);
    if (!recoder) return Cp437AsUtf8(bytes);
    recoded.clear();
    recoder->Recode(bytes, recoded);
    return Shown(recoded);
  };

  std::vector<std::string> values;
  const std::vector<Column> columns = ColumnsOf(table, values);
  std::string lines;
  if (form != ListingForm::kJson) AppendValues(values, columns, form, lines);

  TableListing listing;
  std::string decoded;
  std::string memo;
  const platform::Result<void> read = dbf::ForEachRecord(table, [&](std::string_view record) {
    if (dbf::IsDeleted(record)) return true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      const std::string_view field = record.substr(column.offset, column.length);
      if (column.type == 'M') {
        memo.clear();
        if (table.memo_file && !column.binary) {
          const std::optional<std::uint32_t> block = dbf::MemoBlockNumber(field, table.dialect);
          if (!block || table.memo_file->Read(*block, memo) == dbf::MemoFile::Outcome::kDamaged) {
            ++listing.memo_values_lost;
          }
        }
        values[i] = text(memo);
      } else if (column.type == 'C') {
        values[i] = text(field);
      } else {
        values[i] = Cp437AsUtf8(
            format::TrimBlanks(dbf::DecodeField(field, column.type, table.dialect, decoded)));
      }
    }
    AppendValues(values, columns, form, lines);
    if (lines.size() < kPiece) return true;
    const bool taken = write(lines);
    lines.clear();
    listing.refused = !taken;
    return taken;
  });
  if (listing.refused) return listing;
  if (!lines.empty() && !write(lines)) listing.refused = true;
  if (!read) return read.error();
  return listing;
}

}  // namespace tabvert::cli
