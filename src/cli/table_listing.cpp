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

struct Column {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint8_t type = 0;
  bool binary = false;
  Shape shape = Shape::kText;
  std::size_t width = 0;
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
        break;
    }
    column.width = std::max(widest, Characters(headings.back()));
    columns.push_back(column);
    position += descriptor.length;
  }
  return columns;
}

void AppendValues(const std::vector<std::string>& values, const std::vector<Column>& columns,
                  bool csv, std::string& lines) {
  AppendListingLine(values.size(), csv, lines, [&values, &columns, csv](std::size_t i) {
    // Only aligned columns need the width.
    return ListedValue{values[i], csv ? 0 : Characters(values[i]), columns[i].width,
                       columns[i].shape == Shape::kNumber};
  });
}

}  // namespace

platform::Result<TableListing> ListTable(dbf::Table& table, const std::string& code_page, bool csv,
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
  AppendValues(values, columns, csv, lines);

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
    AppendValues(values, columns, csv, lines);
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
