#include "format/number_mask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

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
    if (*p == '.')
      continue;
    if (count < wanted)
      digits[count] = *p;
    ++count;
  }
  for (int i = count; i < wanted; ++i)
    digits[i] = '0';
  exponent = 0;
  if (p + 1 < end)
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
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
      while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = '1';
        ++exponent;
      }
    }
  }
  int count = kSignificantDigits;
  while (count > 1 && digits[count - 1] == '0')
    --count;
  return count;
}

// ---- FormatNumber ------------------------------------------------------------------------

struct MaskLayout {
  std::size_t width = 0;
  std::size_t decimals = 0;
  bool point = false;
  bool grouping = false;
  bool left_position = false;
  bool plus = false;
  bool dollar = false;
  char fill = ' ';
};

bool ReadMask(std::string_view mask, MaskLayout& layout) {
  layout.width = mask.size();
  std::size_t i = 0;
  if (i < mask.size() && mask[i] == '+') {
    layout.plus = true;
    ++i;
  }
  const std::string_view rest = mask.substr(i);
  if (rest.starts_with("**$")) {
    layout.fill = '*';
    layout.dollar = true;
    i += 3;
  } else if (rest.starts_with("**")) {
    layout.fill = '*';
    i += 2;
  } else if (rest.starts_with("$$")) {
    layout.dollar = true;
    i += 2;
  }
  layout.left_position = i > (layout.plus ? 1u : 0u);
  for (; i < mask.size(); ++i) {
    switch (mask[i]) {
      case '#':
        if (layout.point) {
          ++layout.decimals;
        } else {
          layout.left_position = true;
        }
        break;
      case ',':
        layout.grouping = true;
        if (!layout.point)
          layout.left_position = true;
        break;
      case '.':
        if (layout.point)
          return false;
        layout.point = true;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The significant digits of a number text, read across the point without copying: the value is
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

Magnitude ReadMagnitude(std::string_view text) {
  std::size_t i = 0;
  const auto digits_from = [&text, &i]() {
    const std::size_t first = i;
    while (i < text.size() && IsDigit(text[i]))
      ++i;
    return text.substr(first, i - first);
  };
  Magnitude magnitude;
  magnitude.head = digits_from();
  if (i < text.size() && text[i] == '.') {
    ++i;
    magnitude.tail = digits_from();
  }
  magnitude.point = static_cast<std::int64_t>(magnitude.head.size());
  if (i < text.size() && (text[i] == 'D' || text[i] == 'd' || text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      negative = text[i++] == '-';
    std::int64_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < kExponentLimit)
        exponent = exponent * 10 + (text[i] - '0');
    }
    magnitude.point += negative ? -exponent : exponent;
  }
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
  while (!magnitude.tail.empty() && magnitude.tail.back() == '0')
    magnitude.tail.remove_suffix(1);
  if (magnitude.tail.empty()) {
    while (!magnitude.head.empty() && magnitude.head.back() == '0') {
      magnitude.head.remove_suffix(1);
    }
  }
  return magnitude;
}

// The magnitude rounded half up to `decimals` places, as the whole number N = value × 10^decimals:
// the first `prefix` significant digits, then `bumped` when rounding raised the next one, then
// `zeros` zeros. N may have far more digits than any mask; they are produced only on demand.
struct Rounded {
  Magnitude magnitude;
  std::int64_t prefix = 0;
  char bumped = 0;
  std::int64_t zeros = 0;

  std::int64_t Size() const { return prefix + (bumped != 0 ? 1 : 0) + zeros; }
  // The digit of N at `place` counted from the right, 0 the last.
  char DigitFromRight(std::int64_t place) const {
    if (place < zeros)
      return '0';
    place -= zeros;
    if (bumped != 0) {
      if (place == 0)
        return bumped;
      --place;
    }
    return place < prefix ? magnitude.At(prefix - 1 - place) : '0';
  }
};

Rounded RoundHalfUp(const Magnitude& magnitude, std::size_t decimals) {
  Rounded rounded{magnitude};
  const std::int64_t kept = magnitude.point + static_cast<std::int64_t>(decimals);
  if (kept < 0)
    return rounded;  // below half a unit of the last place: zero
  if (kept >= magnitude.Size()) {
    rounded.prefix = magnitude.Size();
    rounded.zeros = kept - magnitude.Size();
    return rounded;
  }
  if (magnitude.At(kept) < '5') {
    rounded.prefix = kept;
    return rounded;
  }
  std::int64_t last = kept - 1;
  while (last >= 0 && magnitude.At(last) == '9')
    --last;
  if (last >= 0) {
    rounded.prefix = last;
    rounded.bumped = static_cast<char>(magnitude.At(last) + 1);
  } else {
    rounded.bumped = '1';
  }
  rounded.zeros = kept - last - 1;
  return rounded;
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

void LayOver(const Rounded& number, bool negative, const MaskLayout& layout,
             RightToLeftWriter& writer) {
  const auto decimals = static_cast<std::int64_t>(layout.decimals);
  for (std::int64_t place = 0; place < decimals; ++place) {
    if (!writer.Put(number.DigitFromRight(place)))
      return;
  }
  if (layout.point && !writer.Put('.'))
    return;
  const std::int64_t integer_digits = number.Size() > decimals ? number.Size() - decimals : 0;
  for (std::int64_t place = 0; place < integer_digits; ++place) {
    if (layout.grouping && place > 0 && place % 3 == 0 && !writer.Put(','))
      return;
    if (!writer.Put(number.DigitFromRight(decimals + place)))
      return;
  }
  if (integer_digits == 0 && layout.left_position && !writer.Put('0'))
    return;
  if (layout.dollar && !writer.Put('$'))
    return;
  if (negative) {
    writer.Put('-');
  } else if (layout.plus) {
    writer.Put('+');
  }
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
    for (int i = 0; i <= exponent; ++i)
      text[length++] = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
      text[length++] = '.';
      for (int i = exponent + 1; i < count; ++i)
        text[length++] = digits[i];
    }
  } else if (exponent < 0 && -exponent <= 16 - count) {
    text[length++] = '.';
    for (int i = 0; i < -exponent - 1; ++i)
      text[length++] = '0';
    for (int i = 0; i < count; ++i)
      text[length++] = digits[i];
  } else {
    text[length++] = digits[0];
    text[length++] = '.';
    for (int i = 1; i < count; ++i)
      text[length++] = digits[i];
    text[length++] = 'D';
    text[length++] = exponent < 0 ? '-' : '+';
    const int size = exponent < 0 ? -exponent : exponent;
    if (size >= 100)
      text[length++] = static_cast<char>('0' + size / 100);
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

void FormatNumber(std::string_view number_text, std::string_view mask, std::string& out) {
  MaskLayout layout;
  if (!ReadMask(mask, layout)) {
    out.assign(mask.size(), '%');
    return;
  }
  out.assign(layout.width, layout.fill);
  if (layout.width == 0)
    return;
  bool negative = false;
  if (!number_text.empty() &&
      (number_text[0] == ' ' || number_text[0] == '+' || number_text[0] == '-')) {
    negative = number_text[0] == '-';
    number_text.remove_prefix(1);
  }
  const Rounded number = RoundHalfUp(ReadMagnitude(number_text), layout.decimals);
  RightToLeftWriter writer(out);
  LayOver(number, negative, layout, writer);
}

std::string FormatNumber(std::string_view number_text, std::string_view mask) {
  std::string text;
  FormatNumber(number_text, mask, text);
  return text;
}

}  // namespace tabvert::format
