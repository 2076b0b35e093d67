#include "dbf/field_types.h"

#include <array>

#include "dbf/decode_field.h"

namespace tabvert::dbf {
namespace {

// The dialects a row of the table holds in.
enum class Dialects {
  kEvery,
  kLater,                 // every one but version 3
  kVisualFoxPro,          // Visual FoxPro only
  kLaterButVisualFoxPro,  // every later one but Visual FoxPro
};

struct TypeRow {
  char letter;
  Dialects dialects;
  FieldType type;
};

using D = Decoder;
using S = Shape;

// The first row that holds for a letter and a dialect gives its type.
constexpr std::array kTypes = {
    TypeRow{'C',
            Dialects::kEvery,
            {.name = "Character", .decoder = D::kBytes, .shape = S::kText, .text = true}},
    TypeRow{'D', Dialects::kEvery, {.name = "Date", .decoder = D::kDate, .shape = S::kDate}},
    TypeRow{'N',
            Dialects::kEvery,
            {.name = "Numeric", .decoder = D::kDecimal, .shape = S::kNumber, .decimals = true}},
    // A float field holds the same decimal text as a numeric one.
    TypeRow{'F',
            Dialects::kEvery,
            {.name = "Float", .decoder = D::kDecimal, .shape = S::kNumber, .decimals = true}},
    TypeRow{
        'L', Dialects::kEvery, {.name = "Logical", .decoder = D::kLogical, .shape = S::kLogical}},
    TypeRow{
        'M',
        Dialects::kEvery,
        {.name = "Memo", .decoder = D::kNothing, .shape = S::kNothing, .text = true, .memo = true}},
    TypeRow{
        'I', Dialects::kLater, {.name = "Integer", .decoder = D::kInteger, .shape = S::kNumber}},
    // An autoincrement counter is an integer as well.
    TypeRow{'+',
            Dialects::kLater,
            {.name = "Autoincrement", .decoder = D::kInteger, .shape = S::kNumber}},
    TypeRow{
        'Y', Dialects::kLater, {.name = "Currency", .decoder = D::kCurrency, .shape = S::kNumber}},
    // A double in Visual FoxPro, a memo of bytes elsewhere.
    TypeRow{'B',
            Dialects::kVisualFoxPro,
            {.name = "Double", .decoder = D::kDouble, .shape = S::kNumber}},
    TypeRow{'B',
            Dialects::kLaterButVisualFoxPro,
            {.name = "Binary", .decoder = D::kNothing, .shape = S::kNothing}},
    TypeRow{'O', Dialects::kLater, {.name = "Double", .decoder = D::kDouble, .shape = S::kNumber}},
    TypeRow{
        'T', Dialects::kLater, {.name = "DateTime", .decoder = D::kDateTime, .shape = S::kDate}},
    TypeRow{
        '@', Dialects::kLater, {.name = "Timestamp", .decoder = D::kTimestamp, .shape = S::kDate}},
    TypeRow{
        'G', Dialects::kLater, {.name = "General", .decoder = D::kNothing, .shape = S::kNothing}},
    TypeRow{
        'P', Dialects::kLater, {.name = "Picture", .decoder = D::kNothing, .shape = S::kNothing}},
    // Text of variable length, its length in its last byte where its length bit is set.
    TypeRow{'V',
            Dialects::kVisualFoxPro,
            {.name = "Varchar", .decoder = D::kBytes, .shape = S::kText, .text = true}},
    // Bytes of variable length and a memo of bytes: nothing to show, in a column as wide as
    // the field.
    TypeRow{
        'Q', Dialects::kLater, {.name = "Varbinary", .decoder = D::kNothing, .shape = S::kText}},
    TypeRow{'W', Dialects::kLater, {.name = "Blob", .decoder = D::kNothing, .shape = S::kText}},
};

// No decoding is known: the bytes go on as they are.
constexpr FieldType kUnknown = {.name = "", .decoder = D::kBytes, .shape = S::kText};

constexpr bool Holds(Dialects dialects, Dialect dialect) {
  switch (dialects) {
    case Dialects::kEvery:
      return true;
    case Dialects::kLater:
      return dialect != Dialect::kDbaseThree;
    case Dialects::kVisualFoxPro:
      return dialect == Dialect::kVisualFoxPro;
    case Dialects::kLaterButVisualFoxPro:
      return dialect != Dialect::kDbaseThree && dialect != Dialect::kVisualFoxPro;
  }
  return false;
}

constexpr std::array kDialects = {Dialect::kDbaseThree, Dialect::kDbase, Dialect::kFoxPro,
                                  Dialect::kVisualFoxPro, Dialect::kSortableBinary};

constexpr std::size_t IndexOf(Dialect dialect) {
  for (std::size_t i = 0; i < kDialects.size(); ++i) {
    if (kDialects[i] == dialect) return i;
  }
  return 0;
}

// For each dialect and letter, the type's row plus one; 0 for an unknown type. Looked up for
// each field a decoder is asked about, so it is worked out once, when compiling.
constexpr auto kLookup = [] {
  std::array<std::array<std::uint8_t, 256>, kDialects.size()> lookup{};
  for (std::size_t d = 0; d < kDialects.size(); ++d) {
    for (std::size_t r = kTypes.size(); r-- > 0;) {
      if (Holds(kTypes[r].dialects, kDialects[d])) {
        lookup[d][static_cast<std::uint8_t>(kTypes[r].letter)] = static_cast<std::uint8_t>(r + 1);
      }
    }
  }
  return lookup;
}();

}  // namespace

const FieldType& TypeOf(std::uint8_t type, Dialect dialect) {
  const std::uint8_t row = kLookup[IndexOf(dialect)][type];
  return row == 0 ? kUnknown : kTypes[row - 1].type;
}

std::string TypeName(std::uint8_t type, Dialect dialect) {
  const std::string_view name = TypeOf(type, dialect).name;
  if (!name.empty()) return std::string(name);
  if (type > ' ' && type < 127) return std::string("Unknown (") + static_cast<char>(type) + ")";
  return "Unknown";
}

std::size_t WidestText(const FieldType& type, std::size_t length) {
  switch (type.shape) {
    case Shape::kText:
      return length;
    case Shape::kNumber:
      return kNumericMask.width;
    case Shape::kDate:
      return kDateTextWidth;
    case Shape::kLogical:
      return kLogicalTrue.size() - kLogicalTrue.find_first_not_of(' ');
    case Shape::kNothing:
      break;
  }
  return 0;
}

}  // namespace tabvert::dbf
