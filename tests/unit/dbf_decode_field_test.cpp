#include <gtest/gtest.h>

#include <bit>
#include <charconv>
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

struct Case {
  std::string field;
  char type;
  std::string decoded;
};

void ExpectDecoded(const std::vector<Case>& cases) {
  std::string buffer;  // reused from case to case, as the conversion run does
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + " field \"" + c.field + "\"");
    EXPECT_EQ(DecodeField(c.field, static_cast<std::uint8_t>(c.type), buffer), c.decoded);
  }
}

// The numeric mask is 13 wide with four decimals.
std::string Number(const std::string& shown) {
  return std::string(13 - shown.size(), ' ') + shown;
}

TEST(DecodeFieldTest, PassesCharacterFieldsAndUnknownTypesThroughUnchanged) {
  ExpectDecoded({
      {"  Smith  & Sons ", 'C', "  Smith  & Sons "},
      {std::string("A\0B\xE9", 4), 'C', std::string("A\0B\xE9", 4)},
      {"", 'C', ""},
      {"20240101123000", 'T', "20240101123000"},
      {"12.5", 'n', "12.5"},    // the type letter is compared exactly
      {"0000000012", 'M', ""},  // the memo text is elsewhere
  });
}

TEST(DecodeFieldTest, RewritesDatesByPositionWhateverTheyHold) {
  ExpectDecoded({
      {"19931224", 'D', "12/24/93"},
      {"        ", 'D', "  /  /  "},
      {"00000000", 'D', "00/00/00"},
      {"NotAYear", 'D', "Ye/ar/tA"},
      {"2018-12-03", 'D', "-1/2-/18"},
      {"1993122", 'D', "12/2/93"},
      {"199312", 'D', "12//93"},
      {"1993", 'D', "//93"},
      {"19", 'D', "//"},
      {"", 'D', "//"},
  });
}

TEST(DecodeFieldTest, ReadsNumbersLikeTheDecimalNotationAndShowsThemWithFourDecimals) {
  ExpectDecoded({
      {"     12.50", 'N', Number("12.5000")},  // the decimal count plays no part
      {"          ", 'N', Number("0.0000")},
      {"", 'N', Number("0.0000")},
      {"**********", 'N', Number("0.0000")},
      {"-7.5", 'N', Number("-7.5000")},
      {"+4", 'N', Number("4.0000")},
      {"-99.00", 'N', Number("-99.0000")},
      {".5", 'N', Number("0.5000")},
      {"5.", 'N', Number("5.0000")},
      {"-", 'N', Number("0.0000")},
      {".", 'N', Number("0.0000")},
      {"-.", 'N', Number("0.0000")},
      {" \t\n 3", 'N', Number("3.0000")},
      {"\r3", 'N', Number("0.0000")},
      {std::string("\0\0 12", 5), 'N', Number("0.0000")},
      {std::string("1234.\0\0\0", 8), 'N', Number("1234.0000")},
      {"1,234.5", 'N', Number("1.0000")},
      {"1.2.3", 'N', Number("1.2000")},
      {"12 34", 'N', Number("12.0000")},
      {"2.71828", 'N', Number("2.7183")},
      {"0.99999", 'N', Number("1.0000")},
      {"0.00005", 'N', Number("0.0001")},
      {"-0.00004", 'N', Number("-0.0000")},
      {"-0", 'N', Number("0.0000")},
      {"12345678.9", 'N', "12345678.9000"},
      {"-12345678.9", 'N', "%2345678.9000"},
      {"000000000000000000000000000000000000000000000000000000000007", 'N', Number("7.0000")},
      {"  3.25", 'F', Number("3.2500")},
  });
}

// A numeric field decoded the long way, for a field of blanks, a sign, digits and at most one
// point: the decimal read as a double, its number text, laid over the mask.
std::string ThroughADouble(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  const bool negative = !field.empty() && field.front() == '-';
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
  std::string text = negative ? "-" : "";
  text += field.substr(0, field.find(' '));
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);  // no digits leave 0
  return format::FormatNumber(format::NumberToText(value), "########.####");
}

