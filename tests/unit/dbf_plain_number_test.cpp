// The reader of plain numeric fields against the one it replaced, which is kept here as it was:
// both must take the same fields the short way and read each of them as the same number, over
// fields of every odd shape.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/decode_field.h"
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

}  // namespace
}  // namespace tabvert::dbf
