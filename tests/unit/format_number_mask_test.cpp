#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "format/number_mask.h"

namespace tabvert::format {
namespace {

TEST(NumberToTextTest, WholeNumbers) {
  struct Case {
    std::int32_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, " 0"},
      {5, " 5"},
      {-12, "-12"},
      {std::int16_t{-32768}, "-32768"},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

TEST(NumberToTextTest, Doubles) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {2.0, " 2"},
      {1000.0, " 1000"},
      {123.45, " 123.45"},
      {-7.5, "-7.5"},
      {2.71828, " 2.71828"},
      {0.1, " .1"},
      {0.1 + 0.2, " .3"},
      {0.5, " .5"},
      {0.05, " .05"},
      {0.00005, " .00005"},
      {-0.00004, "-.00004"},
      {99999999.99995, " 99999999.99995"},
      {12345678.9, " 12345678.9"},
      // The point moves at most 14 places right and 16 - n places left.
      {1e14, " 100000000000000"},
      {1e15, " 1.D+15"},
      {1e-15, " .000000000000001"},
      {1.5e-15, " 1.5D-15"},
      {0.123456789012345, " .123456789012345"},
      {0.0123456789012345, " 1.23456789012345D-02"},
      {1e20, " 1.D+20"},
      {1.5e-20, " 1.5D-20"},
      {-1e100, "-1.D+100"},
      {std::numeric_limits<double>::max(), " 1.79769313486232D+308"},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247D-324"},
      // The 16th digit rounds half up and carries into a new first digit.
      {9.999999999999999, " 10"},
      {123456789012345678.0, " 1.23456789012346D+17"},
      {1234567890123445.0, " 1.23456789012345D+15"},  // an exact tie rounds up
      {1234567890123455.0, " 1.23456789012346D+15"},
      // Its 17 rounded digits end in "50", but the true remainder is below one half.
      {1.164798152031175, " 1.16479815203117"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

TEST(NumberToTextTest, NotFiniteValuesOverflowEveryMask) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(NumberToText(infinity), " 1.D+999");
  EXPECT_EQ(NumberToText(-infinity), "-1.D+999");
  EXPECT_EQ(NumberToText(std::numeric_limits<double>::quiet_NaN()), " 1.D+999");
  EXPECT_EQ(FormatNumber(NumberToText(infinity), "########.####"), "%0000000.0000");
  EXPECT_EQ(FormatNumber(NumberToText(-infinity), "###"), "%00");
}

// Reads a number text back as a double ("D" is the exponent letter).
double ReadBack(std::string text) {
  for (char& c : text) {
    if (c == 'D') c = 'e';
  }
  const char* first = text.data() + (text[0] == ' ' ? 1 : 0);
  double value = 0;
  std::from_chars(first, text.data() + text.size(), value);
  return value;
}

// The value of `magnitude` (positive) to 15 significant digits, rounded half up on its exact
// decimal expansion.
double FifteenDigitsOf(double magnitude) {
  char exact[800];
  const auto end =
      std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 766);
  std::string digits = std::string(1, exact[0]) + std::string(exact + 2, 14);
  const bool up = exact[16] >= '5';
  std::string exponent(std::find(exact, end.ptr, 'e'), end.ptr);
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  // Read as a whole number of digits with the exponent moved accordingly.
  const int power = std::stoi(exponent.substr(1)) - static_cast<int>(digits.size()) + 1;
  const std::string text = digits + "e" + std::to_string(power);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(NumberToTextTest, AnyDoubleKeepsItsFifteenSignificantDigits) {
  // Random bit patterns cover every exponent, and many large ones end in an exact tie at the
  // 16th digit; short decimals scaled by powers of ten stand for the values tables hold.
  std::mt19937_64 random(20240917);
  for (int i = 0; i < 20000; ++i) {
    const double any = std::bit_cast<double>(random());
    const double short_decimal = static_cast<double>(random() % 100000000) *
                                 std::pow(10.0, static_cast<double>(random() % 61) - 30.0);
    for (const double value : {any, short_decimal}) {
      if (!std::isfinite(value) || value == 0.0) {
        continue;
      }
      const std::string text = NumberToText(value);
      ASSERT_EQ(ReadBack(text), std::copysign(FifteenDigitsOf(std::fabs(value)), value)) << text;
      ASSERT_LE(text.size(), 22u) << text;
    }
  }
}

struct MaskCase {
  std::string number_text;
  std::string mask;
  int leading_blanks;
  std::string rest;
};

void ExpectLaidOver(const MaskCase& c) {
  const std::string expected =
      std::string(static_cast<std::size_t>(c.leading_blanks), ' ') + c.rest;
  const std::string result = FormatNumber(c.number_text, c.mask);
  EXPECT_EQ(result, expected) << "\"" << c.number_text << "\" over \"" << c.mask << "\"";
  EXPECT_EQ(result.size(), c.mask.size());
}

TEST(FormatNumberTest, ProgramMasks) {
  const auto whole = [](std::int32_t value) { return NumberToText(value); };
  const auto real = [](double value) { return NumberToText(value); };
  const MaskCase cases[] = {
      {whole(0), "#######,", 7, "0"},
      {whole(999), "#######,", 5, "999"},
      {whole(1000), "#######,", 3, "1,000"},
      {whole(1234), "#######,", 3, "1,234"},
      {whole(999999), "#######,", 1, "999,999"},
      {whole(1234567), "#######,", 0, "%234,567"},
      {whole(-1234), "#######,", 2, "-1,234"},
      {whole(12), "#####", 3, "12"},
      {whole(123456), "#####", 0, "%3456"},
      {whole(8), "###", 2, "8"},
      {whole(100), "###", 0, "100"},
      {whole(1000), "###", 0, "%00"},
      {whole(-5), "###", 1, "-5"},
      {whole(-123), "###", 0, "%23"},
      {whole(7), "##", 1, "7"},
      {whole(21), "##", 0, "21"},
      {whole(-12), "##", 0, "%2"},
      {whole(-1), "######", 4, "-1"},
      {whole(0), "######", 5, "0"},
      {whole(1500), "#####,", 1, "1,500"},
      {whole(32767), "#####,", 0, "32,767"},
      {whole(-1234), "#####,", 0, "-1,234"},
      {whole(-32768), "#####,", 0, "%2,768"},
      {real(0.0), "########.####", 7, "0.0000"},
      {real(-0.0), "########.####", 7, "0.0000"},
      {real(123.45), "########.####", 5, "123.4500"},
      {real(-7.5), "########.####", 6, "-7.5000"},
      {real(0.125), "########.####", 7, "0.1250"},
      {real(2.71828), "########.####", 7, "2.7183"},
      {real(0.99999), "########.####", 7, "1.0000"},
      {real(0.00005), "########.####", 7, "0.0001"},
      {real(-0.00004), "########.####", 6, "-0.0000"},
      {real(12345678.9), "########.####", 0, "12345678.9000"},
      {real(-12345678.9), "########.####", 0, "%2345678.9000"},
      {real(99999999.99995), "########.####", 0, "%0000000.0000"},
      {real(1e20), "########.####", 0, "%0000000.0000"},
      {real(1.5e-20), "########.####", 7, "0.0000"},
      {real(-1.5e-20), "########.####", 6, "-0.0000"},
  };
  for (const MaskCase& c : cases) ExpectLaidOver(c);
}

TEST(FormatNumberTest, WholeMaskGrammar) {
  const MaskCase cases[] = {
      // Plus, dollar and asterisk fill, alone and together; the sign goes left of the dollar.
      {" 12", "+####", 2, "+12"},
      {"-12", "+####", 2, "-12"},
      {" 0", "+###", 2, "+0"},
      {" 12", "$$####", 3, "$12"},
      {" 12", "**####", 0, "****12"},
      {" 12.5", "**$####.##", 0, "****$12.50"},
      {"-1.5", "**$###.##", 0, "***-$1.50"},
      {" 1.5", "+$$##.##", 2, "+$1.50"},
      {" 1234.5", "**$#####,.##", 0, "***$1,234.50"},
      {" 100", "+##", 0, "%00"},
      {" 5", "+", 0, "%"},
      {" 0", "$$", 0, "$0"},
      // A comma anywhere groups; a point without places still shows.
      {" 12345", "###,##", 0, "12,345"},
      {" 1234567", "#########.#,#", 1, "1,234,567.00"},
      {" 12.6", "###.", 1, "13."},
      // Without a position left of the point there is no leading 0.
      {" .5", ".##", 0, ".50"},
      {" 0", ".##", 0, ".00"},
      {"-.5", ".##", 0, "%50"},
      {" 1.5", ".##", 0, "%50"},
      // Rounding is decimal, on the digits: the first dropped digit decides alone.
      {" 9.995", "##.##", 0, "10.00"},
      {" 99.995", "##.##", 0, "%0.00"},
      {" 2.4449", "#.##", 0, "2.44"},
      {" 0.5", "##", 1, "1"},
      {" .49999", "##", 1, "0"},
      {" 999.5", "####,", 0, "1,000"},
      // Exponent parts move the point, in either letter.
      {" 1.5D+3", "#####", 1, "1500"},
      {" 1.23E+3", "#####", 1, "1230"},
      {"-4.5d1", "###", 0, "-45"},
      {" 1.5D-3", "#.###", 0, "0.002"},
      {" 12D-1", "#.#", 0, "1.2"},
      {" 1.D+2000000000000", "######", 0, "%00000"},
      {" 1.D-99999999999", "######", 5, "0"},
      // Zero stays zero however far an exponent moves its point.
      {" 0D+5", "###", 2, "0"},
      {"-.0E+20", "########.####", 6, "-0.0000"},
      {" 000.00D+12", "**$#,###.##", 0, "******$0.00"},
      // Leading and trailing zeros of the text do not count.
      {" 000123.4500", "#####.#", 2, "123.5"},
      {" 000.00", "##.#", 1, "0.0"},
      // Number texts outside the usual form.
      {"", "###", 2, "0"},
      {" ", "###", 2, "0"},
      {"-", "###", 1, "-0"},
      {"12", "###", 1, "12"},
      {"+7", "###", 2, "7"},
      {" 12abc", "###", 1, "12"},
      // Masks outside the grammar keep their width.
      {" 5", "", 0, ""},
      {" 5", "##X", 0, "%%%"},
      {" 5", "#.#.#", 0, "%%%%%"},
      {" 5", "$#", 0, "%%"},
      {" 5", "#+", 0, "%%"},
      {" 5", "*$##", 0, "%%%%"},
      {" 5", "$$**#", 0, "%%%%%"},
  };
  for (const MaskCase& c : cases) ExpectLaidOver(c);
}

TEST(FormatNumberTest, PlainDecimalsShowAsTheSameValueWithAnExponent) {
  // A number text without exponent over a mask of "#" and "." is laid out directly; the same
  // value written with an exponent goes the general way, and the digits given apart (as table
  // decoding gives them) the direct way again. All three must agree over every kind of mask.
  const std::string masks[] = {"########.####", "######", "#######,", "###",  "##", "#####,",
                               "##.##",         "#.##",   "###.",     ".##",  "#",  "+###.#",
                               "$$###.##",      "**##.#", "",         "#.#.#"};
  std::mt19937 random(4242);
  const auto digits = [&random](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      const auto pick = random() % 14;  // zeros and nines often, for cuts and carries
      text += pick < 3 ? '0' : pick < 5 ? '9' : static_cast<char>('0' + pick % 10);
    }
    return text;
  };
  std::string direct;
  std::string by_exponent;
  std::string apart;
  for (int i = 0; i < 20'000; ++i) {
    const bool negative = random() % 3 == 0;
    const std::string whole = digits(random() % 10);
    const std::string fraction = digits(random() % 7);
    const std::string text = (negative ? "-" : " ") + whole + "." + fraction;
    // The point moved to the end and back by the exponent.
    const std::string exponent_form =
        (negative ? "-" : " ") + whole + fraction + "0D-" + std::to_string(fraction.size() + 1);
    for (const std::string& mask : masks) {
      FormatNumber(text, mask, direct);
      FormatNumber(exponent_form, mask, by_exponent);
      FormatDecimal(negative, whole, fraction, ReadNumberMask(mask), apart);
      ASSERT_EQ(direct, by_exponent) << "\"" << text << "\" over \"" << mask << "\"";
      ASSERT_EQ(apart, direct) << "\"" << text << "\" over \"" << mask << "\"";
    }
  }
}

TEST(FormatNumberTest, BufferOverloadsReuseTheCallersText) {
  std::string number;
  std::string shown;
  number.reserve(32);
  shown.reserve(32);
  const char* number_data = number.data();
  const char* shown_data = shown.data();
  for (const double value : {123.45, -1e300, 0.0, 7.0, 1.164798152031175}) {
    NumberToText(value, number);
    FormatNumber(number, "########.####", shown);
    EXPECT_EQ(number, NumberToText(value));
    EXPECT_EQ(shown, FormatNumber(NumberToText(value), "########.####"));
  }
  NumberToText(std::int32_t{-42}, number);
  EXPECT_EQ(number, "-42");
  EXPECT_EQ(number.data(), number_data);
  EXPECT_EQ(shown.data(), shown_data);
}

}  // namespace
}  // namespace tabvert::format
