#include "format/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabvert::format {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // The end first, so that a text of blanks alone costs no scan from the start. Fixed-width
  // fields end in long runs of blanks: eight of them are passed over at once.
  while (last - first >= 8 && std::memcmp(last - 8, "        ", 8) == 0) last -= 8;
  while (last > first && IsBlank(last[-1])) --last;
  while (first < last && IsBlank(*first)) ++first;
  return {first, static_cast<std::size_t>(last - first)};
}

std::int32_t ReadWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Unsigned arithmetic, so that the wrap at 32 bits is defined.
  std::uint32_t value = 0;
  if (i < text.size() && text[i] == '&') {
    // "&H1F": the marker and the letter after it, then hexadecimal digits. A text that stops
    // there, or has no digits, reads as 0.
    for (i += 2; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) break;
      value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace tabvert::format
