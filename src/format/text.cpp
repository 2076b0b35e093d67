#include "format/text.h"

#include <cstddef>
#include <cstdint>

#include "format/utf8.h"

namespace tabvert::format {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

int HexDigit(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string AsciiUppercase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  const std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return text.substr(0, 0);
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view TrimEnd(std::string_view text, std::string_view characters) {
  // npos + 1 is 0: a text of those characters alone ends at its start.
  return text.substr(0, text.find_last_not_of(characters) + 1);
}

namespace trim_detail {

std::string_view TrimShortOrBlankStart(std::string_view text) {
  const char* const start = text.data();
  const char* const stop = start + text.size();
  if (text.size() < 8) {
    const char* first = start;
    const char* last = stop;
    while (last > first && IsBlank(last[-1])) --last;
    while (first < last && IsBlank(*first)) ++first;
    return {first, static_cast<std::size_t>(last - first)};
  }
  // The first eight bytes are blank. Words from the end find the last byte that is not, if
  // any; the last of them may reach back into the first eight, which changes nothing.
  const char* last = start;
  for (const char* end = stop; end - start > 8; end -= 8) {
    if (const std::uint64_t word = ContentBits(end - 8); word != 0) {
      last = end - BlanksAfter(word);
      break;
    }
  }
  if (last == start) return text.substr(0, 0);
  // Then words from the ninth byte find the first, the last word moved back to end the text.
  for (const char* at = start + 8;; at += 8) {
    if (stop - at < 8) at = stop - 8;
    if (const std::uint64_t word = ContentBits(at); word != 0) {
      const char* const first = at + BlanksBefore(word);
      return {first, static_cast<std::size_t>(last - first)};
    }
  }
}

}  // namespace trim_detail

std::int32_t ReadWholeNumber(std::string_view text) {
  return ReadWholeNumberWithWrap(text).value;
}

WholeNumber ReadWholeNumberWithWrap(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Unsigned 64-bit arithmetic: its wrap is defined, its low 32 bits are the number wrapped at
  // 32 bits, and it holds every number of up to 16 hexadecimal or 19 decimal digits exactly.
  std::uint64_t value = 0;
  bool hexadecimal = false;
  bool negative = false;
  std::size_t first = 0;  // where the digits start
  if (i < text.size() && text[i] == '&') {
    // "&H1F": the marker and the letter after it, then hexadecimal digits. A text that stops
    // there, or has no digits, reads as 0.
    hexadecimal = true;
    i += 2;
    for (first = i; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) break;
      value = value * 16u + static_cast<std::uint64_t>(digit);
    }
  } else {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    for (first = i; i < text.size() && IsAsciiDigit(text[i]); ++i) {
      value = value * 10u + static_cast<std::uint64_t>(text[i] - '0');
    }
  }
  // More digits than 64 bits hold exactly, leading zeros aside, are beyond 32 bits.
  const std::size_t exact_digits = hexadecimal ? 16 : 19;
  std::size_t digits = i > first ? i - first : 0;
  if (digits > exact_digits) {
    while (first < i && text[first] == '0') ++first;
    digits = i - first;
  }
  const bool wrapped = digits > exact_digits || value > (hexadecimal ? 0xFFFF'FFFFu
                                                         : negative  ? 0x8000'0000u
                                                                     : 0x7FFF'FFFFu);
  auto low = static_cast<std::uint32_t>(value);
  if (negative) low = 0u - low;
  return {static_cast<std::int32_t>(low), wrapped};
}

namespace {

void AppendEscape(std::string& text, unsigned char byte) {
  switch (byte) {
    case '\n':
      text += "\\n";
      return;
    case '\t':
      text += "\\t";
      return;
    case '\r':
      text += "\\r";
      return;
    default:
      break;
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  text += "\\x";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
}

// The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
  const Utf8Character next = DecodeUtf8(text);
  return next.status == Utf8Character::Status::kComplete ? next.length : 0;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscape(escaped, byte);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      escaped += text[i++];
      continue;
    }
    const std::size_t length = SequenceLength(text.substr(i));
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // U+0080 to U+009F: the C1 controls in UTF-8.
      AppendEscape(escaped, byte);
      AppendEscape(escaped, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else if (length > 0) {
      escaped.append(text.substr(i, length));
      i += length;
    } else if (byte < 0xA0) {
      AppendEscape(escaped, byte);  // a raw C1 control, as an 8-bit terminal would take it
      ++i;
    } else {
      escaped += text[i++];
    }
  }
  return escaped;
}

}  // namespace tabvert::format
