#include "format/text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabvert::format {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

constexpr std::uint64_t kBlanks = 0x2020'2020'2020'2020;

// For each byte of the word, its top bit set when the byte is neither a blank nor a NUL. No
// byte's sum carries into the next, so each byte is judged on its own.
std::uint64_t KeptBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F'7F7F'7F7F'7F7F;
  constexpr std::uint64_t kTop = 0x8080'8080'8080'8080;
  const auto not_zero = [](std::uint64_t bytes) {
    return (((bytes & kLow7) + kLow7) | bytes) & kTop;
  };
  return not_zero(word) & not_zero(word ^ kBlanks);
}

// The length of the text without its trailing blanks and NULs. Fixed-width fields end in long
// runs of blanks, so eight bytes are judged at a time, the first eight again when fewer than
// eight are left, and the last byte kept is found without a loop.
std::size_t LengthWithoutTrailingBlanks(std::string_view text) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::size_t end = text.size();  // the bytes from here on are blanks or NULs
  // A text that ends in a kept byte is left alone before any word is read: a word read at once
  // after its bytes were written one by one would wait for them.
  if (end == 0 || !IsBlank(text[end - 1])) return end;
  if (text.size() < kWord) {
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return end;
  }
  while (end > 0) {
    const std::size_t from = end > kWord ? end - kWord : 0;
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + from, kWord);
    const std::uint64_t kept = word == kBlanks ? 0 : KeptBytes(word);
    if (kept != 0) {
      // Bytes that follow the last kept one in memory.
      const int after = std::endian::native == std::endian::little ? std::countl_zero(kept)
                                                                   : std::countr_zero(kept);
      return from + kWord - static_cast<std::size_t>(after / 8);
    }
    end = from;
  }
  return 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  // The end first, so that a text of blanks alone costs no scan from the start.
  const std::size_t last = LengthWithoutTrailingBlanks(text);
  std::size_t first = 0;
  while (first < last && IsBlank(text[first])) ++first;
  return text.substr(first, last - first);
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
