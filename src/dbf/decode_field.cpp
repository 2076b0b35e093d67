#include "dbf/decode_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "format/date_text.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::dbf {
namespace {

// A decimal of at most this many significant digits comes back unchanged from a double and its
// 15-digit number text.
constexpr std::size_t kExactDigits = 15;
// Exponents are held to this size: any number with a larger one is out of range anyway.
constexpr std::int32_t kExponentLimit = 99'999'999;

// Characters 5-6, 7-8 and 3-4 of a YYYYMMDD text as "MM/DD/YY"; a short text gives short
// pieces and the slashes stay.
std::string_view DecodeDate(std::string_view field, std::string& buffer) {
  if (field.size() >= 8) {  // the usual whole date, written in place
    buffer.resize(kDateTextWidth);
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

bool IsBlankField(std::string_view field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// Eight bytes that are all decimal digits: each has 3 as its high half, as it still has with 6
// added (a carry out of a byte only comes from one that fails the first test).
bool AllDigits(std::uint64_t word) {
  constexpr std::uint64_t kHighHalves = 0xF0F0'F0F0'F0F0'F0F0ULL;
  return ((word & kHighHalves) | ((word + 0x0606'0606'0606'0606ULL) & kHighHalves) >> 4) ==
         0x3333'3333'3333'3333ULL;
}

// A date field's YYYYMMDD text names a day of the calendar; a blank field is an empty date,
// not a wrong one.
bool HoldsDateOrNothing(std::string_view field) {
  if (field.size() == 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, field.data(), sizeof word);
    if (AllDigits(word)) {
      const auto number = [field](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (field[i] - '0');
        return value;
      };
      const int month = number(4, 2);
      const int day = number(6, 2);
      if (month < 1 || month > 12 || day < 1) return false;
      // Every month has 28 days; only beyond them does the year matter.
      return day <= 28 || day <= format::DaysInMonth(number(0, 4), month);
    }
  }
  return IsBlankField(field);
}

// A number laid over the mask that did not fit shows its "%" form, which is counted.
std::string_view CountOverflow(std::string_view text, DecodeLosses& losses) {
  if (!text.empty() && text.front() == '%') ++losses.numbers_out_of_range;
  return text;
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
    if (format::IsAsciiDigit(c)) {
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
    if (j < text.size() && format::IsAsciiDigit(text[j])) {
      for (; j < text.size() && format::IsAsciiDigit(text[j]); ++j) {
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
// significant digits; none for any other field. For such a decimal the number text of the
// double read from it names the decimal itself: the double lies within 2^-53 of it,
// relatively, which is less than half a unit in its 15th digit, so the 15 digits of the
// double's text are the decimal's own. FormatNumber reads a number text by its value, not its
// spelling, so the decimal's parts as they stand, leading and trailing zeros included, give
// the same result. Only zero differs: its text has no sign, whatever the field had.
std::optional<PlainDecimal> ReadPlainDecimal(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n')) ++i;
  PlainDecimal decimal;
  if (i < field.size() && (field[i] == '+' || field[i] == '-'))
    decimal.negative = field[i++] == '-';
  const auto digits_from = [&field, &i]() {
    const std::size_t first = i;
    while (i < field.size() && format::IsAsciiDigit(field[i])) ++i;
    return field.substr(first, i - first);
  };
  decimal.whole = digits_from();
  if (i < field.size() && field[i] == '.') {
    ++i;
    decimal.fraction = digits_from();
  }
  if (i < field.size() &&
      (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd'))
    return std::nullopt;
  const std::size_t digits = decimal.whole.size() + decimal.fraction.size();
  if (digits > kExactDigits && SignificantDigits(decimal.whole, decimal.fraction) > kExactDigits)
    return std::nullopt;
  if (decimal.negative && SignificantDigits(decimal.whole, decimal.fraction) == 0)
    decimal.negative = false;
  return decimal;
}

// The usual numeric field, read in one pass: as ReadPlainDecimal reads it, and laid over the
// mask as FormatDecimal lays it, the digits unchanged. Only where nothing takes either off that
// plainest way: no blank but spaces before it, no exponent, at most 15 digits, no rounding up
// at the mask's last decimal place, and room in the mask for the sign, the whole part (a 0
// when it has no digits), the point and the decimals.
struct PlainNumber {
  bool negative = false;   // and not zero
  std::string_view whole;  // leading zeros too
  std::string_view fraction;
  std::uint32_t whole_value = 0;  // the number of the whole digits
};

static_assert(kNumericMask.valid && kNumericMask.point && kNumericMask.left_position &&
              !kNumericMask.grouping && !kNumericMask.plus && !kNumericMask.dollar &&
              kNumericMask.fill == ' ');
// The room the mask has for the whole digits and a minus: a whole part below this number fits
// beside the point and the decimals, or below a tenth of it beside a minus as well.
constexpr std::uint64_t kWholeLimit = [] {
  std::uint64_t limit = 1;
  for (std::size_t place = kNumericMask.decimals + 1; place < kNumericMask.width; ++place)
    limit *= 10;
  return limit;
}();
static_assert(kWholeLimit <= std::uint64_t{1} << 32, "a whole part that fits has 32 bits");

// The digit a byte stands for, or a value above 9 for any other byte.
constexpr unsigned DigitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// Every numeric field of every record comes here first, so it is read in one pass that works
// out the whole digits' number on the way; of at most 15 digits, that number is exact, and it
// tells the whole part's width without its leading zeros.
[[gnu::always_inline]] inline std::optional<PlainNumber> ReadPlainNumber(std::string_view field) {
  const char* next = field.data();
  const char* const end = next + field.size();
  while (next < end && *next == ' ') ++next;
  PlainNumber number;
  if (next == end) return number;  // blank: zero
  if (*next == '+' || *next == '-') {
    number.negative = *next++ == '-';
  } else if (*next == '\t' || *next == '\n') {
    return std::nullopt;
  }
  const char* const whole = next;
  std::uint64_t value = 0;
  for (unsigned digit = 0; next < end && (digit = DigitOf(*next)) <= 9; ++next) {
    value = value * 10 + digit;
  }
  number.whole = std::string_view(whole, static_cast<std::size_t>(next - whole));
  if (next < end) {  // more than a right-aligned whole number
    if (*next == '.') {
      const char* const fraction = ++next;
      while (next < end && DigitOf(*next) <= 9) ++next;
      number.fraction = std::string_view(fraction, static_cast<std::size_t>(next - fraction));
    }
    // An exponent letter, in either case.
    if (next < end && ((*next | 0x20) == 'e' || (*next | 0x20) == 'd')) return std::nullopt;
  }
  if (number.whole.size() + number.fraction.size() > kExactDigits) return std::nullopt;
  constexpr std::size_t kDecimals = kNumericMask.decimals;
  if (number.fraction.size() > kDecimals && number.fraction[kDecimals] >= '5') return std::nullopt;
  // A minus before nothing but zeros is no sign: zero has none.
  if (number.negative && value == 0 &&
      number.fraction.find_first_not_of('0') == std::string_view::npos) {
    number.negative = false;
  }
  if (value >= (number.negative ? kWholeLimit / 10 : kWholeLimit)) return std::nullopt;
  number.whole_value = static_cast<std::uint32_t>(value);
  return number;
}

std::string_view DecodeNumber(std::string_view field, std::string& buffer) {
  // The plainest field first, which needs no more reading.
  if (const std::optional<PlainNumber> plain = ReadPlainNumber(field)) {
    format::FormatDecimal(plain->negative, plain->whole, plain->fraction, kNumericMask, buffer);
    return buffer;
  }
  if (const std::optional<PlainDecimal> decimal = ReadPlainDecimal(field)) {
    format::FormatDecimal(decimal->negative, decimal->whole, decimal->fraction, kNumericMask,
                          buffer);
    return buffer;
  }
  format::NumberToText(ReadDecimalNumber(field, buffer), buffer);
  return FormatInPlace(buffer, kNumericMask);
}

std::string_view DecodeLogical(std::string_view field, std::string& buffer) {
  const bool yes = !field.empty() && (field[0] == 'T' || field[0] == 'Y');
  buffer.assign(yes ? kLogicalTrue : kLogicalFalse);
  return buffer;
}

std::uint64_t UnsignedAt(std::string_view field, std::size_t width, bool big_endian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(field[big_endian ? i : width - 1 - i]);
    value = value << 8 | byte;
  }
  return value;
}

// The sortable layout stores a number big-endian with its sign bit flipped, so that the bytes
// sort as the numbers do; a negative double has all its bits flipped.
std::int32_t IntegerOf(std::string_view field, Dialect dialect) {
  if (dialect == Dialect::kSortableBinary) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(UnsignedAt(field, 4, true)) ^
                                     0x8000'0000U);
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(UnsignedAt(field, 4, false)));
}

double DoubleOf(std::string_view field, bool sortable) {
  std::uint64_t bits = UnsignedAt(field, 8, sortable);
  if (sortable) {
    constexpr std::uint64_t kSign = 0x8000'0000'0000'0000ULL;
    bits = (bits & kSign) != 0 ? bits ^ kSign : ~bits;
  }
  const auto value = std::bit_cast<double>(bits);
  return std::isnan(value) ? 0.0 : value;
}

std::string_view FormatWhole(std::int32_t value, std::string& buffer) {
  format::NumberToText(value, buffer);
  return FormatInPlace(buffer, kNumericMask);
}

std::string_view FormatDouble(double value, std::string& buffer) {
  format::NumberToText(value, buffer);
  return FormatInPlace(buffer, kNumericMask);
}

// Currency: a 64-bit count of ten-thousandths, exact to its four decimals.
std::string_view DecodeCurrency(std::string_view field, std::string& buffer) {
  const auto value = static_cast<std::int64_t>(UnsignedAt(field, 8, false));
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::array<char, 24> whole{};
  const auto whole_end =
      std::to_chars(whole.data(), whole.data() + whole.size(), magnitude / 10000);
  std::array<char, 4> fraction{};
  std::uint64_t rest = magnitude % 10000;
  for (std::size_t i = fraction.size(); i-- > 0; rest /= 10)
    fraction[i] = static_cast<char>('0' + rest % 10);
  format::FormatDecimal(
      negative && magnitude != 0,
      std::string_view(whole.data(), static_cast<std::size_t>(whole_end.ptr - whole.data())),
      std::string_view(fraction.data(), fraction.size()), kNumericMask, buffer);
  return buffer;
}

// A day number counted from 1 January 4713 BC as the YYYYMMDD text of a date field, then shown
// as one; no day (0 or less, or beyond any year of four digits) is a blank date, counted
// unless it is 0, the empty date.
std::string_view DecodeDayNumber(std::int64_t day, std::string& buffer, DecodeLosses& losses) {
  std::array<char, 8> text{};
  text.fill(' ');
  constexpr std::int64_t kFirstDay = 1'721'426;  // 1 January of year 1
  constexpr std::int64_t kLastDay = 5'373'484;   // 31 December 9999
  if (day >= kFirstDay && day <= kLastDay) {
    // Gregorian date of a day number (Fliegel and Van Flandern).
    std::int64_t l = day + 68569;
    const std::int64_t n = 4 * l / 146097;
    l -= (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    const std::int64_t d = l - 2447 * j / 80;
    l = j / 11;
    const std::int64_t m = j + 2 - 12 * l;
    const std::int64_t y = 100 * (n - 49) + i + l;
    const auto put = [&text](std::size_t at, std::int64_t value, std::size_t width) {
      for (std::size_t k = width; k-- > 0; value /= 10)
        text[at + k] = static_cast<char>('0' + value % 10);
    };
    put(0, y, 4);
    put(4, m, 2);
    put(6, d, 2);
  } else if (day != 0) {
    ++losses.dates_not_dates;
  }
  return DecodeDate(std::string_view(text.data(), text.size()), buffer);
}

}  // namespace

std::optional<std::int32_t> DecodedWholeNumber(std::string_view field) {
  const std::optional<PlainNumber> plain = ReadPlainNumber(field);
  if (!plain) return std::nullopt;
  const auto number = static_cast<std::int32_t>(plain->whole_value);
  return plain->negative ? -number : number;
}

std::string_view DecodeValue(std::string_view field, Decoder decoder, Dialect dialect,
                             std::string& buffer, DecodeLosses& losses) {
  const bool sortable = dialect == Dialect::kSortableBinary;
  switch (decoder) {
    case Decoder::kBytes:
      return field;
    case Decoder::kDate:
      if (!HoldsDateOrNothing(field)) ++losses.dates_not_dates;
      return DecodeDate(field, buffer);
    case Decoder::kDecimal:
      return CountOverflow(DecodeNumber(field, buffer), losses);
    case Decoder::kLogical:
      return DecodeLogical(field, buffer);
    case Decoder::kInteger:
      if (field.size() != 4) return {};
      return CountOverflow(FormatWhole(IntegerOf(field, dialect), buffer), losses);
    case Decoder::kCurrency:
      if (field.size() != 8) return {};
      return CountOverflow(DecodeCurrency(field, buffer), losses);
    case Decoder::kDouble:
      if (field.size() != 8) return {};
      return CountOverflow(FormatDouble(DoubleOf(field, sortable), buffer), losses);
    case Decoder::kDateTime:  // day number and milliseconds, little-endian; blanks or zeros when
                              // empty
      if (field.size() != 8) return {};
      if (IsBlankField(field)) return DecodeDayNumber(0, buffer, losses);
      return DecodeDayNumber(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(UnsignedAt(field, 4, false))),
          buffer, losses);
    case Decoder::kTimestamp: {
      // A big-endian double of milliseconds, whose whole days count 1 January of year 1 as
      // day 1. Unlike the sortable numbers, its sign bit is not flipped.
      if (field.size() != 8) return {};
      if (IsBlankField(field)) return DecodeDayNumber(0, buffer, losses);
      constexpr std::int64_t kDayZero = 1'721'425;  // 31 December of 1 BC, as a day number
      const double milliseconds = std::bit_cast<double>(UnsignedAt(field, 8, true));
      const double days = std::floor(milliseconds / 86'400'000.0);
      const bool representable = days > 0 && days < 1e7;  // false for a NaN too
      // Any day outside the calendar, not the empty one, is told as such.
      return DecodeDayNumber(representable ? static_cast<std::int64_t>(days) + kDayZero : -1,
                             buffer, losses);
    }
    case Decoder::kNothing:
      break;
  }
  return {};
}

std::string_view DecodeField(std::string_view field, std::uint8_t type, Dialect dialect,
                             std::string& buffer, DecodeLosses& losses) {
  return DecodeValue(field, TypeOf(type, dialect).decoder, dialect, buffer, losses);
}

std::string_view DecodeField(std::string_view field, std::uint8_t type, Dialect dialect,
                             std::string& buffer) {
  DecodeLosses losses;
  return DecodeField(field, type, dialect, buffer, losses);
}

std::string_view DecodeField(std::string_view field, std::uint8_t type, std::string& buffer) {
  return DecodeField(field, type, Dialect::kDbaseThree, buffer);
}

}  // namespace tabvert::dbf
