// Small text helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvert::format {

// The text without its leading and trailing blanks (32) and NULs (0); bytes inside stay.
std::string_view TrimBlanks(std::string_view text);

// A signed 32-bit whole number: leading blanks skipped; "&" and the next character introduce
// hexadecimal digits; otherwise an optional sign and decimal digits up to the first other
// character. No digits give 0; the arithmetic wraps at 32 bits.
std::int32_t ReadWholeNumber(std::string_view text);

// Outside text (a file's name, a line of a file) made safe to echo on a terminal: control
// characters, which could move the cursor or retitle the window, and a newline, which would
// split a one-line report, become escapes ("\n", "\t", "\r", "\x1b"); so do the C1 controls,
// raw or encoded in UTF-8. Everything else stays as it is, UTF-8 or not.
std::string EscapeControls(std::string_view text);

}  // namespace tabvert::format
