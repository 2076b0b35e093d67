// The one UTF-8 encoder and decoder, over the boundaries of each length and the forms that
// are not well formed.
#include <gtest/gtest.h>

#include <string>

#include "format/utf8.h"

namespace tabvert::format {
namespace {

using Status = Utf8Character::Status;

TEST(Utf8Test, EncodesEachLengthAndDecodesItBack) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'\0', std::string(1, '\0')},
      {U'A', "A"},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2502', "\xE2\x94\x82"},
      {U'\uD7FF', "\xED\x9F\xBF"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [character, bytes] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(character));
    std::string text = "x";
    AppendUtf8(text, character);
    EXPECT_EQ(text, "x" + bytes);
    const Utf8Character decoded = DecodeUtf8(bytes + "rest");
    EXPECT_EQ(decoded.status, Status::kComplete);
    EXPECT_EQ(decoded.character, character);
    EXPECT_EQ(decoded.length, bytes.size());
    // Every shorter start of a longer character is incomplete, never malformed.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      const Utf8Character part = DecodeUtf8(bytes.substr(0, cut));
      EXPECT_EQ(part.status, Status::kIncomplete) << cut;
      EXPECT_EQ(part.length, cut);
    }
  }
}

TEST(Utf8Test, MalformedFormsSayWhereTheyBreak) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"\x80", 1},      // a continuation byte cannot lead
      {"\xC0\x80", 1},  // overlong leads
      {"\xC1\xBF", 1},
      {"\xF5\x80\x80\x80", 1},  // past U+10FFFF
      {"\xFF", 1},
      {"\xC3\x41", 1},          // the second byte is no continuation
      {"\xE0\x9F\xBF", 1},      // overlong three-byte form
      {"\xED\xA0\x80", 1},      // a surrogate
      {"\xF0\x8F\xBF\xBF", 1},  // overlong four-byte form
      {"\xF4\x90\x80\x80", 1},  // past U+10FFFF
      {"\xE2\x94\x41", 2},      // the third byte is no continuation
      {"\xF0\x90\x80\xC0", 3},
  };
  for (const auto& [bytes, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Utf8Character decoded = DecodeUtf8(bytes);
    EXPECT_EQ(decoded.status, Status::kMalformed);
    EXPECT_EQ(decoded.length, length);
  }
}

}  // namespace
}  // namespace tabvert::format
