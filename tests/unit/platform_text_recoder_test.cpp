// Text of other code pages made code page 437: exact where 437 has the letter, a plain form or
// '?' where it has not, each of those counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dbf/code_page.h"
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
      // Hebrew letters (alef, bet) that might take a point: none is lost at the end of the
      // value, nor before a byte that is no character.
      {"CP1255", "ab\xE0\xE1", "ab??", 2},
      {"CP1255", "\xE0\xFF\xE1", "???", 3},
      {"CP1258", "ca", "ca", 0},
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

// Recode takes the text a character at a time where it can; iconv alone, over the whole value,
// is what it must give, text and count alike.
void ExpectAsIconv(TextRecoder& recoder, const std::string& text) {
  std::string fast;
  std::string slow;
  const std::size_t fast_inexact = recoder.Recode(text, fast);
  const std::size_t slow_inexact = recoder.RecodeThroughIconv(text, slow);
  EXPECT_EQ(fast, slow) << "text of " << text.size() << " bytes";
  EXPECT_EQ(fast_inexact, slow_inexact) << "text of " << text.size() << " bytes";
  // Text said to go over as it stands is what iconv makes of it.
  if (recoder.KeepsAsItStands(text)) {
    EXPECT_EQ(slow, text);
    EXPECT_EQ(slow_inexact, 0u);
  }
}

std::vector<std::string> CodePagesOfTheTable() {
  std::vector<std::string> pages;
  for (int driver = 0; driver < 256; ++driver) {
    const std::optional<std::string> page =
        dbf::CodePageOfDriver(static_cast<std::uint8_t>(driver));
    if (page && std::find(pages.begin(), pages.end(), *page) == pages.end()) pages.push_back(*page);
  }
  for (const char* page : {"CP437", "CP850", "CP852", "CP866", "ISO-8859-1", "KOI8-R"}) {
    pages.emplace_back(page);
  }
  return pages;
}

TEST(TextRecoderTest, EveryByteOfEveryCodePageGivesWhatIconvGives) {
  std::mt19937 random(2027);
  std::size_t checked = 0;
  const std::vector<std::string> pages = CodePagesOfTheTable();
  for (const std::string& page : pages) {
    for (const TextRecoder::Target target :
         {TextRecoder::Target::kCp437, TextRecoder::Target::kUtf8}) {
      SCOPED_TRACE(page + (target == TextRecoder::Target::kUtf8 ? " to UTF-8" : " to 437"));
      // The DOS pages iconv lacks are recoded by the program's own tables, not here.
      Result<TextRecoder> recoder = TextRecoder::Open(page, target);
      if (!recoder) continue;
      ++checked;
      std::string all;
      for (int byte = 0; byte < 256; ++byte) {
        const std::string alone(1, static_cast<char>(byte));
        ExpectAsIconv(*recoder, alone);
        ExpectAsIconv(*recoder, "ab" + alone + "cd" + alone);
        all += alone;
      }
      ExpectAsIconv(*recoder, all);
      for (int i = 0; i < 200; ++i) {
        std::string text(random() % 40, '\0');
        for (char& c : text)
          c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 'a' + random() % 26);
        ExpectAsIconv(*recoder, text);
      }
    }
  }
  EXPECT_GT(checked, pages.size());  // most pages, both ways
}

// ASCII goes as it stands only from code pages that keep it whole: not where a bracket is a
// letter, where each character takes two bytes, where an escape shifts what follows, or where a
// letter waits for an accent.
TEST(TextRecoderTest, OnlyTextOfCodePagesThatKeepAsciiGoesOverAsItStands) {
  const struct {
    const char* from;
    TextRecoder::Target target;
    std::string text;
    bool kept;
  } cases[] = {
      {"UTF-8", TextRecoder::Target::kCp437, "Plain ASCII, 123 ~{}", true},
      {"UTF-8", TextRecoder::Target::kCp437, "", true},
      {"UTF-8", TextRecoder::Target::kCp437, "caf\xC3\xA9", false},
      {"CP1252", TextRecoder::Target::kUtf8, "Plain", true},
      {"CP1252", TextRecoder::Target::kCp437, "Plain \x80", false},
      {"CP850", TextRecoder::Target::kCp437, "Plain", true},
      {"ISO646-DE", TextRecoder::Target::kCp437, "Plain", false},
      {"UTF-16LE", TextRecoder::Target::kCp437, "Pl", false},
      {"ISO-2022-JP", TextRecoder::Target::kUtf8, "Plain", false},
      {"CP1258", TextRecoder::Target::kCp437, "ca", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ": " + c.text);
    Result<TextRecoder> recoder = TextRecoder::Open(c.from, c.target);
    ASSERT_TRUE(recoder.has_value()) << recoder.error().reason;
    EXPECT_EQ(recoder->KeepsAsItStands(c.text), c.kept);
  }
}

// A run of ASCII is found a word at a time: it ends at the first byte above 127 wherever that
// lies in a word, or in the last bytes of the text.
TEST(TextRecoderTest, ARunOfAsciiEndsWhereverTheNextCharacterLies) {
  for (const char* page : {"CP1252", "UTF-8"}) {
    Result<TextRecoder> recoder = TextRecoder::Open(page);
    ASSERT_TRUE(recoder.has_value());
    const std::string letter = page == std::string("UTF-8") ? "\xC3\xA9" : "\xE9";
    for (std::size_t size = 0; size <= 20; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        SCOPED_TRACE(std::string(page) + ", " + std::to_string(size) + " bytes, at " +
                     std::to_string(at));
        std::string text(size, 'x');
        text.insert(at, letter);
        ExpectAsIconv(*recoder, text);
        ExpectAsIconv(*recoder, letter + text + letter);
      }
    }
  }
}

TEST(TextRecoderTest, UnicodeTextGivesWhatIconvGivesWellFormedOrNot) {
  const std::vector<std::string> samples = {
      "plain",
      "caf\xC3\xA9",
      "\xC5\x99\xC5\xA1\xC3\xA9\xE2\x82\xAC",
      "\xF0\x9F\x98\x80 smile",
      "\xE6\xB5\x8B\xE8\xAF\x95",
      "\xC3",
      "ab\xE6\xB5",
      "\xC0\xAF overlong",
      "\xE0\x80\xAF",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 past the last",
      "\xEF\xBF\xBE\xEF\xBF\xBF",
      "\x80\xBF stray",
      "\xFE\xFF",
      "a\xC3\xA9\xC3",
      "\xE2\x82",
      "\xE2\x82x",
      "\xF0\x9F\x98",
      "\xC2\xA0\xC2\xB5\xC2\xBD\xC2\xA9",
  };
  std::mt19937 random(437);
  for (const TextRecoder::Target target :
       {TextRecoder::Target::kCp437, TextRecoder::Target::kUtf8}) {
    Result<TextRecoder> recoder = TextRecoder::Open("UTF-8", target);
    ASSERT_TRUE(recoder.has_value());
    for (const std::string& sample : samples) {
      SCOPED_TRACE(sample);
      ExpectAsIconv(*recoder, sample);
    }
    for (int i = 0; i < 2000; ++i) {
      std::string text;
      const std::size_t pieces = random() % 8;
      for (std::size_t p = 0; p < pieces; ++p) {
        text += samples[random() % samples.size()].substr(0, 1 + random() % 4);
        if (random() % 3 == 0) text.push_back(static_cast<char>(random() % 256));
      }
      ExpectAsIconv(*recoder, text);
    }
  }
}

}  // namespace
}  // namespace tabvert::platform
