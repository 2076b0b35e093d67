#include "format/number_mask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "format/text.h"

namespace tabvert::format {
namespace {

constexpr int kSignificantDigits = 15;

// The text of infinities and NaN: an exponent no double reaches, so every mask overflows.
constexpr std::string_view kNotFiniteMagnitude = "1.D+999";

// Exponents in a number text are read up to this size; anything larger already moves every
// digit beyond any mask.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

// ---- NumberToText ------------------------------------------------------------------------

// Reads the "d.ddd…e±x" text of std::to_chars: its first `wanted` digits into `digits` ('0'
// where it has fewer) and the decimal exponent; returns how many digits the text has.
int ReadScientific(const char* text, const char* end, char* digits, int wanted, int& exponent) {
  int count = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (count < wanted) digits[count] = *p;
    ++count;
  }
  for (int i = count; i < wanted; ++i) digits[i] = '0';
  exponent = 0;
  if (p + 1 < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  return count;
}

// Writes the 15 significant digits of `magnitude` (positive, finite) rounded half up at the
// 16th digit of its exact binary value, and returns how many remain once trailing zeros are
// dropped; `exponent` receives the decimal exponent of the first digit.
//
// Taking digits by repeated multiplication in floating point drifts (0.1 is not exact), so the
// digits come from std::to_chars, which converts exactly. For a normal double whose shortest
// round-trip text has at most 15 digits, those digits are already the answer: the value lies
// within half a unit in its last binary place of them, which is less than half a unit in the
// 15th decimal digit. Otherwise 17 correctly rounded digits decide the 16th digit, except when
// they end in "50", where the true remainder may lie on either side of one half; only then is
// the exact expansion (at most 767 digits) consulted.
int SignificantDigits(double magnitude, char (&digits)[kSignificantDigits], int& exponent) {
  char found[kSignificantDigits + 2];
  char text[32];
  bool settled = false;
  if (magnitude >= std::numeric_limits<double>::min()) {
    const auto shortest =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    settled = ReadScientific(text, shortest.ptr, found, kSignificantDigits, exponent) <=
              kSignificantDigits;
    std::copy(found, found + kSignificantDigits, digits);
  }
  if (!settled) {
    const auto nearly = std::to_chars(text, text + sizeof text, magnitude,
                                      std::chars_format::scientific, kSignificantDigits + 1);
    ReadScientific(text, nearly.ptr, found, kSignificantDigits + 2, exponent);
    if (found[kSignificantDigits] == '5' && found[kSignificantDigits + 1] == '0') {
      char exact_text[800];
      const auto exact = std::to_chars(exact_text, exact_text + sizeof exact_text, magnitude,
                                       std::chars_format::scientific, 766);
      if (exact.ec == std::errc{}) {
        ReadScientific(exact_text, exact.ptr, found, kSignificantDigits + 1, exponent);
      }
    }
    std::copy(found, found + kSignificantDigits, digits);
    if (found[kSignificantDigits] >= '5') {
      int i = kSignificantDigits - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = '1';
        ++exponent;
      }
    }
  }
  int count = kSignificantDigits;
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

// ---- FormatNumber ------------------------------------------------------------------------

// A number text after its sign position, as written: the digits before and after the point
// and the power of ten of the exponent part.
struct NumberParts {
  std::string_view whole;
  std::string_view fraction;
  std::int64_t exponent = 0;
};

NumberParts ReadParts(std::string_view text) {
  std::size_t i = 0;
  const auto digits_from = [&text, &i]() {
    const std::size_t first = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    return text.substr(first, i - first);
  };
  NumberParts parts;
  parts.whole = digits_from();
  if (i < text.size() && text[i] == '.') {
    ++i;
    parts.fraction = digits_from();
  }
  if (i < text.size() && (text[i] == 'D' || text[i] == 'd' || text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t exponent = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
    }
    parts.exponent = negative ? -exponent : exponent;
  }
  return parts;
}

// The significant digits of a number, read across the point without copying: the value is
// 0.d1d2d3… × 10^point, with d1 not zero (or no digits at all for zero).
struct Magnitude {
  std::string_view head;  // digits before the point in the text
  std::string_view tail;  // digits after it
  std::int64_t point = 0;

