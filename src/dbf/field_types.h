// What each field type is, by its letter and the table's dialect: its name on the structure
// pages, how its bytes decode, what its decoded text looks like, and where its value lives.
// Every reader of records, every listing and the structure ask this one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/dbf_table.h"

namespace tabvert::dbf {

// How a field's bytes become the text a conversion takes.
enum class Decoder {
  kBytes,      // the bytes as they are: text, or a type no decoding is known for
  kDate,       // YYYYMMDD text as MM/DD/YY
  kDecimal,    // decimal text through the numeric mask
  kLogical,    // T or Y as -1, anything else as 0
  kInteger,    // a 4-byte binary integer through the numeric mask
  kCurrency,   // an 8-byte count of ten-thousandths through the numeric mask
  kDouble,     // an 8-byte double through the numeric mask
  kDateTime,   // a day number and milliseconds, shown by the date
  kTimestamp,  // milliseconds from year 1 as a big-endian double, shown by the date
  kNothing,    // nothing to show: memo text lives in the memo file, pictures and bytes are empty
};

// What a field's decoded text looks like: numbers are lined up on the right, and each shape
// but text and nothing has its widest text whatever the field's length.
enum class Shape { kText, kNumber, kDate, kLogical, kNothing };

struct FieldType {
  std::string_view name;  // on the structure pages; empty for a type they call unknown
  Decoder decoder = Decoder::kBytes;
  Shape shape = Shape::kText;
  bool text = false;      // text in the table's code page, recoded where that is not 437
  bool memo = false;      // its value is text in the memo file, which the field points to
  bool decimals = false;  // has decimal places, which the structure shows
};

// The type of this letter in a table of this dialect. A version-3 table knows only C, D, N, F,
// L and M; its other types go on as their bytes.
const FieldType& TypeOf(std::uint8_t type, Dialect dialect);

// The word in the structure's type column: the type's name, or "Unknown (X)" for a letter
// without one ("Unknown" for a byte that is no printable letter). Each fits the 13 columns
// before the length.
std::string TypeName(std::uint8_t type, Dialect dialect);

// The most characters the trimmed, decoded text of a field of this type and length can have;
// 0 for a shape of nothing, whose text (a memo's) no length foretells.
std::size_t WidestText(const FieldType& type, std::size_t length);

}  // namespace tabvert::dbf
