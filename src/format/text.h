// Small text helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabvert::format {

// The text without its leading and trailing blanks (32) and NULs (0); bytes inside stay.
std::string_view TrimBlanks(std::string_view text);

// A signed 32-bit whole number: leading blanks skipped; "&" and the next character introduce
// hexadecimal digits; otherwise an optional sign and decimal digits up to the first other
// character. No digits give 0; the arithmetic wraps at 32 bits.
std::int32_t ReadWholeNumber(std::string_view text);

}  // namespace tabvert::format
