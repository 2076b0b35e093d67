#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace tabvert::terminal {
namespace {

constexpr KeyPair Scan(std::uint8_t scan_code) {
  return KeyPair{0, scan_code};
}
constexpr KeyPair Char(std::uint8_t character) {
  return KeyPair{character, 0};
}

constexpr KeyPair kUp = Scan(72);
constexpr KeyPair kDown = Scan(80);
constexpr KeyPair kLeft = Scan(75);
constexpr KeyPair kRight = Scan(77);
constexpr KeyPair kHome = Scan(71);
constexpr KeyPair kEnd = Scan(79);
constexpr KeyPair kPageUp = Scan(73);
constexpr KeyPair kPageDown = Scan(81);
constexpr KeyPair kInsert = Scan(82);
constexpr KeyPair kDelete = Scan(83);
constexpr KeyPair kShiftTab = Scan(15);
constexpr KeyPair kEscape{27, 1};
constexpr KeyPair F(int number) {
  return Scan(static_cast<std::uint8_t>(58 + number));
}

struct KeyCase {
  std::string_view terminal;
  std::string_view bytes;
  KeyPair key;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& key_case) {
  out << key_case.terminal << ":";
  for (const char byte : key_case.bytes) {
    out << ' ' << std::hex << static_cast<int>(static_cast<unsigned char>(byte)) << std::dec;
  }
  return out;
}

// What each terminal sends for the keys the program uses.
const KeyCase kKeyCases[] = {
    {"xterm", "\x1b[A", kUp},
    {"xterm", "\x1b[B", kDown},
    {"xterm", "\x1b[C", kRight},
    {"xterm", "\x1b[D", kLeft},
    {"xterm", "\x1bOA", kUp},  // application cursor mode
    {"xterm", "\x1bOD", kLeft},
    {"xterm", "\x1b[1;5D", kLeft},  // Ctrl+Left
    {"xterm", "\x1b[1;2A", kUp},
    {"xterm", "\x1b[H", kHome},
    {"xterm", "\x1b[F", kEnd},
    {"xterm", "\x1b[1;5H", kHome},
    {"xterm", "\x1b[2~", kInsert},
    {"xterm", "\x1b[3~", kDelete},
    {"xterm", "\x1b[3;5~", kDelete},
    {"xterm", "\x1b[5~", kPageUp},
    {"xterm", "\x1b[6~", kPageDown},
    {"xterm", "\x1bOP", F(1)},
    {"xterm", "\x1bOQ", F(2)},
    {"xterm", "\x1bOR", F(3)},
    {"xterm", "\x1bOS", F(4)},
    {"xterm", "\x1b[1;2P", F(1)},
    {"xterm", "\x1b[15~", F(5)},
    {"xterm", "\x1b[17~", F(6)},
    {"xterm", "\x1b[18~", F(7)},
    {"xterm", "\x1b[19~", F(8)},
    {"xterm", "\x1b[20~", F(9)},
    {"xterm", "\x1b[21~", F(10)},
    {"xterm", "\x1b[23~", Scan(133)},
    {"xterm", "\x1b[24~", Scan(134)},
    {"xterm", "\x1b[Z", kShiftTab},
    {"xterm", "\x1b[5;3~", kPageUp},
    {"VTE", "\x1bOH", kHome},
    {"VTE", "\x1bOF", kEnd},
    {"VTE", "\x1b[1;3C", kRight},
    {"VTE", "\x1b[1;5S", F(4)},
    {"kitty", "\x1b[13;2~", F(3)},
    {"kitty", "\x1b[1;6P", F(1)},
    {"kitty", "\x1b[1;7B", kDown},
    {"kitty", "\x1b[6;5~", kPageDown},
    {"tmux", "\x1b[1~", kHome},
    {"tmux", "\x1b[4~", kEnd},
    {"tmux", "\x1bOC", kRight},
    {"screen", "\x1b[1~", kHome},
    {"screen", "\x1b[4~", kEnd},
    {"screen", "\x1bOP", F(1)},
    {"rxvt", "\x1b[7~", kHome},
    {"rxvt", "\x1b[8~", kEnd},
    {"rxvt", "\x1b[11~", F(1)},
    {"rxvt", "\x1b[12~", F(2)},
    {"rxvt", "\x1b[13~", F(3)},
    {"rxvt", "\x1b[14~", F(4)},
    {"rxvt", "\x1b[a", kUp},  // Shift+Up
    {"rxvt", "\x1b[c", kRight},
    {"rxvt", "\x1bOd", kLeft},   // Ctrl+Left
    {"rxvt", "\x1b[7$", kHome},  // Shift+Home
    {"rxvt", "\x1b[8^", kEnd},   // Ctrl+End
    {"rxvt", "\x1b[3@", kDelete},
    {"rxvt", "\x1b\x1b[A", kUp},  // Alt+Up
    {"rxvt", "\x1b\x1bOB", kDown},
    {"linux", "\x1b[[A", F(1)},
    {"linux", "\x1b[[B", F(2)},
    {"linux", "\x1b[[C", F(3)},
    {"linux", "\x1b[[D", F(4)},
    {"linux", "\x1b[[E", F(5)},
    {"linux", "\x1b[1~", kHome},
    {"linux", "\x1b[4~", kEnd},
    {"linux", "\x1b[2~", kInsert},
    {"linux", "\x1b[17~", F(6)},
    {"linux", "\x1b[G", Scan(76)},  // the keypad's 5
    // The kitty keyboard protocol's reports: code ; modifiers (1 + bits; 2 Shift, 3 Alt,
    // 5 Ctrl, +64 Caps Lock, +128 Num Lock) ; text.
    {"kitty protocol", "\x1b[97u", Char('a')},
    {"kitty protocol", "\x1b[97;2;65u", Char('A')},
    {"kitty protocol", "\x1b[97;65;65u", Char('A')},
    {"kitty protocol", "\x1b[97;2u", Char('A')},  // no text: shift applied here
    {"kitty protocol", "\x1b[97;65u", Char('A')},
    {"kitty protocol", "\x1b[97;66u", Char('a')},  // Shift with Caps Lock
    {"kitty protocol", "\x1b[49;2u", Char('!')},
    {"kitty protocol", "\x1b[233u", Char(0x82)},
    {"kitty protocol", "\x1b[113;2;81u", Char('Q')},
    {"kitty protocol", "\x1b[59;1;214u", Char(0x99)},  // a layout whose key makes Ö
    {"kitty protocol", "\x1b[99;5u", KeyPair{3, 46}},
    {"kitty protocol", "\x1b[122;69u", KeyPair{26, 44}},  // Ctrl+Z with Caps Lock
    {"kitty protocol", "\x1b[99;3u", Scan(46)},
    {"kitty protocol", "\x1b[114;3u", Scan(19)},
    {"kitty protocol", "\x1b[114;4u", Scan(19)},  // Alt+Shift+R
    {"kitty protocol", "\x1b[27u", kEscape},
    {"kitty protocol", "\x1b[13u", KeyPair{13, 28}},
    {"kitty protocol", "\x1b[9u", KeyPair{9, 15}},
    {"kitty protocol", "\x1b[9;2u", kShiftTab},
    {"kitty protocol", "\x1b[127u", KeyPair{8, 14}},
    {"kitty protocol", "\x1b[1;129A", kUp},
    {"kitty protocol", "\x1b[1;129:1D", kLeft},
    {"kitty protocol", "\x1b[3;129~", kDelete},
    {"kitty protocol", "\x1b[57400;129;49u", Char('1')},  // keypad 1 with Num Lock
    {"kitty protocol", "\x1b[57400u", kEnd},              // and without
    {"kitty protocol", "\x1b[57409u", kDelete},
    {"kitty protocol", "\x1b[57411;129;42u", Char('*')},
    {"kitty protocol", "\x1b[57414u", KeyPair{13, 28}},
    {"kitty protocol", "\x1b[57419u", kUp},
    {"kitty protocol", "\x1b[57425u", kInsert},
    // The application keypad, as PuTTY and VT100s send it: what the keys are.
    {"application keypad", "\x1bOp", Char('0')},
    {"application keypad", "\x1bOu", Char('5')},
    {"application keypad", "\x1bOy", Char('9')},
    {"application keypad", "\x1bOn", Char('.')},
    {"application keypad", "\x1bOl", Char(',')},
    {"application keypad", "\x1bOm", Char('-')},
    {"application keypad", "\x1bOk", Char('+')},
    {"application keypad", "\x1bOM", KeyPair{13, 28}},
    // The same everywhere.
    {"any", "\x7f", KeyPair{8, 14}},
    {"any", "\x08", KeyPair{8, 14}},
    {"any", "\r", KeyPair{13, 28}},
    {"any", "\n", KeyPair{13, 28}},
    {"any", "\t", KeyPair{9, 15}},
    {"any", "\x03", KeyPair{3, 46}},   // Ctrl+C
    {"any", "\x1a", KeyPair{26, 44}},  // Ctrl+Z
    {"any", "\x01", KeyPair{1, 30}},
    {"any", std::string_view("\0", 1), KeyPair{0, 3}},
    {"any", " ", Char(' ')},
    {"any", "a", Char('a')},
    {"any", "Y", Char('Y')},
    {"any", "~", Char('~')},
    {"any",
     "\x1b"
     "c",
     Scan(46)},  // Alt+C
    {"any",
     "\x1b"
     "C",
     Scan(46)},
    {"any", "\x1br", Scan(19)},  // Alt+R
    {"any", "\x1bR", Scan(19)},
    {"any", "\x1bq", Scan(16)},
    {"any", "\x1bz", Scan(44)},
    {"any", "\x1bm", Scan(50)},
    {"any",
     "\x1b"
     "1",
     Scan(120)},
    {"any",
     "\x1b"
     "0",
     Scan(129)},
    {"any", "\x1b\x7f", Scan(14)},
    {"any", "\x1b\r", Scan(28)},
    {"any", "\xc3\xa9", Char(0x82)},      // é
    {"any", "\xc3\x9c", Char(0x9A)},      // Ü
    {"any", "\xe2\x96\x88", Char(0xDB)},  // full block
    {"any", "\xe2\x95\x94", Char(0xC9)},  // double corner
    {"any", "\xc2\xa3", Char(0x9C)},      // pound sign
    {"any", "\xce\xb2", Char(0xE1)},      // beta
};

class KeyDecoderCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderCases, WholeDecodesToTheKeyAndUsesExactlyItsBytes) {
  const KeyCase& key_case = GetParam();
  KeyDecoder decoder({});
  decoder.Feed(std::string(key_case.bytes) + "z");
  EXPECT_EQ(decoder.Next(0), key_case.key);
  EXPECT_EQ(decoder.Next(0), Char('z'));
  EXPECT_EQ(decoder.Next(0), std::nullopt);
}

