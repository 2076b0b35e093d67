#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "format/text.h"

namespace tabvert::format {
namespace {

using namespace std::string_literals;

TEST(AsciiCaseTest, OnlyAsciiLettersChangeCase) {
  struct Case {
    char byte;
    char upper;
    char lower;
  };
  // The letters' ends and the bytes beside them, and bytes above 127 whose low seven bits
  // would be letters.
  for (const Case& c :
       {Case{'a', 'A', 'a'}, Case{'z', 'Z', 'z'}, Case{'A', 'A', 'a'}, Case{'Z', 'Z', 'z'},
        Case{'`', '`', '`'}, Case{'{', '{', '{'}, Case{'@', '@', '@'}, Case{'[', '[', '['},
        Case{'5', '5', '5'}, Case{'\xE1', '\xE1', '\xE1'}, Case{'\xC1', '\xC1', '\xC1'}}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(AsciiUpper(c.byte), c.upper);
    EXPECT_EQ(AsciiLower(c.byte), c.lower);
    const auto byte = static_cast<std::uint8_t>(c.byte);
    EXPECT_EQ(AsciiUpper(byte), static_cast<std::uint8_t>(c.upper));
    EXPECT_EQ(AsciiLower(byte), static_cast<std::uint8_t>(c.lower));
    EXPECT_EQ(IsAsciiLetter(c.byte), c.upper != c.lower);
  }
  int changed = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (AsciiUpper(static_cast<std::uint8_t>(byte)) != byte) ++changed;
  }
  EXPECT_EQ(changed, 26);
}

TEST(AsciiCaseTest, EqualIgnoringAsciiCase) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  EXPECT_TRUE(EqualIgnoringAsciiCase("Name_1", "nAME_1"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("NAME", "NAMES"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("NAME@", "NAME`"));  // 0x40 and 0x60 differ by case's bit
  EXPECT_FALSE(EqualIgnoringAsciiCase("\x81", "\x9A"));    // CP437's u and U with dots
}

TEST(TrimBlanksTest, DropsBlanksAndNulsAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},           {"   ", ""}, {"\0\0"s, ""}, {"  ab  ", "ab"}, {"\0 a \0b\0 "s, "a \0b"s},
      {"\ta\n", "\ta\n"},  // other control bytes are text
      {"x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << c.text;
}

TEST(TrimTest, DropsTheGivenCharactersAtBothEndsOrAtTheEnd) {
  struct Case {
    std::string text;
    std::string_view characters;
    std::string trimmed;
    std::string trimmed_at_end;
  };
  const Case cases[] = {
      {"", " ", "", ""},
      {" \t\r", " \t\r", "", ""},
      {" \ta = 1\r", " \t\r", "a = 1", " \ta = 1"},
      {"\na\n", " \t\r", "\na\n", "\na\n"},  // only the characters of the set
      {"  \0x\0 "s, std::string_view(" \0", 2), "x", "  \0x"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text, c.characters), c.trimmed);
    EXPECT_EQ(TrimEnd(c.text, c.characters), c.trimmed_at_end);
  }
}

TEST(AsciiCaseTest, UppercaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUppercase(""), "");
  EXPECT_EQ(AsciiUppercase("cp1252 utf-8_z"), "CP1252 UTF-8_Z");
  // Whatever the locale: bytes above 127 are not letters here.
  EXPECT_EQ(AsciiUppercase("\xE1\xE9\xB5"), "\xE1\xE9\xB5");
}

TEST(AsciiDigitTest, OnlyTheTenDigits) {
  int digits = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const auto as_byte = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(IsAsciiDigit(as_byte), IsAsciiDigit(static_cast<char>(byte))) << byte;
    if (IsAsciiDigit(as_byte)) ++digits;
  }
  EXPECT_EQ(digits, 10);
  EXPECT_TRUE(IsAsciiDigit('0'));
  EXPECT_TRUE(IsAsciiDigit('9'));
  EXPECT_FALSE(IsAsciiDigit('/'));
  EXPECT_FALSE(IsAsciiDigit(':'));
}

