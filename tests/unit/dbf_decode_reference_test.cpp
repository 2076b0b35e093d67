// Decoders against the ones they replaced, which are kept here as they were: the reader of
// plain numeric fields must take the same fields the short way and read each as the same
// number, and the date test must count the same fields as no dates, over fields of every odd
// shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/decode_field.h"
#include "format/date_text.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::dbf {
namespace {

namespace reference {

struct PlainNumber {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

constexpr std::size_t kExactDigits = 15;
constexpr std::size_t kMostWholeDigits = kNumericMask.width - 1 - kNumericMask.decimals;

std::optional<PlainNumber> ReadPlainNumber(std::string_view field) {
  const char* next = field.data();
  const char* const end = next + field.size();
  while (next < end && *next == ' ') ++next;
  if (next < end && (*next == '\t' || *next == '\n')) return std::nullopt;
  PlainNumber number;
  if (next < end && (*next == '+' || *next == '-')) number.negative = *next++ == '-';
  const char* const digits_start = next;
  while (next < end && *next == '0') ++next;
  const char* const whole = next;
  while (next < end && format::IsAsciiDigit(*next)) ++next;
  number.whole = std::string_view(whole, static_cast<std::size_t>(next - whole));
  std::size_t digits = static_cast<std::size_t>(next - digits_start);
  bool significant = !number.whole.empty();
  if (next < end && *next == '.') {
    const char* const fraction = ++next;
    for (; next < end && format::IsAsciiDigit(*next); ++next)
      significant = significant || *next != '0';
    number.fraction = std::string_view(fraction, static_cast<std::size_t>(next - fraction));
    digits += number.fraction.size();
  }
  if (next < end && (*next == 'E' || *next == 'e' || *next == 'D' || *next == 'd')) {
    return std::nullopt;
  }
  if (digits > kExactDigits) return std::nullopt;
  const std::size_t decimals = kNumericMask.decimals;
  if (number.fraction.size() > decimals && number.fraction[decimals] >= '5') return std::nullopt;
  number.negative = number.negative && significant;
  if (number.whole.size() + (number.negative ? 1 : 0) > kMostWholeDigits) return std::nullopt;
  return number;
}

bool HoldsDateOrNothing(std::string_view field) {
  if (std::all_of(field.begin(), field.end(), [](char c) { return c == ' ' || c == '\0'; }))
    return true;
  if (field.size() != 8 ||
      !std::all_of(field.begin(), field.end(), [](char c) { return format::IsAsciiDigit(c); }))
    return false;
  const auto number = [field](std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (field[i] - '0');
    return value;
  };
  const int year = number(0, 4);
  const int month = number(4, 2);
  const int day = number(6, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= format::DaysInMonth(year, month);
}

std::optional<std::int32_t> DecodedWholeNumber(std::string_view field) {
  const std::optional<PlainNumber> plain = ReadPlainNumber(field);
  if (!plain) return std::nullopt;
  std::int32_t number = 0;
  for (const char digit : plain->whole) number = number * 10 + (digit - '0');
  return plain->negative ? -number : number;
}

}  // namespace reference

// Every field of up to five characters over an alphabet of blanks, NULs, signs, digits, points,
// exponent letters and stray bytes, then longer ones put together at random from runs of
// blanks, a sign, runs of digits (zeros and nines often: leading zeros, carries, more digits
// than 15 or than 32 bits hold), a point and whatever may follow.
std::vector<std::string> OddNumericFields() {
  const std::string alphabet("\0 \t0159.-+EdX*", 14);
  std::vector<std::string> fields{""};
  for (std::size_t from = 0; from < fields.size(); ++from) {
    if (fields[from].size() == 5) break;
    for (const char c : alphabet) fields.push_back(fields[from] + c);
  }
  std::mt19937 random(20270104);
  const std::string_view digit_pool = "00099912345678";
  const auto digits = [&random, digit_pool](std::size_t count) {
    std::string text(count, '0');
    for (char& digit : text) digit = digit_pool[random() % digit_pool.size()];
    return text;
  };
  // Numbers right-aligned in fields of every width up to beyond 16, with and without a sign,
  // and with a blank or NUL in place of each of their bytes.
  for (std::size_t width = 0; width <= 18; ++width) {
    for (std::size_t length = 0; length <= width; ++length) {
      for (const std::string_view sign : {"", "-", "+"}) {
        if (sign.size() > length) continue;
        std::string field =
            std::string(width - length, ' ') + std::string(sign) + digits(length - sign.size());
        fields.push_back(field);
        for (std::size_t at = 0; at < width; ++at) {
          for (const char odd : {' ', '\0', '.', '/', ':'}) {
            std::string changed = field;
            changed[at] = odd;
            fields.push_back(changed);
          }
        }
      }
    }
  }
  const std::string after(" \0\t\n.eEdD*X-+,", 14);
  for (int i = 0; i < 300'000; ++i) {
    std::string field(random() % 10, ' ');
    if (random() % 8 == 0) field += after[random() % after.size()];
    const auto sign = random() % 5;
    if (sign == 0) field += '-';
    if (sign == 1) field += '+';
    field += digits(random() % 20);
    if (random() % 3 == 0) field += '.' + digits(random() % 9);
    if (random() % 4 == 0) field += after[random() % after.size()];
    if (random() % 4 == 0) field += digits(random() % 4);
    field += std::string(random() % 4, random() % 2 == 0 ? ' ' : '\0');
    fields.push_back(field);
  }
  return fields;
}

TEST(PlainNumberTest, WholeNumbersAgreeWithTheReaderThatCameBefore) {
  for (const std::string& field : OddNumericFields()) {
    ASSERT_EQ(DecodedWholeNumber(field), reference::DecodedWholeNumber(field))
        << ::testing::PrintToString(field);
  }
}

// A plain field's decoded text is its sign and digits laid over the numeric mask the general
// way, which a power of ten in the number text makes the formatter take.
TEST(PlainNumberTest, PlainFieldsShowTheirOwnDigitsOverTheMask) {
  std::string buffer;
  std::string expected;
  std::size_t plain_fields = 0;
  const std::vector<std::string> fields = OddNumericFields();
  for (const std::string& field : fields) {
    const std::optional<reference::PlainNumber> plain = reference::ReadPlainNumber(field);
    if (!plain) continue;
    ++plain_fields;
    const std::string general = std::string(plain->negative ? "-" : " ") +
                                std::string(plain->whole) + std::string(plain->fraction) + "0D-" +
                                std::to_string(plain->fraction.size() + 1);
    format::FormatNumber(general, kNumericMask, expected);
    ASSERT_EQ(DecodeField(field, 'N', buffer), expected) << ::testing::PrintToString(field);
  }
  // The odd fields must not hide the plain ones, or this would compare next to nothing.
  EXPECT_GT(plain_fields, fields.size() / 4);
}

// Every day of some years (leap and not, by 4, 100 and 400), months and days beside the
// calendar's, blanks and NULs, and bytes beside the digits at each place; the date's text is
// its bytes moved, whatever the test says.
TEST(DateTestTest, CountsTheSameFieldsAsNoDatesAsTheTestThatCameBefore) {
  std::vector<std::string> fields;
  for (const char* year : {"0000", "1900", "1993", "2000", "2023", "2024", "2100", "9999"}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        fields.push_back(std::string(year) + static_cast<char>('0' + month / 10) +
                         static_cast<char>('0' + month % 10) + static_cast<char>('0' + day / 10) +
                         static_cast<char>('0' + day % 10));
      }
    }
  }
  for (const std::string& odd :
       {std::string(8, ' '), std::string(8, '\0'), std::string("  \0 \0   ", 8),
        std::string("1993122"), std::string("199312245"), std::string(""), std::string(" "),
        std::string(9, ' ')}) {
    fields.push_back(odd);
  }
  for (std::size_t at = 0; at < 8; ++at) {
    for (const char stray : {'/', ':', ' ', '\0', '\x80', '\xB0', '\xF9', '\xFF', 'O'}) {
      std::string field = "20240229";
      field[at] = stray;
      fields.push_back(field);
    }
  }
  std::string buffer;
  for (const std::string& field : fields) {
    DecodeLosses losses;
    const std::string_view decoded = DecodeField(field, 'D', Dialect::kDbaseThree, buffer, losses);
    ASSERT_EQ(losses.dates_not_dates, reference::HoldsDateOrNothing(field) ? 0 : 1)
        << ::testing::PrintToString(field);
    if (field.size() >= 8) {
      ASSERT_EQ(decoded, field.substr(4, 2) + "/" + field.substr(6, 2) + "/" + field.substr(2, 2));
    }
  }
}

}  // namespace
}  // namespace tabvert::dbf
