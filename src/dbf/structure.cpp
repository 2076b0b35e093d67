#include "dbf/structure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/field_types.h"
#include "format/date_text.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::dbf {
namespace {

std::string Formatted(std::int32_t value, std::string_view mask) {
  return format::FormatNumber(format::NumberToText(value), mask);
}

}  // namespace

Structure StructureOf(const Table& table) {
  const DbfHeader& header = table.header;
  Structure structure;
  structure.modified =
      format::LongDateText(format::ShortDateText(header.year, header.month, header.day));
  structure.field_count = Formatted(table.FieldCount, "#######,");
  structure.record_count = Formatted(header.record_count, "#######,");
  const int field_count =
      std::min<int>(table.FieldCount, static_cast<int>(table.FieldDescriptors.size()) - 1);
  for (int i = 1; i <= field_count; ++i) {
    const DbfFieldDescriptor& descriptor = table.FieldDescriptors[static_cast<std::size_t>(i)];
    const std::string_view name(reinterpret_cast<const char*>(descriptor.name.data()),
                                descriptor.name.size());
    StructureField field;
    field.number = Formatted(i, "#####");
    field.name = std::string(format::TrimBlanks(name));
    field.type = TypeName(descriptor.type, table.dialect);
    // A length beyond the three places of the mask (a long character field) is written whole:
    // its column has room up to the decimals', which such a field never shows.
    field.length = descriptor.length <= 999 ? Formatted(descriptor.length, "###")
                                            : std::to_string(descriptor.length);
    if (TypeOf(descriptor.type, table.dialect).decimals)
      field.decimals = Formatted(descriptor.decimal_count, "###");
    structure.fields.push_back(std::move(field));
  }
  return structure;
}

std::vector<StructureRow> HeadingRows(const Structure& structure) {
  using enum StructureText::Role;
  return {
      {{1, "Data Base Name   :", kLabel}, {20, "", kTableName}},
      {{1, "Last modification:", kLabel}, {20, structure.modified, kValue}},
      {{1, "Total Fields: " + structure.field_count, kLabel},
       {30, "Total records: " + structure.record_count, kLabel}},
      {{1, " Field#  Field Name         Type       Length  Dec Plcs ", kColumnHeads}},
  };
}

StructureRow FieldRow(const StructureField& field) {
  using enum StructureText::Role;
  StructureRow row = {
      {1, field.number, kValue},
      {10, field.name, kLabel},
      {29, field.type, kValue},
      {42, field.length, kLabel},
  };
  if (!field.decimals.empty()) row.push_back({50, field.decimals, kValue});
  return row;
}

std::string_view TableKind(std::uint8_t version) {
  switch (version) {
    case 0x03:
      return "dBASE III";
    case 0x83:
      return "dBASE III PLUS with memo";
    case 0x8B:
      return "dBASE IV with memo";
    case 0x04:
      return "dBASE 7";
    case 0x8C:
      return "dBASE 7 with memo";
    case 0xF5:
      return "FoxPro 2 with memo";
    case 0x30:
      return "Visual FoxPro";
    case 0x31:
      return "Visual FoxPro with autoincrement";
    case 0x32:
      return "Visual FoxPro with varchar or blob";
    default:
      return "unknown";
  }
}

}  // namespace tabvert::dbf
