// UTF-8, the encoding of the host's terminals and names: the one encoder and the one decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabvert::format {

// Appends the UTF-8 form of a Unicode character (up to U+10FFFF) to text.
void AppendUtf8(std::string& text, char32_t character);

struct Utf8Character {
  enum class Status {
    kComplete,    // character holds the character, length its bytes
    kIncomplete,  // the bytes end inside a character that is well formed so far
    kMalformed,   // length bytes start no well-formed character (1 for a byte that cannot lead)
  };
  Status status;
  char32_t character = 0;
  std::size_t length = 0;
};

// The character at the start of bytes, which must not be empty. Overlong forms, surrogates and
// values past U+10FFFF are malformed; an ASCII byte is a character of its own.
Utf8Character DecodeUtf8(std::string_view bytes);

}  // namespace tabvert::format
