#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/dbf_facts.h"
#include "support/memory_files.h"

namespace tabvert::dbf {
namespace {

using testing::DbfBuilder;
using testing::MemoryInputFile;

// Replaces only the table's file and leaves its other members as the last read left them, which
// the tests for leftovers depend on. Only version 3 is accepted unless the caller passes
// Versions::kAll.
platform::Result<HeaderCheck> Read(Table& table, std::vector<std::uint8_t> bytes,
                                   Versions versions = Versions::kDbaseThree) {
  table.file = std::make_unique<MemoryInputFile>(std::move(bytes));
  return ReadHeader(table, versions);
}

// Gives one letter per counted field, in table order, so that a whole layout compares as one
// string.
std::string TypesOf(const Table& table) {
  std::string types;
  for (int i = 1; i <= table.FieldCount; ++i) {
    types.push_back(static_cast<char>(table.FieldDescriptors[static_cast<std::size_t>(i)].type));
  }
  return types;
}

// Keeps the whole fixed-width name, NUL padding included, so an expected short name must be padded
// to 11 bytes or the result cut at its first NUL.
std::string NameOf(const DbfFieldDescriptor& descriptor) {
  return std::string(descriptor.name.begin(), descriptor.name.end());
}

// Holds after a refusal and after a read error alike. The descriptors must be quite empty, without
// even the unused element 0 that an accepted table with no fields keeps.
void ExpectNothingLeft(const Table& table) {
  EXPECT_EQ(table.header.version, 0);
  EXPECT_EQ(table.header.year, 0);
  EXPECT_EQ(table.header.record_count, 0);
  EXPECT_EQ(table.header.header_length, 0);
  EXPECT_EQ(table.header.record_length, 0);
  EXPECT_EQ(table.FieldCount, 0);
  EXPECT_TRUE(table.FieldDescriptors.empty());
}

TEST(ReadHeaderTest, DecodesTheHeaderLittleEndianAndEveryDescriptor) {
  std::vector<std::uint8_t> bytes = DbfBuilder()
                                        .Date(93, 12, 24)
                                        .Field("NAME", 'C', 20)
                                        .Field("AMOUNT", 'N', 10, 2)
                                        .Field("ELEVENCHARS", 'L', 1)
                                        .Record({"Smith", "12.50", "T"})
                                        .Bytes();
  // Values whose bytes differ, so that a swapped byte order shows.
  bytes[4] = 0x04;
  // Bytes 4 to 7 are the record count, low byte first: 04 03 02 01 must read as 0x01020304, where
  // a swapped order would give 0x04030201.
  bytes[5] = 0x03;
  bytes[6] = 0x02;
  bytes[7] = 0x01;
  // Bytes 10 and 11 are the record length. Bytes 8 and 9 stay as built, because they hold the
  // header length, from which the field count is worked out.
  bytes[10] = 0x34;
  bytes[11] = 0x12;
  // The first descriptor starts at byte 32, with the field length at its offset 16 and the decimal
  // count at offset 17.
  bytes[32 + 16] = 0xFF;  // a length above 127 stays unsigned
  bytes[32 + 17] = 0x80;

  Table table;
  // Accepted although the file holds a single record: a count larger than the file can hold is no
  // reason to refuse the header.
  ASSERT_EQ(Read(table, bytes), HeaderCheck::kAccepted);
  EXPECT_EQ(table.header.version, 3);
  EXPECT_EQ(table.header.year, 93);
  EXPECT_EQ(table.header.month, 12);
  EXPECT_EQ(table.header.day, 24);
  EXPECT_EQ(table.header.record_count, 0x01020304);
  // The 32 bytes of the header proper, three descriptors of 32 bytes and the terminator: 129.
  EXPECT_EQ(table.header.header_length, 4 * 32 + 1);
  EXPECT_EQ(table.header.record_length, 0x1234);
  ASSERT_EQ(table.FieldCount, 3);
  ASSERT_EQ(table.FieldDescriptors.size(), 4u);  // element 0 unused
  EXPECT_EQ(NameOf(table.FieldDescriptors[1]), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(table.FieldDescriptors[1].type, 'C');
  EXPECT_EQ(table.FieldDescriptors[1].length, 255);
  EXPECT_EQ(table.FieldDescriptors[1].decimal_count, 128);
  EXPECT_EQ(table.FieldDescriptors[2].type, 'N');
  EXPECT_EQ(table.FieldDescriptors[2].length, 10);
  EXPECT_EQ(table.FieldDescriptors[2].decimal_count, 2);
  // Eleven characters fill the name completely, so there is no NUL to end it.
  EXPECT_EQ(NameOf(table.FieldDescriptors[3]), "ELEVENCHARS");
  EXPECT_EQ(table.FieldDescriptors[3].type, 'L');
}

// The count is the header length divided by 32, rounded down, less one for the header proper. 63
// gives 1 - 1 = 0 fields and 64 gives 2 - 1 = 1, so the terminator byte is not needed for the last
// field to count.
TEST(ReadHeaderTest, FieldCountComesFromTheHeaderLength) {
  struct Case {
    std::int16_t header_length;
    std::int16_t field_count;
  };
  for (const Case& c : {Case{65, 1}, Case{97, 2}, Case{33, 0}, Case{63, 0}, Case{64, 1},
                        Case{32, 0}, Case{96, 2}, Case{129, 3}}) {
    SCOPED_TRACE(c.header_length);
    // Three descriptors are always there, whatever the header claims.
    const auto bytes =
        DbfBuilder().CharacterFields(3).HeaderLength(c.header_length).Record({"a"}).Bytes();
    Table table;
    ASSERT_EQ(Read(table, bytes), HeaderCheck::kAccepted);
    EXPECT_EQ(table.FieldCount, c.field_count);
    EXPECT_EQ(table.FieldDescriptors.size(), static_cast<std::size_t>(c.field_count) + 1);
  }
}

TEST(ReadHeaderTest, AcceptsWhatIsOddButReadable) {
  // One table serves all three reads, so the later counts also show that a new header replaces the
  // fields of the one before.
  Table table;
  // More field bytes than a record holds: the record decoding copes with it.
  EXPECT_EQ(Read(table, DbfBuilder().CharacterFields(2).RecordLength(5).Bytes()),
            HeaderCheck::kAccepted);
  EXPECT_EQ(table.header.record_length, 5);
  // The terminator is not needed: the file may end right after the last descriptor.
  EXPECT_EQ(Read(table, DbfBuilder().CharacterFields(2).TruncateTo(96).Bytes()),
            HeaderCheck::kAccepted);
  // 96 bytes are the header proper and two descriptors, with nothing left for a terminator.
  EXPECT_EQ(table.FieldCount, 2);
  // A table without fields.
  EXPECT_EQ(Read(table, DbfBuilder().TruncateTo(33).Bytes()), HeaderCheck::kAccepted);
  EXPECT_EQ(table.FieldCount, 0);
  EXPECT_EQ(table.FieldDescriptors.size(), 1u);
}

TEST(ReadHeaderTest, RefusesOtherFormatsAndDamagedHeadersSayingWhyAndLeavingNothingBefore) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    HeaderCheck why;
  };
  constexpr HeaderCheck kVersion = HeaderCheck::kVersionNotAccepted;
  constexpr HeaderCheck kCut = HeaderCheck::kCutInsideHeader;
  constexpr HeaderCheck kBelow = HeaderCheck::kHeaderBelowItself;
  const std::vector<Case> cases = {
      {"dBASE III with memo", DbfBuilder().Version(0x83).CharacterFields(2).Bytes(), kVersion},
      {"dBASE 7", DbfBuilder().Version(0x04).CharacterFields(2).Bytes(), kVersion},
      {"version 0", DbfBuilder().Version(0).CharacterFields(2).Bytes(), kVersion},
      {"empty file", {}, kCut},
      {"31 bytes", DbfBuilder().CharacterFields(2).TruncateTo(31).Bytes(), kCut},
      {"header length 31", DbfBuilder().CharacterFields(2).HeaderLength(31).Bytes(), kBelow},
      {"header length 0", DbfBuilder().CharacterFields(2).HeaderLength(0).Bytes(), kBelow},
      // The length is unsigned: 0xFFFF and 0x8000 announce descriptors the file does not hold.
      {"header length 65535", DbfBuilder().CharacterFields(2).HeaderLength(-1).Bytes(), kCut},
      {"header length 32768", DbfBuilder().CharacterFields(2).HeaderLength(-32768).Bytes(), kCut},
      {"cut inside the descriptors", DbfBuilder().CharacterFields(3).TruncateTo(127).Bytes(), kCut},
      {"header length past the end",
       DbfBuilder().CharacterFields(2).HeaderLength(32767).Record({"x", "y"}).Bytes(), kCut},
      {"record length 0", DbfBuilder().CharacterFields(2).RecordLength(0).Bytes(),
       HeaderCheck::kNoRecordLength},
      {"record count 0xFFFFFFFF",
       DbfBuilder().CharacterFields(1).Record({"a"}).Record({"b"}).RecordCount(-1).Bytes(),
       HeaderCheck::kNegativeRecordCount},
      {"record count -2^31", DbfBuilder().CharacterFields(1).RecordCount(INT32_MIN).Bytes(),
       HeaderCheck::kNegativeRecordCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table;
    ASSERT_EQ(Read(table, DbfBuilder().Date(95, 7, 26).CharacterFields(5).Record({"a"}).Bytes()),
              HeaderCheck::kAccepted);
    EXPECT_EQ(Read(table, c.bytes), c.why);
    ExpectNothingLeft(table);
  }
}

TEST(ReadHeaderTest, AReadErrorIsTheFilesErrorNotARefusal) {
  const auto bytes = DbfBuilder().CharacterFields(3).Record({"a"}).Bytes();
  // Offsets 0 and 20 lie in the header proper, 32 and 100 among the descriptors, so both stages of
  // reading meet the error.
  for (const std::uint64_t fail_from : {0u, 20u, 32u, 100u}) {
    SCOPED_TRACE(fail_from);
    Table table;
    ASSERT_EQ(Read(table, DbfBuilder().CharacterFields(5).Bytes()), HeaderCheck::kAccepted);
    auto file = std::make_unique<MemoryInputFile>(bytes);
    file->FailReadsFrom(fail_from).Named("T.DBF");
    table.file = std::move(file);
    // Called directly, because Read would put a file of its own in place of the failing one.
    const platform::Result<HeaderCheck> check = ReadHeader(table);
    ASSERT_FALSE(check);
    EXPECT_EQ(platform::Describe(check.error()), "T.DBF: Input/output error");
    ExpectNothingLeft(table);
  }
  // The records are not read here.
  auto file = std::make_unique<MemoryInputFile>(bytes);
  // Byte 129 is the first after the terminator, where the records begin. Acceptance shows that
  // ReadHeader stops before it.
  file->FailReadsFrom(4 * 32 + 1);
  Table table;
  table.file = std::move(file);
  EXPECT_EQ(ReadHeader(table), HeaderCheck::kAccepted);
}

// A character field's decimal count is the high byte of its length when the record length adds
// up only by that reading; otherwise both bytes mean what they always did.
TEST(ReadHeaderTest, ACharacterFieldIsLongerThan255WhenTheRecordLengthSaysSo) {
  struct Case {
    const char* what;
    DbfBuilder table;
    std::vector<std::uint16_t> lengths;
    std::vector<std::uint8_t> decimals;
  };
  Case cases[] = {
      {"300 bytes: 2C 01",
       DbfBuilder().Field("REMARKS", 'C', 300).Field("AMOUNT", 'N', 6, 1).Field("CITY", 'C', 8),
       {300, 6, 8},
       {0, 1, 0}},
      {"two long fields and a short one with no decimals",
       DbfBuilder().Field("A", 'C', 256).Field("B", 'C', 8).Field("C", 'C', 1000),
       {256, 8, 1000},
       {0, 0, 0}},
      // A decimal count left in a character field by its writer, as the record length tells.
      {"decimals the record length does not count",
       DbfBuilder().Field("CODE", 'C', 8, 2).Field("AMOUNT", 'N', 6, 1),
       {8, 6},
       {2, 1}},
      {"a record length that fits neither reading",
       DbfBuilder().Field("REMARKS", 'C', 300).Field("CITY", 'C', 8).RecordLength(200),
       {44, 8},
       {1, 0}},
      // Only character fields: a numeric field's decimal count is its decimals.
      {"a numeric field whose 16-bit reading would add up",
       DbfBuilder().Field("AMOUNT", 'N', 10, 1).RecordLength(1 + 10 + 256),
       {10},
       {1}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int version : {0x03, 0x30, 0x32, 0xF5}) {
      SCOPED_TRACE(version);
      c.table.Version(static_cast<std::uint8_t>(version))
          .HeaderPadding(version == 0x30 || version == 0x32 ? 263 : 0);
      Table table;
      ASSERT_EQ(Read(table, c.table.Bytes(), Versions::kAll), HeaderCheck::kAccepted);
      ASSERT_EQ(table.FieldCount, static_cast<int>(c.lengths.size()));
      for (std::size_t i = 0; i < c.lengths.size(); ++i) {
        EXPECT_EQ(table.FieldDescriptors[i + 1].length, c.lengths[i]);
        EXPECT_EQ(table.FieldDescriptors[i + 1].decimal_count, c.decimals[i]);
      }
    }
  }
}

// The real tables: what each header says, worked out here from the bytes.
TEST(ReadHeaderTest, ReadsTheCorpusAsItsHeadersDescribeIt) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  int accepted = 0;
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TABVERT_CORPUS_DIR)) {
    if (entry.path().extension() != ".dbf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 32u);
    const testing::DbfFacts facts = testing::DescribeDbf(bytes);
    Table table;
    const platform::Result<HeaderCheck> check = Read(table, bytes);
    const bool reject = entry.path().filename().string().starts_with("reject_");
    EXPECT_EQ(reject, facts.version != 3);
    if (facts.version != 3) {
      EXPECT_EQ(check, HeaderCheck::kVersionNotAccepted);
      ++refused;
      continue;
    }
    ASSERT_EQ(check, HeaderCheck::kAccepted);
    ++accepted;
    EXPECT_EQ(table.header.record_count, facts.record_count);
    EXPECT_EQ(table.header.record_length, facts.record_length);
    ASSERT_EQ(table.FieldCount, facts.field_count);  // header lengths all below 32768 here
    for (int i = 1; i <= table.FieldCount; ++i) {
      const DbfFieldDescriptor& d = table.FieldDescriptors[static_cast<std::size_t>(i)];
      const testing::DbfFieldFacts& field = facts.fields[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(NameOf(d), field.name);
      EXPECT_EQ(d.type, field.type);
      EXPECT_EQ(d.length, field.length);
      EXPECT_EQ(d.decimal_count, field.decimal_count);
    }
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

TEST(ReadHeaderTest, KnowsSomeCorpusTablesByTheirDocumentedShape) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* file;
    std::int32_t records;
    std::string types;
  };
  const Case cases[] = {
      {"harbour_test.dbf", 500, "CCCCCCDLNNC"},
      {"people.dbf", 3, "CD"},
      {"godbf_valid.dbf", 3, "LCDNF"},
      {"zero_fields.dbf", 0, ""},
      // The header length covers a block of padding after the terminator: not a field.
      {"padding_after_field_defns.dbf", 1, "CC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::filesystem::path(TABVERT_CORPUS_DIR) / c.file, std::ios::binary);
    Table table;
    ASSERT_EQ(Read(table, {std::istreambuf_iterator<char>(in), {}}), HeaderCheck::kAccepted);
    EXPECT_EQ(table.header.record_count, c.records);
    std::string types;
    for (int i = 1; i <= table.FieldCount; ++i) {
      types.push_back(static_cast<char>(table.FieldDescriptors[static_cast<std::size_t>(i)].type));
    }
    EXPECT_EQ(types, c.types);
  }
}

// Every version the commands read, with its layout; version 3 alone when only it is accepted.
TEST(ReadHeaderTest, ReadsEachVersionByItsLayoutWhenAllAreAccepted) {
  struct Case {
    std::uint8_t version;
    std::size_t padding;  // after the terminator: the Visual FoxPro backlink
    Dialect dialect;
    MemoLayout memo;
  };
  const Case cases[] = {
      {0x03, 0, Dialect::kDbaseThree, MemoLayout::kNone},
      {0x83, 0, Dialect::kDbase, MemoLayout::kDbaseThree},
      {0x8B, 0, Dialect::kDbase, MemoLayout::kDbaseFour},
      {0xF5, 0, Dialect::kFoxPro, MemoLayout::kFoxPro},
      {0x30, 263, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},
      {0x31, 263, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},
      {0x32, 263, Dialect::kVisualFoxPro, MemoLayout::kFoxPro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    DbfBuilder builder;
    builder.Version(c.version)
        .Field("NAME", 'C', 8)
        .Field("NOTES", 'M', 10)
        .HeaderPadding(c.padding);
    // The null flags of Visual FoxPro: a system field at the end, never shown or mapped.
    if (c.dialect == Dialect::kVisualFoxPro) builder.Field("_NullFlags", '0', 1).Flags(0x01);
    Table table;
    ASSERT_EQ(Read(table, builder.Bytes(), Versions::kAll), HeaderCheck::kAccepted);
    EXPECT_EQ(TypesOf(table), "CM");
    EXPECT_EQ(NameOf(table.FieldDescriptors[2]), std::string("NOTES\0\0\0\0\0\0", 11));
    EXPECT_EQ(table.dialect, c.dialect);
    EXPECT_EQ(table.memo, c.memo);
    EXPECT_EQ(Read(table, builder.Bytes()),
              c.version == 3 ? HeaderCheck::kAccepted : HeaderCheck::kVersionNotAccepted);
  }
  Table table;
  EXPECT_EQ(Read(table, DbfBuilder().Version(0x02).Field("A", 'C', 1).Bytes(), Versions::kAll),
            HeaderCheck::kVersionNotAccepted);
  ExpectNothingLeft(table);
}

// The wide header of 0x04 is 68 bytes: a file cut inside it is cut inside its header, even
// when the header announces no descriptors.
TEST(ReadHeaderTest, AWideHeaderCutShortIsRefused) {
  std::vector<std::uint8_t> bytes(69, 0);
  bytes[0] = 0x04;
  bytes[8] = 68;  // header length: the wide header, no descriptors
  bytes[10] = 1;  // record length
  bytes[68] = 0x0D;
  Table table;
  EXPECT_EQ(Read(table, bytes, Versions::kAll), HeaderCheck::kAccepted);
  EXPECT_EQ(table.FieldCount, 0);
  bytes.resize(67);
  EXPECT_EQ(Read(table, bytes, Versions::kAll), HeaderCheck::kCutInsideHeader);
  ExpectNothingLeft(table);
}

// The header length is unsigned: a dBASE 7 table of more than 681 fields is more than 32,767
// bytes of header, and still a table.
TEST(ReadHeaderTest, ReadsTheWideHeaderWithItsDriverNameAndAnyNumberOfFields) {
  const struct {
    int fields;
    std::string stored_name;
    std::string driver_name;
  } cases[] = {
      {2, "DB866RU0", "DB866RU0"},
      {681, "DBWINUS0", "DBWINUS0"},
      {682, "", ""},
      {1000, std::string("DB437US0\0junk", 14), "DB437US0"},
      {3, "DB850US0  ", "DB850US0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    Table table;
    ASSERT_EQ(Read(table, testing::DbaseSevenTable(c.fields, c.stored_name), Versions::kAll),
              HeaderCheck::kAccepted);
    EXPECT_EQ(table.header.header_length, 68 + 48 * c.fields + 1);
    EXPECT_EQ(table.FieldCount, c.fields);
    EXPECT_EQ(NameOf(table.FieldDescriptors.back()).substr(0, 1), "F");
    EXPECT_EQ(table.header.language_driver_name, c.driver_name);
  }
  // Cut inside the driver name: no header to read.
  std::vector<std::uint8_t> cut = testing::DbaseSevenTable(2, "DB866RU0");
  cut.resize(40);
  Table table;
  EXPECT_EQ(Read(table, cut, Versions::kAll), HeaderCheck::kCutInsideHeader);
}

// The real tables of the other versions, the wide descriptors of 0x04 among them.
TEST(ReadHeaderTest, ReadsTheCorpusTablesOfTheOtherVersions) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* file;
    std::int32_t records;
    std::string types;  // the first ones
    int fields;
    std::string first_name;
  };
  const Case cases[] = {
      {"reject_04.dbf", 6, "I", 1, "INT"},
      {"reject_30.dbf", 3, "CDM", 3, ""},
      {"reject_83.dbf", 3, "CDLMNM", 6, ""},
      {"reject_83_agencias.dbf", 0, "NCCCCCCCCCCCCCCMMCNC", 102, ""},
      {"reject_8b.dbf", 3, "CDLMNMF", 7, ""},
      {"reject_f5.dbf", 3, "CDLMNMFG", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::filesystem::path(TABVERT_CORPUS_DIR) / c.file, std::ios::binary);
    Table table;
    ASSERT_EQ(Read(table, {std::istreambuf_iterator<char>(in), {}}, Versions::kAll),
              HeaderCheck::kAccepted);
    EXPECT_EQ(table.header.record_count, c.records);
    EXPECT_EQ(table.FieldCount, c.fields);
    // Compares only as many letters as the case lists, since one table has 102 fields. The full
    // number is checked separately above.
    EXPECT_EQ(TypesOf(table).substr(0, c.types.size()), c.types);
    // An empty first_name means that the case does not check the name.
    if (!c.first_name.empty()) {
      // c_str() ends the name at its first NUL, so the padding need not be spelled out in the
      // case.
      EXPECT_EQ(NameOf(table.FieldDescriptors[1]).c_str(), std::string(c.first_name));
    }
  }
}

}  // namespace
}  // namespace tabvert::dbf
