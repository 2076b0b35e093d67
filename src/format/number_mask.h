// Numbers as the program shows them: a signed decimal text laid over a fixed-width mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvert::format {

// The sign position (a blank, or "-") followed by the digits of the magnitude; zero is " 0".
// 16-bit values widen to this overload.
std::string NumberToText(std::int32_t value);
// Up to 15 significant digits; very large or small magnitudes as "1.5D-20". Values that are not
// finite give a text that FormatNumber shows in its overflow form.
std::string NumberToText(double value);

// Lays a number text over a mask ("#", ",", ".", with an optional "+", "$$", "**" or "**$"
// prefix) and returns exactly as many characters as the mask has; a number that does not fit
// begins with "%".
std::string FormatNumber(std::string_view number_text, std::string_view mask);

}  // namespace tabvert::format
