// Fuzz target: numbers laid over masks. The input up to its first line feed is the number
// text and the rest the mask (without a line feed all of it is the number text, over an empty
// mask). The first 8 bytes, as a double, and the first 4, as a 32-bit integer, are also turned
// into number texts, read back and laid over the mask.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "format/number_mask.h"
#include "fuzz_check.h"

namespace {

using tabvert::format::FormatNumber;
using tabvert::format::NumberToText;
using tabvert::fuzz::Require;

constexpr std::size_t kLongestNumberText = 22;

// The mask grammar: an optional "+", an optional "**$", "**" or "$$", then "#", "," and at
// most one ".".
bool IsMask(std::string_view mask) {
  if (mask.starts_with("+")) mask.remove_prefix(1);
  for (const std::string_view lead : {"**$", "**", "$$"}) {
    if (mask.starts_with(lead)) {
      mask.remove_prefix(lead.size());
      break;
    }
  }
  if (mask.find_first_not_of("#,.") != std::string_view::npos) return false;
  const std::size_t point = mask.find('.');
  return point == std::string_view::npos || mask.find('.', point + 1) == std::string_view::npos;
}

// Where the "#" , "," and "." part of a valid mask begins.
std::size_t BodyStart(std::string_view mask) {
  std::size_t start = mask.starts_with("+") ? 1 : 0;
  const std::string_view rest = mask.substr(start);
  if (rest.starts_with("**$")) return start + 3;
  if (rest.starts_with("**") || rest.starts_with("$$")) return start + 2;
  return start;
}

// Lays the text over the mask and checks what holds for every number: the width, "%" only for
// masks outside the grammar, and a number too wide shown as "%" with the right end of the text
// that a wider mask of the same kind gives.
void CheckFormat(std::string_view text, std::string_view mask) {
  const std::string shown = FormatNumber(text, mask);
  Require(shown.size() == mask.size(), "the formatted number is as wide as its mask");
  std::string reused = "left over from an earlier number";
  FormatNumber(text, mask, reused);
  Require(reused == shown, "formatting into a used text gives the same result");
  if (!IsMask(mask)) {
    Require(shown.find_first_not_of('%') == std::string::npos,
            "a mask outside the grammar shows only \"%\"");
    return;
  }
  // A mask with no place left of the point shows no leading zero, so widening it would change
  // more than the width.
  const std::size_t body = BodyStart(mask);
  const bool lead = body > (mask.starts_with("+") ? 1u : 0u);
  const std::string_view integer_places = mask.substr(body, mask.find('.', body) - body);
  if (!lead && integer_places.find_first_of("#,") == std::string_view::npos) return;

  std::string wider(mask);
  wider.insert(body, 48, '#');
  const std::string full = FormatNumber(text, wider);
  Require(full.size() == wider.size(), "the formatted number is as wide as its wider mask");
  if (full[0] == '%') return;  // too wide for this one too
  if (shown[0] == '%') {
    Require(full.ends_with(std::string_view(shown).substr(1)),
            "a number too wide shows the right end of its full text");
  } else {
    Require(full.ends_with(shown), "a number that fits shows what a wider mask shows");
  }
}

void CheckDoubleText(double value, std::string_view mask) {
  const std::string text = NumberToText(value);
  Require(!text.empty() && text.size() <= kLongestNumberText,
          "a number text has a sign position and at most 22 characters");
  Require(text[0] == ' ' || text[0] == '-', "a number text begins with its sign position");
  std::string reused = "left over from an earlier number";
  NumberToText(value, reused);
  Require(reused == text, "a number text into a used text is the same");

  if (std::isnan(value)) {
    Require(text == " 1.D+999", "NaN has the text of no double");
  } else if (std::isinf(value)) {
    Require(text == (value < 0 ? "-1.D+999" : " 1.D+999"), "an infinity has the text of no double");
  } else if (value == 0.0) {
    Require(text == " 0", "zero is \" 0\"");
  } else {
    // Fifteen significant digits, rounded: the text reads back within half a unit of the 15th.
    std::string readable = text.substr(1);
    if (const std::size_t d = readable.find('D'); d != std::string::npos) readable[d] = 'e';
    if (readable.starts_with(".")) readable.insert(0, 1, '0');
    // Read back wider than a double: rounded to 15 digits the largest doubles exceed the range.
    long double back = 0.0L;
    const auto result = std::from_chars(readable.data(), readable.data() + readable.size(), back);
    Require(result.ec == std::errc() && result.ptr == readable.data() + readable.size(),
            "a number text reads back as a number");
    if (text[0] == '-') back = -back;
    Require(std::signbit(back) == std::signbit(value), "a number text keeps the sign");
    // Half a unit of the 15th digit is at most 5e-15 of the value; reading back adds little.
    const long double error = std::fabs(back - static_cast<long double>(value));
    Require(error <= std::fabs(static_cast<long double>(value)) * 5.0001e-15L,
            "a number text is the number to 15 significant digits");
  }
  CheckFormat(text, mask);
}

void CheckIntegerText(std::int32_t value, std::string_view mask) {
  const std::string text = NumberToText(value);
  Require(text[0] == (value < 0 ? '-' : ' '), "an integer text begins with its sign position");
  std::int64_t back = 0;
  const auto result = std::from_chars(text.data() + 1, text.data() + text.size(), back);
  Require(result.ec == std::errc() && result.ptr == text.data() + text.size(),
          "an integer text is its digits");
  Require((value < 0 ? -back : back) == value, "an integer text reads back as the integer");
  CheckFormat(text, mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view text = input.substr(0, split);
  const std::string_view mask =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  CheckFormat(text, mask);

  if (size >= sizeof(double)) {
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    CheckDoubleText(value, mask);
  }
  if (size >= sizeof(std::int32_t)) {
    std::int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckIntegerText(value, mask);
  }
  return 0;
}