TEST_P(KeyDecoderCases, SplitIntoSingleBytesDecodesTheSame) {
  const KeyCase& key_case = GetParam();
  KeyDecoder decoder({});
  std::vector<KeyPair> keys;
  for (const char byte : key_case.bytes) {
    decoder.Feed(std::string_view(&byte, 1));
    while (const auto key = decoder.Next(0)) keys.push_back(*key);
  }
  EXPECT_EQ(keys, std::vector<KeyPair>{key_case.key});
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderCases, ::testing::ValuesIn(kKeyCases));

// Sequences that are no key of the program: replies to queries, keys it has no use for,
// characters that code page 437 lacks, broken UTF-8. None may leak out as characters.
TEST(KeyDecoder, DropsWhatMeansNothingWithoutLeakingBytes) {
  const std::string_view dropped[] = {
      "\x1b[?62;22c",     // device attributes reply
      "\x1b[>1;4000;0c",  // secondary device attributes
      "\x1b[?1u",         // keyboard protocol flags reply
      "\x1b[200~",        // unknown editing key
      "\x1b[I",           // focus in
      "\x1b[57441;2u",    // the Shift key pressed on its own
      "\x1b[57358;65u",   // Caps Lock pressed
      "\x1b[97;1:3u",     // a key let go
      "\x1b[99;7u",       // Ctrl+Alt+C
      "\x1b[1;2$y",       // mode report
      "\x1b[[Z",
      "\x1bO5Z",           // SS3 with a modifier and no key
      "\xe2\x82\xac",      // euro sign
      "\xf0\x9f\x98\x80",  // emoji
      "\xc2\x85",          // C1 control in UTF-8
      "\xff",
      "\xc0\xaf",      // overlong slash
      "\xed\xa0\x80",  // surrogate
      "\xe2\x82",      // cut short by the next key
      "\x1b\xc3\xa9",  // Alt with é
  };
  for (const std::string_view bytes : dropped) {
    KeyDecoder decoder({});
    std::vector<KeyPair> keys;
    decoder.Feed(std::string(bytes) + "z");
    while (const auto key = decoder.Next(0)) keys.push_back(*key);
    EXPECT_EQ(keys, std::vector<KeyPair>{Char('z')}) << "after " << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, LockBitsOnlyOnceBelieved) {
  KeyDecoder decoder({});
  decoder.Feed("\x1b[97;65;65u");
  EXPECT_EQ(decoder.Next(0), Char('A'));
  EXPECT_EQ(decoder.ReportedLocks(), std::nullopt);

  decoder.BelieveLockBits(true);
  const auto locks = [&](std::string_view bytes) {
    decoder.Feed(bytes);
    while (decoder.Next(0)) {
    }
    const auto reported = decoder.ReportedLocks();
    return reported ? std::pair(reported->caps_lock, reported->num_lock)
                    : std::pair(LockState::kUnknown, LockState::kUnknown);
  };
  using enum LockState;
  EXPECT_EQ(locks("\x1b[97;65;65u"), std::pair(kOn, kOff));
  EXPECT_EQ(locks("\x1b[97u"), std::pair(kOff, kOff));
  EXPECT_EQ(locks("\x1b[57360;129u"), std::pair(kOff, kOn));  // Num Lock pressed
  EXPECT_EQ(locks("\x1b[1;193A"), std::pair(kOn, kOn));
  EXPECT_EQ(locks("ab"), std::pair(kOn, kOn));  // plain bytes say nothing about locks
  EXPECT_EQ(locks("\x1b[3~"), std::pair(kOff, kOff));
}

// The keyboard protocol reports a lock key's press with the lock bits from before its toggle:
// the press toggles what is known, and the next ordinary key's bits settle it.
TEST(KeyDecoder, LockKeyPressTogglesItsLock) {
  using enum LockState;
  KeyDecoder decoder({});
  decoder.BelieveLockBits(true);
  const auto locks = [&](std::string_view bytes) {
    decoder.Feed(bytes);
    while (decoder.Next(0)) {
    }
    const auto reported = decoder.ReportedLocks();
    return reported ? std::pair(reported->caps_lock, reported->num_lock)
                    : std::pair(kUnknown, kUnknown);
  };
  // Nothing known yet: the bits are the state before the press.
  EXPECT_EQ(locks("\x1b[57358u"), std::pair(kOn, kOff));
  EXPECT_EQ(locks("\x1b[57358;65u"), std::pair(kOff, kOff));
  EXPECT_EQ(locks("\x1b[57360u"), std::pair(kOff, kOn));
  EXPECT_EQ(locks("\x1b[57358;131u"), std::pair(kOn, kOn));  // with Shift and Alt held
  EXPECT_EQ(locks("\x1b[57360;194u"), std::pair(kOn, kOff));
  // An ordinary key's bits are the truth, also against what the presses made of it.
  EXPECT_EQ(locks("\x1b[97u"), std::pair(kOff, kOff));
  EXPECT_EQ(locks("\x1b[57360;3u"), std::pair(kOff, kOn));
  EXPECT_EQ(locks("\x1b[1;65A"), std::pair(kOn, kOff));
}

TEST(KeyDecoder, KeyboardFlagsReplyIsNotedAndNoKey) {
  KeyDecoder decoder({});
  decoder.Feed("\x1b[?0u\x1b[?62;22cx");
  EXPECT_EQ(decoder.Next(0), Char('x'));
  EXPECT_TRUE(decoder.TakeKeyboardFlagsReply());
  EXPECT_FALSE(decoder.TakeKeyboardFlagsReply());
  decoder.Feed("\x1b[?62;22c");
  EXPECT_EQ(decoder.Next(0), std::nullopt);
  EXPECT_FALSE(decoder.TakeKeyboardFlagsReply());
}

// The answers real terminals give to the start's questions: xterm's cursor shape (a steady
// and a blinking block), mlterm's mode that makes Alt send Esc, a terminal that knows neither
// question. None is a key, whole or byte by byte, and the key after each comes through.
TEST(KeyDecoder, AnswersToTheStartQuestionsAreNotedAndNoKeys) {
  struct Case {
    std::string_view bytes;
    std::optional<int> cursor_style;
    std::optional<int> meta_sends_escape;
  };
  const Case cases[] = {
      {"\x1bP1$r2 q\x1b\\", 2, std::nullopt},  // xterm, steady block
      {"\x1bP1$r1 q\x1b\\", 1, std::nullopt},  // xterm, blinking block
      {"\x1bP1$r6 q\x1b\\", 6, std::nullopt},
      {"\x1b[?1036;2$y", std::nullopt, 2},  // mlterm, mode reset
      {"\x1b[?1036;1$y", std::nullopt, 1},
      {"\x1b[?1036;0$y", std::nullopt, 0},             // a terminal without the mode
      {"\x1bP0$r\x1b\\", std::nullopt, std::nullopt},  // a question it does not know
      {"\x1bP1$r0;1m\x1b\\", std::nullopt, std::nullopt},
      {"\x1b[?1049;2$y", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (const bool split : {false, true}) {
      KeyDecoder decoder({});
      std::vector<KeyPair> keys;
      const std::string bytes = std::string(c.bytes) + "x";
      for (std::size_t at = 0; at < bytes.size(); at += split ? 1 : bytes.size()) {
        decoder.Feed(std::string_view(bytes).substr(at, split ? 1 : bytes.size()));
        while (const auto key = decoder.Next(0)) keys.push_back(*key);
      }
      EXPECT_EQ(keys, std::vector<KeyPair>{Char('x')});
      EXPECT_EQ(decoder.TakeCursorStyleReply(), c.cursor_style);
      EXPECT_EQ(decoder.TakeMetaSendsEscapeReply(), c.meta_sends_escape);
      EXPECT_EQ(decoder.TakeCursorStyleReply(), std::nullopt);  // once
    }
  }
  // Alt+Shift+P is still Alt+P, at once when more follows, after the wait when not.
  KeyDecoder decoder({});
  decoder.Feed("\x1bPx");
  EXPECT_EQ(decoder.Next(0), Scan(25));
  EXPECT_EQ(decoder.Next(0), Char('x'));
  decoder.Feed("\x1bP");
  EXPECT_EQ(decoder.Next(0), std::nullopt);
  EXPECT_EQ(decoder.Next(2000), Scan(25));
}

TEST(KeyDecoder, LoneEscapeOnBothSidesOfItsDelay) {
  KeyDecoder decoder({.escape_delay_ms = 30, .sequence_delay_ms = 1000, .utf8 = true});
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(0), std::nullopt);
  EXPECT_EQ(decoder.Next(29), std::nullopt);
  EXPECT_EQ(decoder.MillisecondsToDecide(29), 1);
  EXPECT_EQ(decoder.Next(30), kEscape);
  EXPECT_EQ(decoder.MillisecondsToDecide(30), -1);

  // The rest of a sequence within the delay makes the sequence.
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(29), std::nullopt);
  decoder.Feed("[B");
  EXPECT_EQ(decoder.Next(0), kDown);

  // A letter after the delay is the letter on its own, not Alt with it.
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(31), kEscape);
  decoder.Feed("c");
  EXPECT_EQ(decoder.Next(0), Char('c'));
}

