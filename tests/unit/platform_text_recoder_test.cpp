// Text of other code pages made code page 437: exact where 437 has the letter, a plain form or
// '?' where it has not, each of those counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/text_recoder.h"

namespace tabvert::platform {
namespace {

TEST(TextRecoderTest, RecodesToCodePage437AndCountsWhatDidNotGoOverExactly) {
  const struct {
    const char* from;
    std::string text;
    std::string recoded;
    std::size_t inexact;
  } cases[] = {
      {"UTF-8", "Plain ASCII 123", "Plain ASCII 123", 0},
      {"UTF-8", "", "", 0},
      {"UTF-8", "caf\xC3\xA9", "caf\x82", 0},  // e acute
      {"CP1252", "C\xF4te", "C\x93te", 0},     // o circumflex
      {"ISO-8859-1",
       "\xD1"
       "and\xFA",
       "\xA5"
       "and\xA3",
       0},                                             // N tilde, u acute
      {"CP1250", "Mate\xF8sk\xE1", "Matersk\xA0", 1},  // r caron has no 437 form
      {"UTF-8", "\xC5\x99\xC5\xA1", "rs", 2},          // r caron, s caron
      {"UTF-8", "x\xE6\xB5\x8By", "x?y", 1},           // a CJK character
      {"GBK", "\xB2\xE2\xCA\xD4", "??", 2},
      {"UTF-8",
       "a\xFF"
       "b",
       "a?b", 1},                         // no UTF-8 at all
      {"UTF-8", "ab\xC3", "ab?", 1},      // a character cut short
      {"UTF-8", "ab\xE6\xB5", "ab?", 1},  // a longer one cut short
      // Plain forms before a byte that is no character are counted too, as are those after it.
      {"UTF-8", "\xE2\x82\xAC\xE2\x82\xAC\xFF", "EUREUR?", 3},  // two euro signs
      {"UTF-8", "\xC5\x99\xFF\xC5\xA1\xC3", "r?s?", 4},
      {"CP1250", "\xF8\x98\xF8", "r?r", 3},  // 0x98 is no character of 1250
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ": " + c.text);
    Result<TextRecoder> recoder = TextRecoder::Open(c.from);
    ASSERT_TRUE(recoder.has_value()) << recoder.error().reason;
    std::string out = "kept ";
    EXPECT_EQ(recoder->Recode(c.text, out), c.inexact);
    EXPECT_EQ(out, "kept " + c.recoded);
  }
}

TEST(TextRecoderTest, OneRecoderServesValueAfterValue) {
  Result<TextRecoder> recoder = TextRecoder::Open("UTF-8");
  ASSERT_TRUE(recoder.has_value());
  std::string out;
  // A value that ends cut short leaves nothing behind for the next one.
  EXPECT_EQ(recoder->Recode("\xC3", out), 1u);
  EXPECT_EQ(recoder->Recode("\xA9", out), 1u);
  EXPECT_EQ(recoder->Recode("\xC3\xA9", out), 0u);
  EXPECT_EQ(out, "??\x82");
  const std::string long_text(10'000, 'x');
  out.clear();
  EXPECT_EQ(recoder->Recode(long_text, out), 0u);
  EXPECT_EQ(out, long_text);
}

// Decoders that wait for marks after a letter give the last letter back when the text ends.
TEST(TextRecoderTest, KeepsTheLastLetterOfCodePagesThatCombineLetters) {
  Result<TextRecoder> recoder = TextRecoder::Open("CP1255", TextRecoder::Target::kUtf8);
  ASSERT_TRUE(recoder.has_value()) << recoder.error().reason;
  std::string out;
  EXPECT_EQ(recoder->Recode("\xF9\xEC\xE5\xED", out), 0u);  // shalom
  EXPECT_EQ(out, "\u05E9\u05DC\u05D5\u05DD");
  out.clear();
  EXPECT_EQ(recoder->Recode("\xE0", out), 0u);
  EXPECT_EQ(recoder->Recode("\xE1", out), 0u);
  EXPECT_EQ(out, "\u05D0\u05D1");
}

TEST(TextRecoderTest, AnUnknownCodePageIsNamed) {
  const Result<TextRecoder> recoder = TextRecoder::Open("NO-SUCH-PAGE");
  ASSERT_FALSE(recoder.has_value());
  EXPECT_EQ(recoder.error().reason, "unknown code page 'NO-SUCH-PAGE'");
}

}  // namespace
}  // namespace tabvert::platform
