// Code page 437, the character set of the program's screen, against the character sets of
// the host's terminal: Unicode for UTF-8 terminals, plain ASCII for all others.
#pragma once

#include <cstdint>
#include <optional>

namespace tabvert::format {

// The Unicode character that shows a code page 437 byte as the PC showed it, with the
// glyphs of the control codes (1 is a smiling face, 127 a house) and 0 as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// A printable ASCII character (32 to 126) that stands for the byte on a terminal that cannot
// show more: the byte itself from 32 to 126, box drawing as + - |, blocks as #, letters with
// accents as their base letters.
char AsciiStandIn(std::uint8_t byte);

// The code page 437 byte of a typed Unicode character: printable ASCII as itself and the
// characters of the bytes 128 to 255; none for what code page 437 lacks. Control characters
// and the control-code glyphs never come back, so typing a glyph cannot act as a control key.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// The capital of a letter where code page 437 has both of its forms (a and A, \x82 and \x90
// for e acute, \xE5 and \xE4 for sigma); any other byte is its own capital.
std::uint8_t Cp437Capital(std::uint8_t byte);

}  // namespace tabvert::format