TEST(KeyDecoder, EscapeDelayIsTheOneGiven) {
  KeyDecoder decoder({.escape_delay_ms = 200, .sequence_delay_ms = 1000, .utf8 = true});
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(199), std::nullopt);
  EXPECT_EQ(decoder.MillisecondsToDecide(150), 50);
  EXPECT_EQ(decoder.Next(200), kEscape);
}

TEST(KeyDecoder, EscapeFollowedByAControlCodeIsEscapeAtOnce) {
  KeyDecoder decoder({});
  decoder.Feed("\x1b\x03");
  EXPECT_EQ(decoder.Next(0), kEscape);
  EXPECT_EQ(decoder.Next(0), (KeyPair{3, 46}));
}

TEST(KeyDecoder, TwoEscapesAtOnceAreTwoEscapeKeys) {
  KeyDecoder decoder({});
  decoder.Feed("\x1b\x1b");
  EXPECT_EQ(decoder.Next(0), std::nullopt);
  EXPECT_EQ(decoder.Next(30), kEscape);
  EXPECT_EQ(decoder.Next(30), kEscape);
  EXPECT_EQ(decoder.Next(30), std::nullopt);
}

TEST(KeyDecoder, StartedSequenceWaitsAboutASecondThenIsDropped) {
  KeyDecoder decoder({.escape_delay_ms = 30, .sequence_delay_ms = 1000, .utf8 = true});
  decoder.Feed("\x1b[1;5");
  EXPECT_EQ(decoder.Next(500), std::nullopt);
  EXPECT_EQ(decoder.MillisecondsToDecide(500), 500);
  decoder.Feed("C");
  EXPECT_EQ(decoder.Next(0), kRight);

  decoder.Feed("\x1b[1;5");
  EXPECT_EQ(decoder.Next(999), std::nullopt);
  EXPECT_EQ(decoder.Next(1000), std::nullopt);
  EXPECT_EQ(decoder.MillisecondsToDecide(1000), -1);
  decoder.Feed("C");
  EXPECT_EQ(decoder.Next(0), Char('C'));
}