  std::int64_t Size() const { return static_cast<std::int64_t>(head.size() + tail.size()); }
  char At(std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    return i < head.size() ? head[i] : tail[i - head.size()];
  }
};

Magnitude MagnitudeOf(const NumberParts& parts) {
  Magnitude magnitude{parts.whole, parts.fraction,
                      static_cast<std::int64_t>(parts.whole.size()) + parts.exponent};
  while (!magnitude.head.empty() && magnitude.head.front() == '0') {
    magnitude.head.remove_prefix(1);
    --magnitude.point;
  }
  if (magnitude.head.empty()) {
    while (!magnitude.tail.empty() && magnitude.tail.front() == '0') {
      magnitude.tail.remove_prefix(1);
      --magnitude.point;
    }
  }
  while (!magnitude.tail.empty() && magnitude.tail.back() == '0') magnitude.tail.remove_suffix(1);
  if (magnitude.tail.empty()) {
    while (!magnitude.head.empty() && magnitude.head.back() == '0') {
      magnitude.head.remove_suffix(1);
    }
  }
  // Zero has no point to move: an exponent must not turn it into a run of zeros.
  if (magnitude.head.empty() && magnitude.tail.empty()) magnitude.point = 0;
  return magnitude;
}

// Fills a text from its right end; a character due left of the first position turns that
// position into "%" and ends the writing.
class RightToLeftWriter {
 public:
  explicit RightToLeftWriter(std::string& out) : out_(out), free_(out.size()) {}

  bool Put(char c) {
    if (free_ == 0) {
      out_[0] = '%';
      return false;
    }
    out_[--free_] = c;
    return true;
  }

 private:
  std::string& out_;
  std::size_t free_;
};

// The digits of the whole number N = value × 10^decimals rounded half up, from the right: the
// significant digits left of the rounding place in reverse, zeros past the last one, and the
// carry of the rounding added on the way, as the first dropped digit decides. N may have far
// more digits than any mask; they are produced only as far as they are written.
class RoundedDigits {
 public:
  RoundedDigits(const Magnitude& magnitude, std::size_t decimals)
      : magnitude_(magnitude),
        next_(magnitude.point + static_cast<std::int64_t>(decimals) - 1),
        carry_(next_ + 1 >= 0 && next_ + 1 < magnitude.Size() && magnitude.At(next_ + 1) >= '5') {}

  // True while N has digits left of the ones taken.
  bool More() const { return next_ >= 0 || carry_; }

  char Next() {
    char digit = next_ >= 0 && next_ < magnitude_.Size() ? magnitude_.At(next_) : '0';
    --next_;
    if (carry_) {
      carry_ = digit == '9';
      digit = carry_ ? '0' : static_cast<char>(digit + 1);
    }
    return digit;
  }

