#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "format/cp437.h"

namespace tabvert::format {
namespace {

TEST(Cp437, GlyphsOfTheCharactersTheProgramShows) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7E, U'~'},
      {0x7F, U'\u2302'}, {0xB2, U'\u2593'}, {0xDB, U'\u2588'}, {0xFE, U'\u25A0'}, {0xDA, U'\u250C'},
      {0xC4, U'\u2500'}, {0xB3, U'\u2502'}, {0xD9, U'\u2518'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, character] : cases) {
    EXPECT_EQ(Cp437ToUnicode(byte), character) << "byte " << int{byte};
  }
}

// The upper half against the C library's own table of the code page.
TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  // Naming the byte order fixes the output at four bytes per character, lowest first, with no byte
  // order mark in front.
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (int byte = 128; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char out[4] = {};
    char* in_at = &in;
    char* out_at = out;
    // iconv moves the pointers and lowers the counts as it converts, so all of them are set afresh
    // for each byte.
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
    // The casts to unsigned char stop sign extension: byte 128 is U+00C7, and a signed 0xC7 would
    // become 0xFFFFFFC7. The fourth byte is left out because Unicode ends at 0x10FFFF, which makes
    // it zero.
    const char32_t expected = static_cast<unsigned char>(out[0]) |
                              static_cast<char32_t>(static_cast<unsigned char>(out[1])) << 8 |
                              static_cast<char32_t>(static_cast<unsigned char>(out[2])) << 16;
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  iconv_close(converter);
}

TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(code)), code) << "byte " << byte;
  }
  // The control-code glyphs must not turn into control keys.
  for (int byte = 1; byte < 32; ++byte) {
    // Byte 0 is not in this loop because it shows as a blank, and a blank comes back as 32.
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), std::nullopt);
  }
  EXPECT_EQ(UnicodeToCp437(U'\u2302'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  // A control character whose number would fit in a byte must not be passed through as 0x85.
  EXPECT_EQ(UnicodeToCp437(U'\u0085'), std::nullopt);
  // Greek beta is accepted for 0xE1 although that byte converts to U+00DF, so this direction takes
  // more characters than the other one gives.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);
}

TEST(Cp437, EveryByteHasAPrintableAsciiStandIn) {
  for (int byte = 0; byte < 256; ++byte) {
    const char stand_in = AsciiStandIn(static_cast<std::uint8_t>(byte));
    EXPECT_GE(stand_in, ' ') << "byte " << byte;
    EXPECT_LE(stand_in, '~') << "byte " << byte;
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(stand_in, static_cast<char>(byte));
    }
  }
  const std::pair<std::uint8_t, char> cases[] = {
      {0xDA, '+'}, {0xC4, '-'}, {0xB3, '|'}, {0xC9, '+'}, {0xBA, '|'}, {0xC5, '+'},
      {0xDB, '#'}, {0xDC, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {0x00, ' '}, {0xFF, ' '},
  };
  for (const auto& [byte, stand_in] : cases) {
    EXPECT_EQ(AsciiStandIn(byte), stand_in) << "byte " << int{byte};
  }
  // The two characters of the progress bar stay apart.
  EXPECT_NE(AsciiStandIn(0xB2), AsciiStandIn(0xDB));
}

// Two bytes share a capital exactly when the C library's Unicode tables give their characters
// the same capital: no pair is missing, and no letter is folded onto one it does not match.
TEST(Cp437, CapitalsAgreeWithTheSystemCaseTables) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const auto capital_of = [&](int byte) {
    return towupper_l(static_cast<wint_t>(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), utf8);
  };
  // Guards the comparison below: with tables that know only ASCII, accented letters would seem to
  // have no capitals.
  ASSERT_EQ(capital_of(0x82), U'\u00C9');  // the tables know accented letters
  for (int a = 32; a < 256; ++a) {
    if (a == 127) continue;
    for (int b = a + 1; b < 256; ++b) {
      if (b == 127) continue;
      // Only whether two bytes agree is compared, not the capitals themselves, since a letter's
      // Unicode capital may have no byte in the code page.
      const bool same =
          Cp437Capital(static_cast<std::uint8_t>(a)) == Cp437Capital(static_cast<std::uint8_t>(b));
      EXPECT_EQ(same, capital_of(a) == capital_of(b)) << "bytes " << a << " and " << b;
    }
  }
  freelocale(utf8);
}

}  // namespace
}  // namespace tabvert::format