// Blanks and NULs mixed around one or two other bytes at every place of texts up to 20 long,
// so that each end falls at every place of an eight-byte word: the other bytes include those
// that differ from a blank or a NUL in one bit only.
TEST(TrimBlanksTest, AgreesWithAByteByByteTrimWhereverTheTextLies) {
  for (const char other : {'a', '\x01', '\x21', '\xA0', '\xDF', '\xFF'}) {
    for (std::size_t length = 1; length <= 20; ++length) {
      for (std::size_t from = 0; from < length; ++from) {
        for (std::size_t to = from; to < length; ++to) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) text += i % 3 == 1 ? '\0' : ' ';
          text[from] = other;
          text[to] = 'z';
          const std::string_view expected = std::string_view(text).substr(from, to - from + 1);
          ASSERT_EQ(TrimBlanks(text), expected) << length << " " << from << " " << to;
        }
      }
    }
  }
}

// Every text of up to nine bytes of blanks, NULs and two others, at each offset of a buffer so
// that the words looked at start anywhere: the view is the text's own, only its ends moved.
TEST(TrimBlanksTest, KeepsTheTextsOwnBytesBetweenItsEnds) {
  const std::string alphabet(" \0a\xA0", 4);
  std::vector<std::string> texts{""};
  for (std::size_t from = 0; from < texts.size() && texts[from].size() < 9; ++from) {
    for (const char c : alphabet) texts.push_back(texts[from] + c);
  }
  // Long runs of blanks before and after, which the words go over.
  for (std::size_t blanks = 0; blanks <= 40; blanks += 3) {
    texts.push_back(std::string(blanks, ' ') + "a" + std::string(40 - blanks, '\0'));
    texts.push_back(std::string(blanks, '\0') + "a b" + std::string(blanks / 2, ' '));
    texts.push_back(std::string(blanks, ' '));
  }
  const auto is_blank = [](char c) { return c == ' ' || c == '\0'; };
  std::string buffer;
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (const std::string& text : texts) {
      buffer.assign(offset, 'x');
      buffer += text;
      const std::string_view view = std::string_view(buffer).substr(offset);
      std::size_t first = 0;
      std::size_t last = view.size();
      while (last > 0 && is_blank(view[last - 1])) --last;
      while (first < last && is_blank(view[first])) ++first;
      const std::string_view trimmed = TrimBlanks(view);
      ASSERT_EQ(trimmed.size(), last - first) << ::testing::PrintToString(text);
      if (!trimmed.empty()) {
        ASSERT_EQ(trimmed.data(), view.data() + first) << ::testing::PrintToString(text);
      }
    }
  }
}

TEST(EscapeControlsTest, ControlsBecomeEscapesAndTextStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"CONTACTS.DBF", "CONTACTS.DBF"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b]2;title\a", "\\x1b]2;title\\x07"},
      {"nul\0del\x7f"s, "nul\\x00del\\x7f"},
      {"C:\\DB\\x.dbf", "C:\\DB\\x.dbf"},  // a backslash is text
      {"caf\xc3\xa9 \xe2\x96\xa0 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\xa0 \xf0\x9f\x98\x80"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b"
       "31m"},  // U+009B, the one-byte CSI, in UTF-8
      {"\x9b"
       "31m",
       "\\x9b"
       "31m"},                     // the same raw, as an 8-bit terminal takes it
      {"\xe9t\xe9", "\xe9t\xe9"},  // Latin-1 letters stay as they are
      {"\xc3", "\xc3"},            // a cut sequence is not a control
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.text;
}

TEST(ReadWholeNumberTest, DecimalHexadecimalAndWrap) {
  struct Case {
    std::string text;
    std::int32_t value;
    bool wrapped = false;  // the text states a number the 32 bits cannot hold
  };
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {"   42", 42},
      {"\t42", 0},  // only code 32 is skipped
      {"007", 7},
      {"+7x", 7},
      {"12.9", 12},
      {"-3.7", -3},
      {"-", 0},
      {"+", 0},
      {"- 5", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<std::int32_t>::min(), true},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", std::numeric_limits<std::int32_t>::max(), true},
      {"4294967297", 1, true},
      {"000000000000000000042", 42},
      {"99999999999999999999999", -159'383'553, true},
      {"&H1F", 31},
      {"  &h1f", 31},
      {"&H1FG", 31},
      {"&HFFFFFFFF", -1},
      {"&H100000001", 1, true},
      {"&", 0},
      {"&H", 0},
      {"&Hxyz", 0},
  };
  for (const Case& c : cases) {
    const WholeNumber number = ReadWholeNumberWithWrap(c.text);
    EXPECT_EQ(number.value, c.value) << c.text;
    EXPECT_EQ(number.wrapped, c.wrapped) << c.text;
    EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace tabvert::format