 private:
  const Magnitude& magnitude_;
  std::int64_t next_;  // the significant digit that comes next, below 0 when none is left
  bool carry_;
};

void LayOver(RoundedDigits& digits, bool negative, const NumberMask& mask,
             RightToLeftWriter& writer) {
  for (std::size_t place = 0; place < mask.decimals; ++place) {
    if (!writer.Put(digits.Next())) return;
  }
  if (mask.point && !writer.Put('.')) return;
  bool any_integer_digit = false;
  for (std::int64_t place = 0; digits.More(); ++place) {
    if (mask.grouping && place > 0 && place % 3 == 0 && !writer.Put(',')) return;
    if (!writer.Put(digits.Next())) return;
    any_integer_digit = true;
  }
  if (!any_integer_digit && mask.left_position && !writer.Put('0')) return;
  if (mask.dollar && !writer.Put('$')) return;
  if (negative) {
    writer.Put('-');
  } else if (mask.plus) {
    writer.Put('+');
  }
}

void LayOverParts(bool negative, const NumberParts& parts, const NumberMask& mask,
                  std::string& out) {
  if (!mask.valid) {
    out.assign(mask.width, '%');
    return;
  }
  if (parts.exponent == 0 &&
      mask_detail::LayOverPlainDecimal(negative, parts.whole, parts.fraction, mask, out)) {
    return;
  }
  out.assign(mask.width, mask.fill);
  if (mask.width == 0) return;
  const Magnitude magnitude = MagnitudeOf(parts);
  RoundedDigits digits(magnitude, mask.decimals);
  RightToLeftWriter writer(out);
  LayOver(digits, negative, mask, writer);
}

}  // namespace

void NumberToText(std::int32_t value, std::string& out) {
  char text[16];
  text[0] = value < 0 ? '-' : ' ';
  // Unsigned, so that the magnitude of the smallest value is defined.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const auto result = std::to_chars(text + 1, text + sizeof text, magnitude);
  out.assign(text, result.ptr);
}

void NumberToText(double value, std::string& out) {
  if (value == 0.0) {
    out.assign(" 0");
    return;
  }
  char text[32];
  std::size_t length = 0;
  text[length++] = std::signbit(value) && !std::isnan(value) ? '-' : ' ';
  if (!std::isfinite(value)) {
    out.assign(text, length);
    out.append(kNotFiniteMagnitude);
    return;
  }
  char digits[kSignificantDigits];
  int exponent = 0;
  const int count = SignificantDigits(std::fabs(value), digits, exponent);
  if (exponent >= 0 && exponent <= 14) {
    for (int i = 0; i <= exponent; ++i) text[length++] = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
      text[length++] = '.';
      for (int i = exponent + 1; i < count; ++i) text[length++] = digits[i];
    }
  } else if (exponent < 0 && -exponent <= 16 - count) {
    text[length++] = '.';
    for (int i = 0; i < -exponent - 1; ++i) text[length++] = '0';
    for (int i = 0; i < count; ++i) text[length++] = digits[i];
  } else {
    text[length++] = digits[0];
    text[length++] = '.';
    for (int i = 1; i < count; ++i) text[length++] = digits[i];
    text[length++] = 'D';
    text[length++] = exponent < 0 ? '-' : '+';
    const int size = exponent < 0 ? -exponent : exponent;
    if (size >= 100) text[length++] = static_cast<char>('0' + size / 100);
    text[length++] = static_cast<char>('0' + size / 10 % 10);
    text[length++] = static_cast<char>('0' + size % 10);
  }
  out.assign(text, length);
}

std::string NumberToText(std::int32_t value) {
  std::string text;
  NumberToText(value, text);
  return text;
}

std::string NumberToText(double value) {
  std::string text;
  NumberToText(value, text);
  return text;
}

void FormatNumber(std::string_view number_text, const NumberMask& mask, std::string& out) {
  bool negative = false;
  if (!number_text.empty() &&
      (number_text[0] == ' ' || number_text[0] == '+' || number_text[0] == '-')) {
    negative = number_text[0] == '-';
    number_text.remove_prefix(1);
  }
  LayOverParts(negative, ReadParts(number_text), mask, out);
}

namespace mask_detail {

void FormatDecimalTheGeneralWay(bool negative, std::string_view whole, std::string_view fraction,
                                const NumberMask& mask, std::string& out) {
  LayOverParts(negative, NumberParts{whole, fraction}, mask, out);
}

}  // namespace mask_detail

void FormatNumber(std::string_view number_text, std::string_view mask, std::string& out) {
  FormatNumber(number_text, ReadNumberMask(mask), out);
}

std::string FormatNumber(std::string_view number_text, std::string_view mask) {
  std::string text;
  FormatNumber(number_text, mask, text);
  return text;
}

std::string GroupedCount(std::int64_t value) {
  // Through the unsigned magnitude, so that the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string reversed;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) reversed += ',';
    reversed += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (value < 0) reversed += '-';
  return {reversed.rbegin(), reversed.rend()};
}

}  // namespace tabvert::format
