// Record decoding: one field's bytes, cut from a record, turned into the text stored in the
// contact record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dbf/dbf_table.h"
#include "dbf/field_types.h"
#include "format/number_mask.h"

namespace tabvert::dbf {

// What decoding could not carry over whole, counted as it happens.
struct DecodeLosses {
  // Numbers too wide for the numeric mask, which shows them in its "%" form.
  std::int64_t numbers_out_of_range = 0;
  // Date fields that hold something, but no day of the calendar.
  std::int64_t dates_not_dates = 0;
};

// The mask every number is shown through, whatever its field's width and decimals.
inline constexpr format::NumberMask kNumericMask = format::ReadNumberMask("########.####");
// A date's text: MM/DD/YY.
inline constexpr std::size_t kDateTextWidth = 8;
// A logical value's text, right-aligned in six places as numbers are shown.
inline constexpr std::string_view kLogicalTrue = "    -1";
inline constexpr std::string_view kLogicalFalse = "     0";

// The decoded text of a field by its type's decoder, as DecodeField below; dialect says how
// binary numbers are stored.
std::string_view DecodeValue(std::string_view field, Decoder decoder, Dialect dialect,
                             std::string& buffer, DecodeLosses& losses);

// The decoded text of a field of this type letter, as TypeOf gives its decoder. The result views
// either field itself or buffer, which the caller reuses from field to field so that decoding
// allocates nothing. Types beyond C, D, N, F, L and M are read as the dialect stores them: binary
// integers, currency and doubles through the numeric mask, date-times by their date; pictures and
// binary memos and bytes of variable length are empty. In a version-3 table they go on as their
// bytes.
std::string_view DecodeField(std::string_view field, std::uint8_t type, std::string& buffer);
std::string_view DecodeField(std::string_view field, std::uint8_t type, Dialect dialect,
                             std::string& buffer);
// As above, counting in losses what the value lost.
std::string_view DecodeField(std::string_view field, std::uint8_t type, Dialect dialect,
                             std::string& buffer, DecodeLosses& losses);

// The whole number that the decoded text of a numeric field (N or F) starts with, as
// format::ReadWholeNumber reads it from that text trimmed: for a caller that stores only the
// number, told without writing the text, for a plain decimal that fits the mask whole and is
// not rounded up at its last decimal place. No value for any other field: its decoded text
// decides.
std::optional<std::int32_t> DecodedWholeNumber(std::string_view field);

}  // namespace tabvert::dbf
