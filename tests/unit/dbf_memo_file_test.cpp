#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/memo_file.h"
#include "format/text.h"
#include "support/memory_files.h"

namespace tabvert::dbf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Grows the image only when the text would pass its end. A gap left by growing is filled with
// zeros, and bytes already there are overwritten.
void Put(Bytes& bytes, std::size_t at, const std::string& text) {
  if (bytes.size() < at + text.size()) bytes.resize(at + text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The braces build the string from a list of characters, so zero bytes are kept and the result is
// four bytes long: 9 gives 00 00 00 09.
std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string LittleEndian(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// A .DBT of dBASE III: 512-byte blocks, each text ended by 0x1A 0x1A.
Bytes DbaseThreeFile() {
  Bytes bytes(512, 0);
  Put(bytes, 512, "Call back\r\nafter five\x8d\nplease\x1a\x1a");
  Put(bytes, 1024, std::string(600, 'y'));  // runs into the next block, to the end of the file
  return bytes;
}

// A .DBT of dBASE IV: its block size in the header, FF FF 08 00 and the length before a text.
Bytes DbaseFourFile() {
  Bytes bytes(64, 0);
  Put(bytes, 20, std::string("\x40\x00", 2));
  // The stored length counts the 8 bytes of the entry header, so five letters are written as 13.
  // The explicit 4 keeps the zero byte, which would otherwise end the literal.
  Put(bytes, 64, std::string("\xff\xff\x08\x00", 4) + LittleEndian(8 + 5) + "Hello");
  Put(bytes, 128, std::string("\xff\xff\x08\x00", 4) + LittleEndian(8 + 1000) + "cut");
  Put(bytes, 192, "no entry header here");
  return bytes;
}

// A .FPT: big-endian block size in the header; a type (1 text) and a length before each entry.
Bytes FoxProFile() {
  Bytes bytes(512, 0);
  // 00 40 gives blocks of 64 bytes, so the entries at 512, 576, 640 and 704 are blocks 8 to 11.
  // Here the length leaves out the 8 header bytes.
  Put(bytes, 6, std::string("\x00\x40", 2));
  Put(bytes, 512, BigEndian(1) + BigEndian(9) + "Notes\r\nok");
  Put(bytes, 576, BigEndian(0) + BigEndian(4) + "\x89PNG");  // a picture: no text
  // The text would start at 648, and 648 + 0xFFFFFFF0 wraps to 632 in 32 bits, which lies inside
  // the file. The bounds check has to hold without such a wrap.
  Put(bytes, 640, BigEndian(1) + BigEndian(0xFFFF'FFF0U) + "huge");
  Put(bytes, 704, BigEndian(1) + BigEndian(100'000));  // a long text, held whole below
  bytes.resize(712 + 100'000, 'z');
  return bytes;
}

TEST(MemoFileTest, ReadsEachLayoutAndEmptiesWhatIsDamaged) {
  struct Case {
    const char* what;
    MemoLayout layout;
    Bytes (*file)();
    std::uint32_t block;
    MemoFile::Outcome outcome;
    std::string text;
  };
  using enum MemoFile::Outcome;
  // The dBASE III image ends at byte 1624, so block 4, at 2048, is outside it. Block 0xFFFFFFFF of
  // 64 bytes starts near 2^38, an offset that needs more than 32 bits.
  const Case cases[] = {
      {"line breaks, the soft one too, become blanks", MemoLayout::kDbaseThree, DbaseThreeFile, 1,
       kRead, "Call back  after five  please"},
      {"the end of the file ends a text", MemoLayout::kDbaseThree, DbaseThreeFile, 2, kRead,
       std::string(600, 'y')},
      {"block 0 is no memo", MemoLayout::kDbaseThree, DbaseThreeFile, 0, kRead, ""},
      {"a block outside the file", MemoLayout::kDbaseThree, DbaseThreeFile, 4, kDamaged, ""},
      {"a counted text", MemoLayout::kDbaseFour, DbaseFourFile, 1, kRead, "Hello"},
      {"a length past the file", MemoLayout::kDbaseFour, DbaseFourFile, 2, kDamaged, ""},
      {"a block without its entry header", MemoLayout::kDbaseFour, DbaseFourFile, 3, kDamaged, ""},
      {"a huge block number", MemoLayout::kDbaseFour, DbaseFourFile, 0xFFFF'FFFFU, kDamaged, ""},
      {"an FPT text", MemoLayout::kFoxPro, FoxProFile, 8, kRead, "Notes  ok"},
      {"an FPT picture", MemoLayout::kFoxPro, FoxProFile, 9, kRead, ""},
      {"an FPT length past the file", MemoLayout::kFoxPro, FoxProFile, 10, kDamaged, ""},
      {"a long text is held to the limit", MemoLayout::kFoxPro, FoxProFile, 11, kRead,
       std::string(kMemoValueLimit, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoFile memo(std::make_unique<testing::MemoryInputFile>(c.file()), c.layout);
    // Starts with old text so that the cases expecting "" prove that Read clears the caller's
    // string, for damaged blocks as well as empty ones.
    std::string text = "left from before";
    EXPECT_EQ(memo.Read(c.block, text), c.outcome);
    EXPECT_EQ(text, c.text);
  }
}

TEST(MemoFileTest, AHeaderWithoutABlockSizeMakesEveryValueDamaged) {
  Bytes bytes = FoxProFile();
  // Block 8 reads well with the size in place, so the zeroed size alone causes the damage. It is
  // reported by Read, not while the MemoFile is built.
  bytes[6] = bytes[7] = 0;
  MemoFile memo(std::make_unique<testing::MemoryInputFile>(bytes), MemoLayout::kFoxPro);
  std::string text;
  EXPECT_EQ(memo.Read(8, text), MemoFile::Outcome::kDamaged);
  MemoFile cut(std::make_unique<testing::MemoryInputFile>(Bytes(10, 0)), MemoLayout::kFoxPro);
  EXPECT_EQ(cut.Read(1, text), MemoFile::Outcome::kDamaged);
}

// A read that fails is no damage of the file: its error goes to the caller, which fails the run
// rather than counting a lost value.
TEST(MemoFileTest, AFailedReadIsTheFilesErrorNotDamage) {
  struct Case {
    const char* what;
    MemoLayout layout;
    Bytes (*file)();
    std::uint64_t fail_from;
    std::uint32_t block;
  };
  const Case cases[] = {
      {"a text read to its marker", MemoLayout::kDbaseThree, DbaseThreeFile, 600, 1},
      {"an entry's header", MemoLayout::kDbaseFour, DbaseFourFile, 64, 1},
      {"a counted text", MemoLayout::kFoxPro, FoxProFile, 520, 8},
      {"the header with the block size", MemoLayout::kFoxPro, FoxProFile, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = std::make_unique<testing::MemoryInputFile>(c.file());
    file->FailReadsFrom(c.fail_from);
    MemoFile memo(std::move(file), c.layout);
    std::string text = "left from before";
    const platform::Result<MemoFile::Outcome> read = memo.Read(c.block, text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, EIO);
    EXPECT_TRUE(text.empty());
  }
}

TEST(MemoFileTest, ReadsTheBlockNumberAsEachDialectStoresIt) {
  struct Case {
    std::string field;
    Dialect dialect;
    std::optional<std::uint32_t> block;
  };
  // Visual FoxPro fields hold four little-endian bytes, the other dialects digits padded with
  // blanks or zeros. An empty field gives 0, which Read takes as no memo, while nullopt marks a
  // field that cannot be read as a number.
  const Case cases[] = {
      {"        12", Dialect::kDbase, 12},
      {"0000000007", Dialect::kFoxPro, 7},
      {"          ", Dialect::kDbase, 0},
      {std::string(10, '\0'), Dialect::kDbase, 0},
      {"   1 2    ", Dialect::kDbase, std::nullopt},
      {"  12x     ", Dialect::kDbase, std::nullopt},
      {"9999999999", Dialect::kDbase, std::nullopt},  // beyond any block of 32 bits
      {LittleEndian(0x0102'0304U), Dialect::kVisualFoxPro, 0x0102'0304U},
      {"12", Dialect::kVisualFoxPro, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(MemoBlockNumber(c.field, c.dialect), c.block);
  }
}

// The extension follows the layout and is in capitals whatever the case of the table's name. A dot
// in a directory does not count: "a.b/CLIENTS" gains an extension and keeps its path.
TEST(MemoFileTest, IsNamedBesideTheTable) {
  EXPECT_EQ(MemoFileName("DATA/CLIENTS.DBF", MemoLayout::kDbaseThree), "DATA/CLIENTS.DBT");
  EXPECT_EQ(MemoFileName("a.b/clients.dbf", MemoLayout::kFoxPro), "a.b/clients.FPT");
  EXPECT_EQ(MemoFileName("a.b/CLIENTS", MemoLayout::kDbaseFour), "a.b/CLIENTS.DBT");
}

// A reader that takes a few bytes of each value gets a start of it that it takes the same bytes
// from, and cuts as it would cut the whole; a long value costs it one read, not its length.
TEST(MemoFileTest, AValueReadForAFewBytesGivesWhatTheWholeWouldGive) {
  const std::string texts[] = {
      "",
      std::string(30, 'x'),
      std::string(31, 'x'),
      std::string(30, 'q') + std::string(700, ' ') + "r",  // cut only by its last byte
      std::string(30, 'q') + std::string(700, ' '),        // not cut: blanks follow alone
      std::string(1000, ' ') + std::string(40, 'a'),       // blanks first, past the first read
      std::string(30, 'p') + "\x8d\nmore",                 // a soft break right after the width
      std::string(511, 'p') + "\x8d\ntail",                // and one across the first read
      std::string(300, '\n') + "after breaks",
      std::string(70'000, 'm'),
      "ab\r\ncd\x8d\nef\x8dgh\n" + std::string(40, 'i'),  // breaks inside what is taken
      // Blanks up to a soft break that ends the first read, before a LF or a letter.
      std::string(481, ' ') + std::string(30, 's') + "\x8d\n",
      std::string(481, ' ') + std::string(30, 's') + "\x8dx",
  };
  constexpr std::size_t kWanted = 30;
  for (const MemoLayout layout :
       {MemoLayout::kDbaseThree, MemoLayout::kDbaseFour, MemoLayout::kFoxPro}) {
    for (const std::string& value : texts) {
      SCOPED_TRACE(value.substr(0, 40));
      Bytes bytes(512, 0);
      if (layout == MemoLayout::kDbaseThree) {
        Put(bytes, 512, value + "\x1a\x1a");
      } else if (layout == MemoLayout::kDbaseFour) {
        Put(bytes, 20, std::string("\x00\x02", 2));
        Put(bytes, 512,
            std::string("\xff\xff\x08\x00", 4) +
                LittleEndian(static_cast<std::uint32_t>(value.size() + 8)) + value);
      } else {
        Put(bytes, 6, std::string("\x02\x00", 2));
        Put(bytes, 512, BigEndian(1) + BigEndian(static_cast<std::uint32_t>(value.size())) + value);
      }
      MemoFile whole(std::make_unique<testing::MemoryInputFile>(bytes), layout);
      std::string all;
      ASSERT_EQ(whole.Read(1, all), MemoFile::Outcome::kRead);
      auto file = std::make_unique<testing::MemoryInputFile>(bytes);
      testing::MemoryInputFile& counted = *file;
      MemoFile few(std::move(file), layout);
      std::string start;
      const int reads_before = counted.reads;
      ASSERT_EQ(few.Read(1, start, kWanted), MemoFile::Outcome::kRead);
      const std::string_view trimmed_all = format::TrimBlanks(all);
      const std::string_view trimmed_start = format::TrimBlanks(start);
      EXPECT_EQ(trimmed_start.substr(0, kWanted), trimmed_all.substr(0, kWanted));
      EXPECT_EQ(trimmed_start.size() > kWanted, trimmed_all.size() > kWanted);
      if (value.size() == 70'000) {
        EXPECT_EQ(counted.reads - reads_before, 1);
      }
    }
  }
}

// A value that the file's end would end further on ends at its marker all the same, however
// little of it is taken.
TEST(MemoFileTest, TheMarkerEndsAValueHoweverLittleOfItIsTaken) {
  Bytes bytes(512, 0);
  Put(bytes, 512, std::string(30, 'j') + "\x1a" + std::string(10, 'k'));
  for (const std::size_t wanted : {std::size_t{29}, std::size_t{30}, kMemoValueLimit}) {
    SCOPED_TRACE(wanted);
    MemoFile memo(std::make_unique<testing::MemoryInputFile>(bytes), MemoLayout::kDbaseThree);
    std::string text;
    ASSERT_EQ(memo.Read(1, text, wanted), MemoFile::Outcome::kRead);
    EXPECT_EQ(text, std::string(30, 'j'));
  }
}

// Values that follow each other through the file cost one read between them, and a file that
// fails further on than a value still gives that value.
TEST(MemoFileTest, ValuesNearEachOtherShareAReadAndAFailureBeyondOneIsNotItsOwn) {
  Bytes bytes(512, 0);
  for (std::size_t block = 1; block <= 20; ++block) {
    Put(bytes, block * 512, "note " + std::to_string(block) + "\x1a\x1a");
  }
  bytes.resize(21 * 512, 0);
  auto file = std::make_unique<testing::MemoryInputFile>(bytes);
  testing::MemoryInputFile& counted = *file;
  MemoFile memo(std::move(file), MemoLayout::kDbaseThree);
  std::string text;
  for (std::uint32_t block = 1; block <= 20; ++block) {
    ASSERT_EQ(memo.Read(block, text), MemoFile::Outcome::kRead);
    EXPECT_EQ(text, "note " + std::to_string(block));
  }
  EXPECT_EQ(counted.reads, 1);

  auto failing = std::make_unique<testing::MemoryInputFile>(bytes);
  failing->FailReadsFrom(3 * 512);
  MemoFile cut(std::move(failing), MemoLayout::kDbaseThree);
  ASSERT_EQ(cut.Read(1, text), MemoFile::Outcome::kRead);
  EXPECT_EQ(text, "note 1");
  EXPECT_FALSE(cut.Read(4, text));
}

}  // namespace
}  // namespace tabvert::dbf
