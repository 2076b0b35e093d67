#include "dbf/decode_field.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "format/number_mask.h"

namespace tabvert::dbf {
namespace {

constexpr format::NumberMask kNumericMask = format::ReadNumberMask("########.####");
// A decimal of at most this many significant digits comes back unchanged from a double and its
// 15-digit number text.
constexpr std::size_t kExactDigits = 15;
// Exponents are held to this size: any number with a larger one is out of range anyway.
constexpr std::int32_t kExponentLimit = 99'999'999;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters 5-6, 7-8 and 3-4 of a YYYYMMDD text as "MM/DD/YY"; a short text gives short
// pieces and the slashes stay.
std::string_view DecodeDate(std::string_view field, std::string& buffer) {
  if (field.size() >= 8) {  // the usual whole date, written in place
    buffer.resize(8);
    buffer[0] = field[4];
    buffer[1] = field[5];
    buffer[2] = '/';
    buffer[3] = field[6];
    buffer[4] = field[7];
    buffer[5] = '/';
    buffer[6] = field[2];
    buffer[7] = field[3];
    return buffer;
  }
  const auto piece = [field](std::size_t position) {
    return position < field.size() ? field.substr(position, 2) : std::string_view();
  };
  buffer.clear();
  buffer.append(piece(4)).append(1, '/').append(piece(6)).append(1, '/').append(piece(2));
  return buffer;
}

// Reads the number at the start of the text as a double: blanks, tabs and line feeds skipped,
// then a sign, digits with at most one point, and an exponent after "E", "e", "D" or "d".
// Reading stops at the first character that does not fit; no digits give 0. The number is
// rewritten into scratch in the form from_chars reads, which does not depend on the locale.
double ReadDecimalNumber(std::string_view text, std::string& scratch) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  scratch.clear();
  if (negative) scratch.push_back('-');
  const std::size_t digits_start = scratch.size();
  std::int64_t leading_zeros = 0;   // zeros after the point before the first other digit
  std::int64_t integer_places = 0;  // digits before the point, from the first one not zero
  bool seen_point = false;
  bool seen_digit = false;
  bool seen_significant = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      seen_digit = true;
      if (c != '0') seen_significant = true;
      if (!seen_point && seen_significant) ++integer_places;
      if (seen_point && !seen_significant) ++leading_zeros;
      scratch.push_back(c);
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      scratch.push_back('.');
    } else {
      break;
    }
  }
  if (!seen_digit) return 0.0;
  if (scratch[digits_start] == '.') scratch.insert(digits_start, 1, '0');

  std::int32_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + (text[j] - '0');
      }
      if (exponent > kExponentLimit) exponent = kExponentLimit;
      if (exponent_negative) exponent = -exponent;
    }
  }
  if (exponent != 0) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, exponent);
    scratch.push_back('e');
    scratch.append(digits, written.ptr);
  }

  double value = 0.0;
  const auto result = std::from_chars(scratch.data(), scratch.data() + scratch.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: its decimal magnitude tells which.
    const std::int64_t magnitude =
        (integer_places > 0 ? integer_places : -leading_zeros) + exponent;
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return value;
}

// Lays the number text in buffer over the mask, into buffer. The text moves to the stack
// first, as the formatter clears its output before it reads its input.
std::string_view FormatInPlace(std::string& buffer, const format::NumberMask& mask) {
  std::array<char, 32> text;  // a number text has at most 22 characters
  const std::size_t length = std::min(buffer.size(), text.size());
  std::copy_n(buffer.begin(), length, text.begin());
  format::FormatNumber(std::string_view(text.data(), length), mask, buffer);
  return buffer;
}

// A field that holds a plain decimal: its sign and the digits before and after the point.
struct PlainDecimal {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

std::size_t SignificantDigits(std::string_view whole, std::string_view fraction) {
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  if (whole.empty()) {
    while (!fraction.empty() && fraction.front() == '0') fraction.remove_prefix(1);
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.empty()) {
    while (!whole.empty() && whole.back() == '0') whole.remove_suffix(1);
  }
  return whole.size() + fraction.size();
}

// Reads a field as ReadDecimalNumber does when it holds no exponent and at most 15
// significant digits; false for any other field. For such a decimal the number text of the
// double read from it names the decimal itself: the double lies within 2^-53 of it,
// relatively, which is less than half a unit in its 15th digit, so the 15 digits of the
// double's text are the decimal's own. FormatNumber reads a number text by its value, not its
// spelling, so the decimal's parts as they stand, leading and trailing zeros included, give
// the same result. Only zero differs: its text has no sign, whatever the field had.
bool ReadPlainDecimal(std::string_view field, PlainDecimal& decimal) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n')) ++i;
  decimal.negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-'))
    decimal.negative = field[i++] == '-';
  const auto digits_from = [&field, &i]() {
    const std::size_t first = i;
    while (i < field.size() && IsDigit(field[i])) ++i;
    return field.substr(first, i - first);
  };
  decimal.whole = digits_from();
  decimal.fraction = {};
  if (i < field.size() && field[i] == '.') {
    ++i;
    decimal.fraction = digits_from();
  }
  if (i < field.size() &&
      (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd'))
    return false;
  const std::size_t digits = decimal.whole.size() + decimal.fraction.size();
  if (digits > kExactDigits && SignificantDigits(decimal.whole, decimal.fraction) > kExactDigits)
    return false;
  if (decimal.negative && SignificantDigits(decimal.whole, decimal.fraction) == 0)
    decimal.negative = false;
  return true;
}

std::string_view DecodeNumber(std::string_view field, std::string& buffer) {
  PlainDecimal decimal;
  if (ReadPlainDecimal(field, decimal)) {
    format::FormatDecimal(decimal.negative, decimal.whole, decimal.fraction, kNumericMask, buffer);
    return buffer;
  }
  format::NumberToText(ReadDecimalNumber(field, buffer), buffer);
  return FormatInPlace(buffer, kNumericMask);
}

// True as -1 and false as 0, right-aligned in six places as numbers are shown.
std::string_view DecodeLogical(std::string_view field, std::string& buffer) {
  const bool yes = !field.empty() && (field[0] == 'T' || field[0] == 'Y');
  buffer.assign(yes ? "    -1" : "     0");
  return buffer;
}

}  // namespace

std::string_view DecodeField(std::string_view field, std::uint8_t type, std::string& buffer) {
  switch (type) {
    case 'C':
      return field;
    case 'D':
      return DecodeDate(field, buffer);
    case 'N':
    case 'F':  // a float field holds the same decimal text as a numeric one
      return DecodeNumber(field, buffer);
    case 'L':
      return DecodeLogical(field, buffer);
    case 'M':  // the memo text lives in another file, which is not read
      return {};
    default:
      // No decoding is known: the bytes go on as they are.
      return field;
  }
}

}  // namespace tabvert::dbf
