// Code page 437 as a PC displays it, for reading the program's screen back in its own bytes.
// Kept apart from the program's table on purpose: the tests check the program against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabvert::e2e {

// The glyph of the byte on a PC screen (control codes included: 1 is a smiling face).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte whose glyph this is; some glyphs have two usual code points.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);
// The bytes as UTF-8, each byte through Cp437ToUnicode.
std::string Cp437ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t code);

}  // namespace tabvert::e2e
