#include "cp437.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace tabvert::e2e {
namespace {

constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// The upper half as the C library's own IBM437 converter has it: a source apart from the
// program's table, which is what the tests check the program against.
std::array<char32_t, 128> ReadHighGlyphs() {
  std::array<char32_t, 128> glyphs{};
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "no IBM437 converter in the C library\n");
    std::abort();
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char utf32[4] = {};
    char* in = &byte;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof utf32;
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      std::fprintf(stderr, "IBM437 converter refused byte %zu\n", 0x80 + i);
      std::abort();
    }
    glyphs[i] = static_cast<char32_t>(utf32[0] | utf32[1] << 8 | utf32[2] << 16 | utf32[3] << 24);
  }
  iconv_close(converter);
  return glyphs;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0x80) return byte;
  static const std::array<char32_t, 128> high_glyphs = ReadHighGlyphs();
  return high_glyphs[byte - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code) {
  if (code >= 32 && code < 0x7F) return static_cast<std::uint8_t>(code);
  // Second spellings that fonts and tables use for the same glyphs.
  switch (code) {
    case U'\u03B2':  // beta for sharp s
      return 0xE1;
    case U'\u03BC':  // mu for micro
      return 0xE6;
    case U'\u2205':  // empty set for phi
    case U'\u03D5':
      return 0xED;
    case U'\u2208':  // element of for epsilon
      return 0xEE;
    case U'\u2126':  // ohm sign for omega
      return 0xEA;
    default:
      break;
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0) continue;  // a blank, found above
    if (Cp437ToUnicode(static_cast<std::uint8_t>(byte)) == code) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return out;
}

}  // namespace tabvert::e2e
