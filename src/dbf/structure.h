// A table's structure as the structure pages and the show command both print it: its date,
// its counts and its fields, in the words and figures they show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"

namespace tabvert::dbf {

struct StructureField {
  std::string number;    // the field's number, 5 wide
  std::string name;      // as stored, without its padding
  std::string type;      // the word for its type
  std::string length;    // 3 wide, or as wide as a longer length
  std::string decimals;  // 3 wide; empty for a type without decimal places
};

struct Structure {
  std::string modified;      // the date of the last modification, in words
  std::string field_count;   // as the header's descriptors count them, grouped by thousands
  std::string record_count;  // as the header announces it, grouped by thousands
  // The fields ReadHeader found; none for a table it did not fill.
  std::vector<StructureField> fields;
};

Structure StructureOf(const Table& table);

// One text of a row of the structure as both faces lay it out, from its column (the first is
// 1). Each is a label or a value, so that a face can set them apart; along a field's row the
// two take turns.
struct StructureText {
  enum class Role {
    kLabel,
    kValue,
    kColumnHeads,  // the bar of headings over the fields
    kTableName,    // no text: each face shows the table's name in its own characters
  };
  std::size_t column = 1;
  std::string text;
  Role role = Role::kValue;
};
using StructureRow = std::vector<StructureText>;

// The rows above the fields: the table's name and date, its counts, the column headings.
std::vector<StructureRow> HeadingRows(const Structure& structure);

// A field's row under the column headings.
StructureRow FieldRow(const StructureField& field);

// The kind of table a version byte stands for, in its writers' words ("dBASE III PLUS with
// memo", "Visual FoxPro"); "unknown" for a version no command reads.
std::string_view TableKind(std::uint8_t version);

}  // namespace tabvert::dbf
