// Numbers as the program shows them: a signed decimal text laid over a fixed-width mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tabvert::format {

// The sign position (a blank, or "-") followed by the digits of the magnitude; zero is " 0".
// 16-bit values widen to this overload.
std::string NumberToText(std::int32_t value);
// Up to 15 significant digits, the 16th rounded half up; very large or small magnitudes as
// "1.5D-20". Zero, negative zero included, is " 0". Infinities and NaN give " 1.D+999" (or
// "-1.D+999" for minus infinity): no double comes near that exponent, so FormatNumber shows it
// in its overflow form for every mask shorter than 1,002 characters.
std::string NumberToText(double value);

// As above, into `out` (cleared first): no allocation once its capacity suffices, for callers
// that format one field of every record.
void NumberToText(std::int32_t value, std::string& out);
void NumberToText(double value, std::string& out);

// A mask read once: an optional "+", then an optional "$$", "**" or "**$", then "#", "," and
// at most one ".". Every character counts towards the width.
struct NumberMask {
  bool valid = true;  // false for a text outside that grammar
  std::size_t width = 0;
  std::size_t decimals = 0;    // the "#" after the point
  bool point = false;          // the mask has a "."
  bool grouping = false;       // a "," anywhere groups the whole digits by thousands
  bool left_position = false;  // "#", "," or a prefix before the point: a 0 when nothing else
  bool plus = false;           // "+": the sign is always shown
  bool dollar = false;         // "$$" or "**$"
  char fill = ' ';             // "*" after "**"
};

// Constant-evaluable, so that a mask a caller uses for every record is read at compile time.
constexpr NumberMask ReadNumberMask(std::string_view text) {
  NumberMask mask;
  mask.width = text.size();
  std::size_t i = 0;
  if (i < text.size() && text[i] == '+') {
    mask.plus = true;
    ++i;
  }
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("**$")) {
    mask.fill = '*';
    mask.dollar = true;
    i += 3;
  } else if (rest.starts_with("**")) {
    mask.fill = '*';
    i += 2;
  } else if (rest.starts_with("$$")) {
    mask.dollar = true;
    i += 2;
  }
  mask.left_position = i > (mask.plus ? 1u : 0u);
  for (; i < text.size(); ++i) {
    switch (text[i]) {
      case '#':
        if (mask.point) {
          ++mask.decimals;
        } else {
          mask.left_position = true;
        }
        break;
      case ',':
        mask.grouping = true;
        if (!mask.point) mask.left_position = true;
        break;
      case '.':
        if (mask.point) mask.valid = false;
        mask.point = true;
        break;
      default:
        mask.valid = false;
        break;
    }
  }
  return mask;
}

// Lays a number text over a mask and returns exactly as many characters as the mask has; a
// number that does not fit is "%" followed by the rightmost characters of its full text.
// A mask outside the grammar gives as many "%" as it has characters (an empty mask gives an
// empty text). The number text's first character is its sign position when it is a blank, "+"
// or "-"; the digits that follow end at the first character that cannot continue them, and a
// text without digits (an empty one included) reads as zero.
std::string FormatNumber(std::string_view number_text, std::string_view mask);

// As above, into `out` (cleared first): no allocation once its capacity suffices.
void FormatNumber(std::string_view number_text, std::string_view mask, std::string& out);
void FormatNumber(std::string_view number_text, const NumberMask& mask, std::string& out);

namespace mask_detail {

// The usual case, written in one pass: a mask of "#" with at most one "." (no grouping, no
// sign, dollar or fill option) and a number without exponent that fits the mask and is not
// rounded up. Rounding down only drops the digits past the decimal places, so the number's
// own digits are the result, its fraction cut or padded with zeros to the mask's decimals.
// False when the general way must decide, and out is then unchanged. Here, so that a mask
// known when compiling leaves only the moves of the digits.
[[gnu::always_inline]] inline bool LayOverPlainDecimal(bool negative, std::string_view whole,
                                                       std::string_view fraction,
                                                       const NumberMask& mask, std::string& out) {
  if (!mask.valid || mask.grouping || mask.plus || mask.dollar || mask.fill != ' ') return false;
  const std::size_t decimals = mask.decimals;
  if (fraction.size() > decimals && fraction[decimals] >= '5') return false;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  const bool zero_before_point = whole.empty() && mask.left_position;
  const std::size_t length = (negative ? 1 : 0) + whole.size() + (zero_before_point ? 1 : 0) +
                             (mask.point ? 1 : 0) + decimals;
  if (length > mask.width) return false;

  out.resize(mask.width);
  std::memset(out.data(), ' ', mask.width);
  char* next = out.data() + mask.width - decimals;
  if (fraction.size() >= decimals) {
    if (decimals != 0) std::memcpy(next, fraction.data(), decimals);
  } else {
    std::memset(next, '0', decimals);
    if (!fraction.empty()) std::memcpy(next, fraction.data(), fraction.size());
  }
  if (mask.point) *--next = '.';
  next -= whole.size();
  if (!whole.empty()) std::memcpy(next, whole.data(), whole.size());
  if (zero_before_point) *--next = '0';
  if (negative) *--next = '-';
  return true;
}

void FormatDecimalTheGeneralWay(bool negative, std::string_view whole, std::string_view fraction,
                                const NumberMask& mask, std::string& out);

}  // namespace mask_detail

// As FormatNumber of the number text that has "-" or a blank in its sign position, the digits
// `whole`, and "." and the digits `fraction` (digits only, either may be empty): for a caller
// that holds the digits already and need not write them out as a text first.
[[gnu::always_inline]] inline void FormatDecimal(bool negative, std::string_view whole,
                                                 std::string_view fraction, const NumberMask& mask,
                                                 std::string& out) {
  if (!mask_detail::LayOverPlainDecimal(negative, whole, fraction, mask, out)) {
    mask_detail::FormatDecimalTheGeneralWay(negative, whole, fraction, mask, out);
  }
}

// A count for a sentence: every digit, grouped by thousands ("2,147,483,647", "-1,234"); a
// mask would show a count wider than itself in its overflow form.
std::string GroupedCount(std::int64_t value);

}  // namespace tabvert::format