TEST(KeyDecoder, EscapeWithOnlyAnIntroducerTimesOutAsAltKey) {
  KeyDecoder decoder({});
  decoder.Feed("\x1bO");
  EXPECT_EQ(decoder.Next(100), std::nullopt);
  EXPECT_EQ(decoder.Next(1000), Scan(24));  // Alt+O
  decoder.Feed("\x1b[");
  EXPECT_EQ(decoder.Next(1000), Scan(26));  // Alt+[
}

TEST(KeyDecoder, UnfinishedCharacterIsDroppedAfterTheDelay) {
  KeyDecoder decoder({});
  decoder.Feed("\xc3");
  EXPECT_EQ(decoder.Next(10), std::nullopt);
  EXPECT_EQ(decoder.Next(1000), std::nullopt);
  EXPECT_EQ(decoder.MillisecondsToDecide(0), -1);
}

TEST(KeyDecoder, EndlessSequenceIsCutOff) {
  KeyDecoder decoder({});
  decoder.Feed("\x1b[" + std::string(100, '1'));
  std::vector<KeyPair> keys;
  while (const auto key = decoder.Next(0)) keys.push_back(*key);
  decoder.Feed("~z");
  while (const auto key = decoder.Next(0)) keys.push_back(*key);
  EXPECT_EQ(keys, std::vector<KeyPair>{Char('z')});
}

TEST(KeyDecoder, OtherLocaleReadsLatin1) {
  KeyDecoder decoder({.escape_delay_ms = 30, .sequence_delay_ms = 1000, .utf8 = false});
  decoder.Feed(
      "\xe9\xc4\xa3\xa4\x80\xff"
      "a");
  std::vector<KeyPair> keys;
  while (const auto key = decoder.Next(0)) keys.push_back(*key);
  // é, Ä and £ exist in code page 437; ¤ and the C1 control do not; ÿ does.
  EXPECT_EQ(keys,
            (std::vector<KeyPair>{Char(0x82), Char(0x8E), Char(0x9C), Char(0x98), Char('a')}));
}

TEST(KeyDecoder, ManyKeysInOneRead) {
  KeyDecoder decoder({});
  decoder.Feed(
      "ab\x1b[A\x1b"
      "c\r\x1b[3~\xc3\xa9");
  std::vector<KeyPair> keys;
  while (const auto key = decoder.Next(0)) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<KeyPair>{Char('a'), Char('b'), kUp, Scan(46), KeyPair{13, 28},
                                        kDelete, Char(0x82)}));
}

}  // namespace
}  // namespace tabvert::terminal
