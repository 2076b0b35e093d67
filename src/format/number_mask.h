// Numbers as the program shows them: a signed decimal text laid over a fixed-width mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvert::format {

// The sign position (a blank, or "-") followed by the digits of the magnitude; zero is " 0".
// 16-bit values widen to this overload.
std::string NumberToText(std::int32_t value);
// Up to 15 significant digits, the 16th rounded half up; very large or small magnitudes as
// "1.5D-20". Zero, negative zero included, is " 0". Infinities and NaN give " 1.D+999" (or
// "-1.D+999" for minus infinity): no double comes near that exponent, so FormatNumber shows it
// in its overflow form for every mask shorter than 1,002 characters.
std::string NumberToText(double value);

// As above, into `out` (cleared first): no allocation once its capacity suffices, for callers
// that format one field of every record.
void NumberToText(std::int32_t value, std::string& out);
void NumberToText(double value, std::string& out);

// Lays a number text over a mask (an optional "+", then an optional "$$", "**" or "**$", then
// "#", "," and at most one ".") and returns exactly as many characters as the mask has; a
// number that does not fit is "%" followed by the rightmost characters of its full text.
// A mask outside that grammar gives as many "%" as it has characters (an empty mask gives an
// empty text). The number text's first character is its sign position when it is a blank, "+"
// or "-"; the digits that follow end at the first character that cannot continue them, and a
// text without digits (an empty one included) reads as zero.
std::string FormatNumber(std::string_view number_text, std::string_view mask);

// As above, into `out` (cleared first): no allocation once its capacity suffices.
void FormatNumber(std::string_view number_text, std::string_view mask, std::string& out);

}  // namespace tabvert::format