TEST(DecodeFieldTest, PlainDecimalsDecodeAsThroughADouble) {
  std::string buffer;
  // Zeros and signs of zero, the 15th and 16th significant digit, rounding at the fourth
  // decimal, and numbers too wide for the mask.
  for (const std::string field : {"-0.00",
                                  "-0",
                                  "-.0",
                                  "-.",
                                  "+0",
                                  "0000",
                                  ".5",
                                  "5.",
                                  "-5.",
                                  "   ",
                                  "",
                                  "-",
                                  "+",
                                  "00012.50",
                                  "123456789012345",
                                  "1234567890123456",
                                  "12345678901234567",
                                  "0.123456789012345",
                                  "0.1234567890123456",
                                  "999999999999999",
                                  "9999999999999995",
                                  "0.000000000000001",
                                  "0.0000000000000015",
                                  "100000000000000000000",
                                  "-99.00",
                                  "1.00005",
                                  "1.00004999",
                                  "12345678.99995",
                                  "99999999.99995",
                                  "-9999999.99995",
                                  "   -12.50",
                                  "+7.25"}) {
    EXPECT_EQ(DecodeField(field, 'N', buffer), ThroughADouble(field)) << "\"" << field << "\"";
  }
  std::mt19937 random(20261222);
  const auto digits = [&random](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      // Zeros and nines often, for leading and trailing zeros and carries.
      const auto pick = random() % 14;
      text += pick < 3 ? '0' : pick < 5 ? '9' : static_cast<char>('0' + pick % 10);
    }
    return text;
  };
  for (int i = 0; i < 100'000; ++i) {
    std::string field(random() % 4, ' ');
    const auto sign = random() % 4;
    if (sign == 0) field += '-';
    if (sign == 1) field += '+';
    field += digits(random() % 12);
    if (random() % 3 != 0) field += '.' + digits(random() % 8);
    field += std::string(random() % 3, ' ');
    ASSERT_EQ(DecodeField(field, 'N', buffer), ThroughADouble(field)) << "\"" << field << "\"";
  }
}

// The number read straight from a numeric field is the one its decoded text, trimmed, reads
// as; where it cannot be told that way (rounding up, too wide, an exponent, more than 15 digits,
// a tab) there is none, and the text decides.
TEST(DecodedWholeNumberTest, IsTheNumberOfTheDecodedTextWhereItCanBeToldWithoutIt) {
  struct Straight {
    std::string field;
    std::optional<std::int32_t> number;
  };
  const Straight cases[] = {
      {"   42", 42},
      {"-12.50", -12},
      {"+7.25", 7},
      {"00012.9999", 12},
      {"-0.5", 0},
      {"", 0},
      {".", 0},
      {"12345678", 12345678},
      {"-1234567.1", -1234567},
      {"9.99995", {}},
      {"99999999.99995", {}},
      {"123456789", {}},
      {"-12345678", {}},
      {"1E3", {}},
      {"1234567890123456", {}},
      {"\t5", {}},
  };
  std::string buffer;
  for (const Straight& c : cases) {
    EXPECT_EQ(DecodedWholeNumber(c.field), c.number) << "\"" << c.field << "\"";
  }
  std::mt19937 random(20261226);
  const std::string characters = "0123456789999000.. -+E";
  for (int i = 0; i < 100'000; ++i) {
    std::string field;
    for (std::size_t n = random() % 16; n > 0; --n)
      field += characters[random() % characters.size()];
    const std::optional<std::int32_t> number = DecodedWholeNumber(field);
    if (!number) continue;
    const std::string_view decoded = DecodeField(field, 'N', buffer);
    ASSERT_NE(decoded.front(), '%') << "\"" << field << "\"";
    ASSERT_EQ(*number, format::ReadWholeNumber(format::TrimBlanks(decoded)))
        << "\"" << field << "\"";
  }
}

