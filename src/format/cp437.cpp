#include "format/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "format/text.h"

namespace tabvert::format {
namespace {

// The glyphs the PC's character generator shows for the control codes 0 to 31.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t kHouse = U'\u2302';  // byte 127

constexpr std::array<char32_t, 128> kUpperHalf = {
    // 0x80
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 0x90
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 0xC0
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 0xD0
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 0xF0
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

// Stand-ins, one character per byte, in the order of the bytes.
constexpr std::string_view kControlStandIns = " oo*****#o#oodd*><|!PS-|^v><L-^v";
constexpr std::string_view kUpperStandIns =
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--\?\?!<>"  // 0xA0
    ".:%|++++++|+++++"    // 0xB0: shades, then single and double lines
    "++++-++++++++=++"    // 0xC0
    "+++++++++++#####"    // 0xD0: corners, then the blocks
    "aBGpSsutFOOd8oen"    // 0xE0
    "=+><()/~o..vn2* ";   // 0xF0
static_assert(kControlStandIns.size() == 32);
static_assert(kUpperStandIns.size() == 128);

// Other spellings of characters in the upper half, as input methods produce them.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 4> kAlternatives = {{
    {U'\u03B2', 0xE1},  // beta, which 0xE1 served as
    {U'\u03BC', 0xE6},  // the Greek mu
    {U'\u2126', 0xEA},  // the ohm sign
    {U'\u2208', 0xEE},  // element-of, which 0xEE served as
}};

// Small letters of the upper half and their capitals; the code page lacks the capitals of
// the other accented letters (a circumflex, e grave and so on).
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 10> kCapitals = {{
    {0x81, 0x9A},  // u diaeresis
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a diaeresis
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o diaeresis
    {0xA4, 0xA5},  // n tilde
    {0xE5, 0xE4},  // sigma
    {0xED, 0xE8},  // phi
}};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return kHouse;
  return kUpperHalf[byte - 128u];
}

char AsciiStandIn(std::uint8_t byte) {
  if (byte < 32) return kControlStandIns[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '^';
  return kUpperStandIns[byte - 128u];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
  if (character < 128) return std::nullopt;
  const auto found = std::find(kUpperHalf.begin(), kUpperHalf.end(), character);
  if (found != kUpperHalf.end()) {
    return static_cast<std::uint8_t>(128 + (found - kUpperHalf.begin()));
  }
  for (const auto& [alternative, byte] : kAlternatives) {
    if (alternative == character) return byte;
  }
  return std::nullopt;
}

std::uint8_t Cp437Capital(std::uint8_t byte) {
  if (byte < 128) return AsciiUpper(byte);
  for (const auto& [small, capital] : kCapitals) {
    if (small == byte) return capital;
  }
  return byte;
}

}  // namespace tabvert::format
