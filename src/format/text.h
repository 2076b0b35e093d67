// Small text helpers shared by every subsystem.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tabvert::format {

// The case of ASCII letters; every other byte, those above 127 included, stays as it is (what
// a byte above 127 stands for depends on the code page).
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsAsciiDigit(std::uint8_t byte) {
  return byte >= '0' && byte <= '9';
}
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr std::uint8_t AsciiUpper(std::uint8_t byte) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(byte)));
}
constexpr std::uint8_t AsciiLower(std::uint8_t byte) {
  return static_cast<std::uint8_t>(AsciiLower(static_cast<char>(byte)));
}

// The text with its ASCII letters in capitals; whatever the locale, nothing else changes.
std::string AsciiUppercase(std::string_view text);

// Equal when the texts differ at most in the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

namespace trim_detail {

// A byte is a blank or a NUL exactly when it has no bit outside 0x20, so eight bytes are looked
// at a time: a word of them without those bits is all blank, and the bit counts of one with
// them tell how many blank bytes lie at either end.
inline std::uint64_t ContentBits(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word & 0xDFDF'DFDF'DFDF'DFDFULL;
}
inline std::size_t BlanksBefore(std::uint64_t content) {
  return static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countr_zero(content)
                                      : std::countl_zero(content)) /
         8;
}
inline std::size_t BlanksAfter(std::uint64_t content) {
  return static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countl_zero(content)
                                      : std::countr_zero(content)) /
         8;
}

// TrimBlanks of a text shorter than eight bytes, or of one whose first eight are blank.
std::string_view TrimShortOrBlankStart(std::string_view text);

}  // namespace trim_detail

// The text without its leading and trailing blanks (32) and NULs (0); bytes inside stay.
// Every value of every record is trimmed, so the usual one, at least eight bytes that hold
// something in their first eight, is trimmed here in the caller's loop.
[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view text) {
  using namespace trim_detail;
  if (text.size() < 8) return TrimShortOrBlankStart(text);
  const char* const start = text.data();
  const std::uint64_t head = ContentBits(start);
  if (head == 0) return TrimShortOrBlankStart(text);
  const char* const first = start + BlanksBefore(head);
  for (const char* end = start + text.size(); end - start >= 8; end -= 8) {
    if (const std::uint64_t word = ContentBits(end - 8); word != 0) {
      return {first, static_cast<std::size_t>(end - BlanksAfter(word) - first)};
    }
  }
  // Fewer than eight bytes are left, and the words after them are blank: all the text holds
  // lies in the first word.
  return {first, static_cast<std::size_t>(start + 8 - BlanksAfter(head) - first)};
}
// The text without the characters of the set at its ends, or at its end only.
std::string_view Trim(std::string_view text, std::string_view characters);
std::string_view TrimEnd(std::string_view text, std::string_view characters);

// A signed 32-bit whole number: leading blanks skipped; "&" and the next character introduce
// hexadecimal digits; otherwise an optional sign and decimal digits up to the first other
// character. No digits give 0; the arithmetic wraps at 32 bits.
std::int32_t ReadWholeNumber(std::string_view text);
// As above, and whether the number the text states lies outside the 32 bits (beyond the signed
// range for decimal digits, beyond 8 hexadecimal digits), so that the value is not that number.
struct WholeNumber {
  std::int32_t value = 0;
  bool wrapped = false;
};
WholeNumber ReadWholeNumberWithWrap(std::string_view text);

// Outside text (a file's name, a line of a file) made safe to echo on a terminal: control
// characters, which could move the cursor or retitle the window, and a newline, which would
// split a one-line report, become escapes ("\n", "\t", "\r", "\x1b"); so do the C1 controls,
// raw or encoded in UTF-8. Everything else stays as it is, UTF-8 or not.
std::string EscapeControls(std::string_view text);

}  // namespace tabvert::format