TEST(DecodeFieldTest, TakesAnExponentAfterEOrD) {
  ExpectDecoded({
      {"1.5E2", 'N', Number("150.0000")},
      {"1.5e2", 'N', Number("150.0000")},
      {"1.5D2", 'N', Number("150.0000")},
      {"1.5d+2", 'N', Number("150.0000")},
      {"25E-1", 'N', Number("2.5000")},
      {"-.5D1", 'N', Number("-5.0000")},
      {"1E", 'N', Number("1.0000")},  // an exponent letter without digits is not read
      {"1E+", 'N', Number("1.0000")},
      {"1E 2", 'N', Number("1.0000")},
      {"1X2", 'N', Number("1.0000")},
      {"1E20", 'N', "%0000000.0000"},
      {"1E-999", 'N', Number("0.0000")},
      {"0E999999999999", 'N', Number("0.0000")},
      {"0.000000000000000000000000000000000000000000000001E52", 'N', Number("10000.0000")},
  });
}

TEST(DecodeFieldTest, NumbersBeyondADoubleShowTheOverflowForm) {
  std::string buffer;
  for (const std::string field : {"1E999", "-1E999", "9D99999999999999", "1E308000"}) {
    SCOPED_TRACE(field);
    const std::string decoded(DecodeField(field, 'N', buffer));
    ASSERT_EQ(decoded.size(), 13u);
    EXPECT_EQ(decoded[0], '%');
  }
}

TEST(DecodeFieldTest, TakesOnlyUpperCaseTAndYAsTrue) {
  ExpectDecoded({
      {"T", 'L', "    -1"},
      {"Y", 'L', "    -1"},
      {"True", 'L', "    -1"},
      {"t", 'L', "     0"},
      {"y", 'L', "     0"},
      {"F", 'L', "     0"},
      {"N", 'L', "     0"},
      {"?", 'L', "     0"},
      {" T", 'L', "     0"},
      {"", 'L', "     0"},
  });
}

// Little-endian bytes of a value, as the binary types store them.
std::string LittleEndian(std::uint64_t value, std::size_t width) {
  std::string bytes;
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

std::string Reversed(std::string bytes) {
  return {bytes.rbegin(), bytes.rend()};
}

std::string DoubleBytes(double value) {
  return LittleEndian(std::bit_cast<std::uint64_t>(value), 8);
}

TEST(DecodeFieldTest, ReadsTheBinaryTypesOfTheOtherVersions) {
  struct BinaryCase {
    std::string field;
    char type;
    Dialect dialect;
    std::string decoded;
  };
  // Day number 2451545 is 1 January 2000.
  const std::string new_year = LittleEndian(2'451'545, 4) + LittleEndian(43'200'000, 4);
  // The sortable layout: big-endian with the sign bit flipped (all bits for a negative double).
  const std::string sortable_one = Reversed(LittleEndian(0x8000'0001U, 4));
  const std::string sortable_minus_one = Reversed(LittleEndian(0x7FFF'FFFFU, 4));
  const std::string sortable_double =
      Reversed(LittleEndian(std::bit_cast<std::uint64_t>(2.5) ^ 0x8000'0000'0000'0000ULL, 8));
  const std::string sortable_negative =
      Reversed(LittleEndian(~std::bit_cast<std::uint64_t>(-2.5), 8));
  const BinaryCase cases[] = {
      {LittleEndian(1234, 4), 'I', Dialect::kVisualFoxPro, Number("1234.0000")},
      {LittleEndian(static_cast<std::uint32_t>(-56), 4), 'I', Dialect::kVisualFoxPro,
       Number("-56.0000")},
      {sortable_one, 'I', Dialect::kSortableBinary, Number("1.0000")},
      {sortable_minus_one, '+', Dialect::kSortableBinary, Number("-1.0000")},
      {LittleEndian(123'456'789, 8), 'Y', Dialect::kVisualFoxPro, Number("12345.6789")},
      {LittleEndian(static_cast<std::uint64_t>(-5), 8), 'Y', Dialect::kFoxPro, Number("-0.0005")},
      {DoubleBytes(-12.25), 'B', Dialect::kVisualFoxPro, Number("-12.2500")},
      {DoubleBytes(3.5), 'O', Dialect::kDbase, Number("3.5000")},
      {sortable_double, 'O', Dialect::kSortableBinary, Number("2.5000")},
      {sortable_negative, 'O', Dialect::kSortableBinary, Number("-2.5000")},
      {new_year, 'T', Dialect::kVisualFoxPro, "01/01/00"},
      {std::string(8, '\0'), 'T', Dialect::kVisualFoxPro, "  /  /  "},  // no date: blank
      // Binary memos and pictures hold nothing a contact can show.
      {"0000000012", 'B', Dialect::kDbase, ""},
      {"0000000012", 'G', Dialect::kFoxPro, ""},
      {"0000000012", 'P', Dialect::kFoxPro, ""},
      // A binary field of a width its type does not have is not read.
      {"123", 'I', Dialect::kVisualFoxPro, ""},
      // A version-3 table keeps them as their bytes, as it always did.
      {new_year, 'T', Dialect::kDbaseThree, new_year},
      {"0000000012", 'G', Dialect::kDbaseThree, "0000000012"},
      // The types every version shares read the same in all.
      {"  12.5", 'F', Dialect::kVisualFoxPro, Number("12.5000")},
      {"19931224", 'D', Dialect::kSortableBinary, "12/24/93"},
  };
  std::string buffer;
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + " dialect " +
                 std::to_string(static_cast<int>(c.dialect)));
    EXPECT_EQ(DecodeField(c.field, static_cast<std::uint8_t>(c.type), c.dialect, buffer),
              c.decoded);
  }
}

// A time stamp is a big-endian double of milliseconds whose whole days count 1 January of year
// 1 as day 1, in the Gregorian calendar carried back; zero is no date, and one before year 1 or
// beyond 9999 is a date that is not one.
TEST(DecodeFieldTest, ReadsTimeStampsAsMillisecondsFromYearOne) {
  const auto stamp = [](double days) {
    return Reversed(LittleEndian(std::bit_cast<std::uint64_t>(days * 86'400'000.0), 8));
  };
  // The bytes as a table holds 1 January 1900.
  const std::string new_year_1900("\x42\xCB\x40\x62\xAA\x88\x00\x00", 8);
  ASSERT_EQ(new_year_1900, stamp(693'596));
  struct StampCase {
    std::string field;
    std::string decoded;
    std::int64_t not_dates;
  };
  const StampCase cases[] = {
      {new_year_1900, "01/01/00", 0},
      {stamp(657'072), "01/01/00", 0},        // 1 January 1800
      {stamp(719'163.75), "01/01/70", 0},     // 1 January 1970, at six in the evening
      {stamp(737'475), "02/20/20", 0},        // 20 February 2020
      {stamp(1), "01/01/01", 0},              // 1 January of year 1
      {stamp(3'652'059), "12/31/99", 0},      // 31 December 9999
      {std::string(8, '\0'), "  /  /  ", 0},  // zero: no date
      {std::string(8, ' '), "  /  /  ", 0},
      {stamp(0.5), "  /  /  ", 1},        // before year 1
      {stamp(3'652'060), "  /  /  ", 1},  // beyond 9999
      {stamp(-693'596), "  /  /  ", 1},
      {std::string("\x7F\xF8\0\0\0\0\0\0", 8), "  /  /  ", 1},  // not a number
      {"1234567", "", 0},                                       // not the width of a time stamp
  };
  std::string buffer;
  for (const StampCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.field));
    DecodeLosses losses;
    EXPECT_EQ(DecodeField(c.field, '@', Dialect::kSortableBinary, buffer, losses), c.decoded);
    EXPECT_EQ(losses.dates_not_dates, c.not_dates);
  }
}

}  // namespace
}  // namespace tabvert::dbf
