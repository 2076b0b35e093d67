// Whole conversion runs of tables built here and of the real tables of the corpus, into
// contact files held in memory, including the ways writing can fail; what the run tells its
// observer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "platform/posix_file_system.h"
#include "support/contact_files.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/dbf_facts.h"
#include "support/memory_files.h"

namespace tabvert::contact {
namespace {

using testing::Bytes;
using testing::ClearRecord;
using testing::Contact;
using testing::ContactAt;
using testing::CountedTable;
using testing::DbfBuilder;
using testing::kRecordSize;
using testing::MemoryContactFiles;
using testing::MemoryInputFile;
using testing::Padded;

constexpr const char* kOutputName = "C:\\DATA\\T.KRV";

// Each step of a run as a word, "read/total" for progress.
class RecordingObserver : public ConversionObserver {
 public:
  void Counting() override { steps.push_back("counting"); }
  void Writing() override { steps.push_back("writing"); }
  void Progress(std::int32_t read, std::int32_t total) override {
    steps.push_back(std::to_string(read) + "/" + std::to_string(total));
  }

  std::vector<std::string> steps;
};

class ConvertRecordsTest : public ::testing::Test {
 protected:
  Conversion Convert(Bytes table_bytes, const FieldMap& map) {
    return Convert(std::make_unique<MemoryInputFile>(std::move(table_bytes)), map);
  }
  Conversion Convert(std::unique_ptr<platform::InputFile> input, const FieldMap& map) {
    table_.file = std::move(input);
    table_.name = "C:\\DATA\\T.DBF";
    EXPECT_EQ(dbf::ReadHeader(table_, dbf::Versions::kAll), dbf::HeaderCheck::kAccepted);
    table_.code_page = code_page_;
    return ConvertRecords(table_, map, files_, kOutputName, platform::Replacing::kNothing,
                          observer_);
  }

  std::string code_page_;  // what the table's text is recoded from; empty: as stored
  dbf::Table table_;
  MemoryContactFiles files_;
  RecordingObserver observer_;
};
TEST_F(ConvertRecordsTest, LiveRecordsBecomeDenselyNumberedContactsWithTheirMappedValues) {
  DbfBuilder builder;
  builder.Field("COMPANY", 'C', 14)
      .Field("FIRST", 'C', 8)
      .Field("CAT", 'N', 5, 1)
      .Field("SINCE", 'D', 8)
      .Field("ACTIVE", 'L', 1)
      .Field("STATE", 'C', 10)
      .Field("NUMBER", 'N', 6)
      .Field("NOTE", 'C', 4);
  builder.Record({"  Acme Tools  ", "Ann", "12.9", "19931224", "T", "Michigan", "65537", "x"})
      .Record({"Gone Ltd", "Bob", "5", "20000101", "F", "OH", "7", "y"}, true)
      .Record({"", "Cy", "-3", "", "N", "", "9999", ""});
  // CAT to the category, FIRST appended after COMPANY, the date to the ID number, the logical
  // to Street2, the state to its 2 cells, NUMBER to user number 1, NOTE to the record number
  // (which it cannot change) and to nothing.
  const FieldMap map{0, 4, 4, 2, 3, 9, 11, 16, 1};
  const Conversion conversion = Convert(builder.Bytes(), map);

  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 2);
  EXPECT_EQ(conversion.records_announced, 3);
  EXPECT_EQ(conversion.records_held, 3);
  EXPECT_EQ(files_.created_name, kOutputName);
  EXPECT_TRUE(files_.file.committed);
  ASSERT_EQ(files_.file.bytes.size(), 2 * kRecordSize);

  Bytes first = ClearRecord();
  first[0] = 1;
  first[2] = 12;                                          // 12.9 cut to 12
  std::copy_n("12/24/93", 8, first.begin() + 4);          // ID number
  std::copy_n("Acme Tools Ann", 14, first.begin() + 16);  // company
  std::copy_n("-1", 2, first.begin() + 131);              // Street2
  std::copy_n("Mi", 2, first.begin() + 186);              // state
  first[234] = 1;                                         // 65537 cut to 16 bits
  EXPECT_EQ(Bytes(files_.file.bytes.begin(), files_.file.bytes.begin() + kRecordSize), first);

  const Contact second = ContactAt(files_.file.bytes, 1);
  EXPECT_EQ(second.Number(), 2);                      // the deleted record leaves no gap
  EXPECT_EQ(second.Integer(2, 2), 0);                 // -3 is out of range
  EXPECT_EQ(second.Text(4, 12), Padded("/  /", 12));  // a blank date
  EXPECT_EQ(second.Text(16, 30), Padded("Cy", 30));   // no blank before it
  EXPECT_EQ(second.Text(131, 25), Padded("0", 25));
  EXPECT_EQ(second.Text(186, 2), "  ");
  EXPECT_EQ(second.Integer(234, 2), 9999);
}

TEST_F(ConvertRecordsTest, TextIsRecodedBeforeItIsTrimmedAndCutAndOnlyTextIs) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 12).Field("STATE", 'C', 4).Field("CAT", 'N', 4);
  // Two-byte letters fill STATE: cut to the 2 cells of the state before recoding, only the
  // first would remain, as its two UTF-8 bytes.
  builder.Record({"  Caf\xC3\xA9  ", "\xC3\xA9\xC3\xA9", "12"})
      .Record({"\xC5\x99\xE6\xB5\x8B", "ab", "7"})
      .Record({"\xC5\x99\xC5\x99", "", ""}, true);
  code_page_ = "UTF-8";
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4, 11, 2});

  ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  ASSERT_EQ(conversion.RecordsTransferred, 2);
  const Contact first = ContactAt(files_.file.bytes, 0);
  EXPECT_EQ(first.Text(16, 30), Padded("Caf\x82", 30));
  EXPECT_EQ(first.Text(186, 2), "\x82\x82");
  EXPECT_EQ(first.Integer(2, 2), 12);
  const Contact second = ContactAt(files_.file.bytes, 1);
  EXPECT_EQ(second.Text(16, 30), Padded("r?", 30));  // r caron's plain form, a CJK character
  EXPECT_EQ(second.Integer(2, 2), 7);
  // The deleted record's letters are not counted: they went nowhere.
  EXPECT_EQ(conversion.characters_replaced, 2);
}

// Each count of what did not go over whole, from a table that loses only that: the values of
// mapped fields of live records alone count, and each value at most once per way it was lost.
TEST_F(ConvertRecordsTest, CountsWhatDidNotGoOverWhole) {
  struct Case {
    const char* what;
    DbfBuilder table;
    FieldMap map;
    std::int32_t cut = 0;
    std::int32_t out_of_range = 0;
    std::int32_t not_dates = 0;
  };
  const std::string day_minus_one = std::string("\xFF\xFF\xFF\xFF") + std::string(4, '\0');
  const std::string day_of_2000 = std::string("\x59\x68\x25\x00") + std::string(4, '\0');
  const std::string int_max = "\xFF\xFF\xFF\x7F";
  const Case cases[] = {
      {"replacing text longer than its field; a deleted or unmapped one is not counted",
       DbfBuilder()
           .Field("STATE", 'C', 10)
           .Field("NOTE", 'C', 40)
           .Record({"Michigan", std::string(40, 'x')})
           .Record({"MI"})
           .Record({"Ohio"}, true),
       {0, 11, 0},
       1},
      {"appending past the width, or onto a full field; an exact fit and an empty value are not",
       DbfBuilder()
           .Field("A", 'C', 12)
           .Field("B", 'C', 6)
           .Record({"ABCDEFGHIJ", "KLMNOP"})
           .Record({"ABCDEFGHIJKL", ""})
           .Record({"ABCDEFGHIJKL", "X"})
           .Record({"ABCDE", "FGHIJK"}),
       {0, 3, 3},
       2},
      {"16-bit numbers: above the range, negative, or in it only after the cut to 16 bits",
       DbfBuilder()
           .Field("USER1", 'N', 6)
           .Record({"9999"})
           .Record({"10000"})
           .Record({"65537"})
           .Record({"-3"})
           .Record({"0"})
           .Record({""})
           .Record({"12.9"}),
       {0, 16},
       0,
       3},
      {"32-bit numbers: above the range, or back in it after the wrap at 32 bits",
       DbfBuilder()
           .Field("USER4", 'C', 10)
           .Record({"999999999"})
           .Record({"1000000000"})
           .Record({"4294967297"})
           .Record({"abc"}),
       {0, 21},
       0,
       2},
      {"numbers too wide for the numeric mask, whatever field they go to",
       DbfBuilder()
           .Field("BIG", 'N', 12)
           .Field("SMALL", 'N', 12)
           .Record({"123456789", "12345678"})
           .Record({"-12345678", "-1234567"}),
       {0, 4, 5},
       0,
       2},
      {"dates: not of the calendar or not digits; blank ones and real days are not counted",
       DbfBuilder()
           .Field("WHEN", 'D', 8)
           .Record({"19931224"})
           .Record({""})
           .Record({"20000229"})
           .Record({"19000229"})
           .Record({"19931301"})
           .Record({"1993 224"}),
       {0, 5},
       0,
       0,
       3},
      {"binary numbers and date-times of the other versions",
       DbfBuilder()
           .Version(0x30)
           .HeaderPadding(263)
           .Field("N", 'I', 4)
           .Field("T", 'T', 8)
           .Record({int_max, day_minus_one})
           .Record({std::string(4, '\0'), std::string(8, '\0')})
           .Record({std::string("\x01\0\0\0", 4), day_of_2000}),
       {0, 4, 5},
       0,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion conversion = Convert(c.table.Bytes(), c.map);
    ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
    EXPECT_EQ(conversion.values_cut, c.cut);
    EXPECT_EQ(conversion.numbers_out_of_range, c.out_of_range);
    EXPECT_EQ(conversion.dates_not_dates, c.not_dates);
  }
}

// A Visual FoxPro record's null flags: one bit for each nullable field and, first, one for each
// variable-length field, in field order. A null value stores as an empty one whatever its bytes
// hold; a set length bit takes the value's length from the field's last byte.
TEST_F(ConvertRecordsTest, NullValuesOfVisualFoxProAreEmptyAndVariableLengthsAreHonoured) {
  DbfBuilder builder;
  builder.Version(0x30)
      .HeaderPadding(263)
      .Field("NAME", 'C', 6)
      .Flags(0x02)  // bit 0
      .Field("CITY", 'C', 5)
      .Field("NICK", 'V', 6)
      .Flags(0x02)  // length bit 1, null bit 2
      .Field("AGE", 'N', 3)
      .Flags(0x02)  // bit 3
      .Field("_NullFlags", '0', 1)
      .Flags(0x05);
  builder.Record({"Ann", "X", std::string("Bo\0\0\0\x02", 6), "42", "\x02"})
      .Record({"junk", "Y", "junk", "-5", "\x0D"})
      .Record({"Cy", "Z", "Cyrus!", "7", std::string(1, '\0')});
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 6, 10, 5, 16});

  ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  ASSERT_EQ(table_.FieldCount, 4);  // the null flags are no field to map
  ASSERT_EQ(conversion.RecordsTransferred, 3);
  const struct {
    std::string last, city, first;
    std::int32_t user1;
  } expected[] = {{"Ann", "X", "Bo", 42}, {"", "Y", "", 0}, {"Cy", "Z", "Cyrus!", 7}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Contact contact = ContactAt(files_.file.bytes, i);
    EXPECT_EQ(contact.Text(66, 20), Padded(expected[i].last, 20));
    EXPECT_EQ(contact.Text(156, 30), Padded(expected[i].city, 30));
    EXPECT_EQ(contact.Text(46, 20), Padded(expected[i].first, 20));
    EXPECT_EQ(contact.Integer(234, 2), expected[i].user1);
  }
  EXPECT_EQ(conversion.numbers_out_of_range, 0);  // the null AGE of -5 was never read
}

// A table of version 0x32 holds varchar, varbinary and blob fields and reads as the other
// Visual FoxPro tables do: a varchar gives its text of its real length, or the whole field when
// its length bit is clear, and none when it is null; varbinary and blob values are bytes, which
// no contact shows. The length bits come first, in field order, then the null bits.
TEST_F(ConvertRecordsTest, AVisualFoxProTableWithVarcharAndBlobFieldsIsRead) {
  DbfBuilder builder;
  builder.Version(0x32)
      .HeaderPadding(263)
      .Field("NICK", 'V', 6)
      .Flags(0x02)  // length bit 0, null bit 1
      .Field("CODE", 'Q', 4)
      .Flags(0x04)  // length bit 2
      .Field("PHOTO", 'W', 4)
      .Flags(0x04)
      .Field("AGE", 'N', 3)
      .Flags(0x02)  // null bit 3
      .Field("CITY", 'C', 5)
      .Field("_NullFlags", '0', 1)
      .Flags(0x05);
  builder
      .Record({std::string("Bo\0\0\0\x02", 6), std::string("ab\0\x02", 4),
               std::string("\x01\0\0\0", 4), "42", "Oslo", "\x05"})
      .Record({"Cyrus!", "abcd", std::string(4, '\0'), "7", "Rome", std::string(1, '\0')})
      .Record({"junk!!", "abcd", std::string(4, '\0'), "-5", "Bern", "\x0A"});
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 5, 7, 8, 16, 10});

  ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(table_.dialect, dbf::Dialect::kVisualFoxPro);
  ASSERT_EQ(table_.FieldCount, 5);
  ASSERT_EQ(conversion.RecordsTransferred, 3);
  const struct {
    std::string first, city;
    std::int32_t user1;
  } expected[] = {{"Bo", "Oslo", 42}, {"Cyrus!", "Rome", 7}, {"", "Bern", 0}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Contact contact = ContactAt(files_.file.bytes, i);
    EXPECT_EQ(contact.Text(46, 20), Padded(expected[i].first, 20));
    EXPECT_EQ(contact.Text(86, 20), Padded("", 20));   // varbinary
    EXPECT_EQ(contact.Text(106, 25), Padded("", 25));  // blob
    EXPECT_EQ(contact.Integer(234, 2), expected[i].user1);
    EXPECT_EQ(contact.Text(156, 30), Padded(expected[i].city, 30));
  }
  EXPECT_EQ(conversion.memo_values_lost, 0);
}

// A character field of 300 bytes keeps its length's high byte in the decimal count: every field
// after it is read where it lies.
TEST_F(ConvertRecordsTest, FieldsAfterACharacterFieldLongerThan255AreReadWhereTheyLie) {
  DbfBuilder builder;
  builder.Field("REMARKS", 'C', 300)
      .Field("AMOUNT", 'N', 6, 1)
      .Field("SINCE", 'D', 8)
      .Field("ACTIVE", 'L', 1)
      .Field("CITY", 'C', 8);
  const std::string remarks = std::string(290, 'r') + "0123456789";
  builder.Record({remarks, "12.5", "19931224", "T", "Oslo"})
      .Record({"short", "3", "20200220", "F", "Rome"});
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4, 16, 3, 9, 10});

  ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  ASSERT_EQ(table_.FieldDescriptors[1].length, 300);
  ASSERT_EQ(conversion.RecordsTransferred, 2);
  const struct {
    std::string company, id, street2, city;
    std::int32_t user1;
  } expected[] = {{std::string(30, 'r'), "12/24/93", "-1", "Oslo", 12},
                  {"short", "02/20/20", "0", "Rome", 3}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Contact contact = ContactAt(files_.file.bytes, i);
    EXPECT_EQ(contact.Text(16, 30), Padded(expected[i].company, 30));
    EXPECT_EQ(contact.Integer(234, 2), expected[i].user1);
    EXPECT_EQ(contact.Text(4, 12), Padded(expected[i].id, 12));
    EXPECT_EQ(contact.Text(131, 25), Padded(expected[i].street2, 25));
    EXPECT_EQ(contact.Text(156, 30), Padded(expected[i].city, 30));
  }
  EXPECT_EQ(conversion.values_cut, 1);  // the remarks, cut to the company's 30 places
  EXPECT_EQ(conversion.dates_not_dates, 0);
}

TEST_F(ConvertRecordsTest, TwoFieldsOnOneTargetAppendOrReplaceInEveryRecord) {
  // Long values first, then shorter and empty ones: nothing of a record reaches the next.
  DbfBuilder builder;
  builder.Field("A", 'C', 12).Field("B", 'C', 6).Field("ZIP", 'C', 10).Field("ZIP4", 'C', 4);
  builder.Record({"LONG COMPANY", "TOOLS", "12345-6789", "99"})
      .Record({"X", "", "1", ""})
      .Record({"", "Y", "", "7"});
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4, 4, 12, 12});
  ASSERT_EQ(conversion.RecordsTransferred, 3);
  const struct {
    std::string company;
    std::string zip;
  } expected[] = {{"LONG COMPANY TOOLS", "99"}, {"X", ""}, {"Y", "7"}};
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Contact contact = ContactAt(files_.file.bytes, n);
    EXPECT_EQ(contact.Text(16, 30), Padded(expected[n].company, 30));
    EXPECT_EQ(contact.Text(188, 10), Padded(expected[n].zip, 10));
  }
}

TEST_F(ConvertRecordsTest, FieldsPastTheRecordTextAreCutShortOrEmpty) {
  // The descriptors add up to 1 + 5 + 5 + 5 bytes, the records to 9: the second field keeps
  // three bytes and the third starts beyond the record.
  DbfBuilder builder;
  builder.Field("A", 'C', 5).Field("B", 'C', 5).Field("C", 'N', 5).RecordLength(9);
  builder.RawRecord(" AAAAABBB").RawRecord(" 12345678");
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 3, 4, 19});
  EXPECT_EQ(conversion.RecordsTransferred, 2);
  ASSERT_EQ(files_.file.bytes.size(), 2 * kRecordSize);
  const Contact first = ContactAt(files_.file.bytes, 0);
  EXPECT_EQ(first.Text(4, 12), Padded("AAAAA", 12));
  EXPECT_EQ(first.Text(16, 30), Padded("BBB", 30));
  EXPECT_EQ(first.Text(240, 12), Padded("0.0000", 12));  // an empty numeric text is 0
  const Contact second = ContactAt(files_.file.bytes, 1);
  EXPECT_EQ(second.Text(4, 12), Padded("12345", 12));
  EXPECT_EQ(second.Text(16, 30), Padded("678", 30));
}

TEST_F(ConvertRecordsTest, AFailedCommitIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"});
  files_.file.FailCommit();
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kWriting);
  EXPECT_EQ(platform::Describe(conversion.failure.error), "C:\\DATA\\T.KRV: Input/output error");
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_FALSE(files_.file.committed);
}

TEST_F(ConvertRecordsTest, AContactFileThatCannotBeCreatedIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"});
  files_.create_errno = EACCES;
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kCreating);
  EXPECT_EQ(platform::Describe(conversion.failure.error), "C:\\DATA\\T.KRV: Permission denied");
  EXPECT_EQ(conversion.RecordsTransferred, 0);
}

TEST_F(ConvertRecordsTest, ATableThatCannotBeReadIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"}).Record({"TWO"}).Record({"THREE"});
  const Bytes bytes = builder.Bytes();
  auto input = std::make_unique<MemoryInputFile>(bytes);
  input->FailReadsFrom(builder.LayoutHeaderLength() + 7 + 3);  // inside the second record
  const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kReading);
  EXPECT_EQ(platform::Describe(conversion.failure.error), "C:\\DATA\\T.DBF: Input/output error");
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
}

// The byte after the last record may be the end-of-file marker or part of a record cut short:
// a read of it that fails is the run's failure, not a byte left out.
TEST_F(ConvertRecordsTest, AByteAfterTheRecordsThatCannotBeReadIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"}).Record({"TWO"}).RecordCount(3);
  const Bytes bytes = builder.Bytes();
  auto input = std::make_unique<MemoryInputFile>(bytes);
  input->FailReadsFrom(bytes.size() - 1);
  const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kReading);
  EXPECT_EQ(platform::Describe(conversion.failure.error), "C:\\DATA\\T.DBF: Input/output error");
  EXPECT_EQ(files_.creates, 0);
}

// A table that another program cuts short while it is converted: the records it no longer holds
// are no blanks to convert but a failure of the run, whether the cut comes while the records are
// converted, while a large table is counted, or between the two.
TEST_F(ConvertRecordsTest, ATableCutShortWhileItIsReadFailsTheRun) {
  struct Case {
    const char* what;
    int count;
    int deleted;
    int pass;        // the table is cut when this pass over its records begins (1 or 2)
    int cut_record;  // ...when that pass first reads at or past this record (from 0), to half
                     // its records
  };
  const Case cases[] = {
      {"while converting", 100, 0, 1, 0},
      {"while counting", 40'000, 20'000, 1, 30'000},
      {"between counting and converting", 40'000, 20'000, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_ = dbf::Table{};
    files_ = MemoryContactFiles{};
    const Bytes bytes = CountedTable(c.count, c.deleted);
    const std::size_t header_length = bytes.size() - 2 * static_cast<std::size_t>(c.count) - 1;
    const std::uint64_t cut_at = header_length + 2 * static_cast<std::uint64_t>(c.cut_record);
    auto input = std::make_unique<MemoryInputFile>(bytes);
    int pass = 0;
    bool cut = false;
    input->BeforeEachRead([&](std::uint64_t offset, Bytes& file) {
      if (offset == header_length) ++pass;
      if (pass == c.pass && offset >= cut_at && !cut) {
        file.resize(header_length + c.count);
        cut = true;
      }
    });
    const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
    EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
    EXPECT_EQ(conversion.failure.step, Conversion::Failure::Step::kReading);
    EXPECT_EQ(conversion.failure.error.kind, platform::Error::Kind::kFileShortened);
    EXPECT_EQ(conversion.failure.error.name, "C:\\DATA\\T.DBF");
    EXPECT_EQ(conversion.RecordsTransferred, 0);
    EXPECT_FALSE(files_.file.committed);
    EXPECT_EQ(files_.released, files_.creates == 1);
  }
}

// Records undeleted in place after a large table was counted: the run still never numbers more
// contacts than a contact file holds, and writes none of them.
TEST_F(ConvertRecordsTest, ATableThatGainsLiveRecordsAfterItWasCountedIsTooLarge) {
  const int count = 40'000;
  const Bytes bytes = CountedTable(count, count - 32'767);
  const std::size_t header_length = bytes.size() - 2 * static_cast<std::size_t>(count) - 1;
  auto input = std::make_unique<MemoryInputFile>(bytes);
  int pass = 0;
  input->BeforeEachRead([&](std::uint64_t offset, Bytes& file) {
    if (offset == header_length && ++pass == 2) file[header_length] = ' ';
  });
  const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kTooLarge);
  EXPECT_EQ(conversion.live_records, 32'768);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
}

// Counting stops at the first live record too many: the records far past it are never read,
// so a huge table is refused at once, however many records its header announces.
TEST_F(ConvertRecordsTest, CountingStopsAtTheFirstLiveRecordTooMany) {
  const int count = 200'000;
  const Bytes bytes = CountedTable(count, 0);
  auto input = std::make_unique<MemoryInputFile>(bytes);
  const std::size_t header_length = bytes.size() - 2 * static_cast<std::size_t>(count) - 1;
  input->FailReadsFrom(header_length + 2 * 100'000);
  const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kTooLarge);
  EXPECT_EQ(conversion.live_records, 32'768);
  EXPECT_EQ(files_.creates, 0);
}

TEST_F(ConvertRecordsTest, TellsTheObserverEachStepInTheOrderOfTheRun) {
  struct Case {
    const char* what;
    Bytes table;
    int create_errno;
    std::vector<std::string> first_steps;
    std::size_t steps;  // all of them
  };
  DbfBuilder three;
  three.Field("NAME", 'C', 6).Record({"ONE"}).Record({"TWO"}, true).Record({"THREE"});
  DbfBuilder none;
  none.Field("NAME", 'C', 6);
  const Case cases[] = {
      {"three records", three.Bytes(), 0, {"writing", "0/3", "3/3"}, 3},
      {"no records", none.Bytes(), 0, {"writing"}, 1},
      {"fifty records", CountedTable(50, 0), 0, {"writing", "0/50", "25/50", "50/50", "50/50"}, 5},
      {"too many to number", CountedTable(32'768, 0), 0, {"counting"}, 1},
      // Counted first, then progress every 25 records and once at the end.
      {"many, few live",
       CountedTable(32'769, 2),
       0,
       {"counting", "writing", "0/32769"},
       3 + 32'769 / 25 + 1},
      {"no contact file", three.Bytes(), EACCES, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer_.steps.clear();
    files_.create_errno = c.create_errno;
    Convert(c.table, FieldMap{0, 4});
    ASSERT_EQ(observer_.steps.size(), c.steps);
    EXPECT_EQ(std::vector<std::string>(
                  observer_.steps.begin(),
                  observer_.steps.begin() + static_cast<std::ptrdiff_t>(c.first_steps.size())),
              c.first_steps);
    if (c.steps > 5) {
      EXPECT_EQ(observer_.steps.back(), "32769/32769");
    }
  }
}

// --- The real tables of the corpus --------------------------------------------------------

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view TrimmedOfBlanksAndNuls(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A plain decimal text (blanks, a sign, digits, at most one point, then only blanks or NULs),
// as a number; false for anything else.
bool PlainDecimal(std::string_view text, double& value) {
  const std::string trimmed(TrimmedOfBlanksAndNuls(text));
  if (trimmed.empty() || trimmed.find_first_of("0123456789") == std::string::npos) return false;
  std::size_t i = trimmed[0] == '-' ? 1 : 0;
  bool point = false;
  for (; i < trimmed.size(); ++i) {
    if (trimmed[i] == '.' && !point) {
      point = true;
    } else if (trimmed[i] < '0' || trimmed[i] > '9') {
      return false;
    }
  }
  value = std::strtod(trimmed.c_str(), nullptr);
  return true;
}

TEST(ConvertRecordsCorpusTest, EveryAcceptedTableConvertsWhatItHolds) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  // Each table's first field of a type goes to a text field of its own, wide enough to read
  // the value back: C to the company (30), D to Street1 (25), L to Street2 (25), N to the city.
  struct Target {
    char type;
    std::int16_t number;
    std::size_t offset;
    std::size_t width;
  };
  const std::array<Target, 4> targets = {
      {{'C', 4, 16, 30}, {'D', 8, 106, 25}, {'L', 9, 131, 25}, {'N', 10, 156, 30}}};

  int converted = 0;
  int values_checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TABVERT_CORPUS_DIR)) {
    if (entry.path().extension() != ".dbf") continue;
    const Bytes bytes = ReadWholeFile(entry.path());
    // The layout, read here from the bytes apart from the program's reader.
    const testing::DbfFacts facts = testing::DescribeDbf(bytes);
    if (bytes.size() < 32 || facts.version != 3) continue;
    SCOPED_TRACE(entry.path().filename().string());

    auto files = platform::MakePosixFileSystem();
    dbf::Table table;
    auto opened = files->OpenForReading(entry.path().string());
    ASSERT_TRUE(opened) << platform::Describe(opened.error());
    table.file = std::move(opened).value();
    if (dbf::ReadHeader(table) != dbf::HeaderCheck::kAccepted) continue;

    const std::int32_t count = facts.record_count;
    const auto header_length = static_cast<std::size_t>(facts.header_length);
    const auto record_length = static_cast<std::size_t>(facts.record_length);
    const auto field_count = static_cast<std::size_t>(facts.field_count);
    ASSERT_LE(header_length + static_cast<std::size_t>(count) * record_length, bytes.size());
    struct Mapped {
      std::size_t position;
      std::size_t length;
      Target target;
    };
    std::vector<Mapped> mapped;
    FieldMap map(field_count + 1, 0);
    std::size_t position = 1;
    for (std::size_t f = 1; f <= field_count; ++f) {
      const std::uint8_t type = facts.fields[f - 1].type;
      const std::size_t length = facts.fields[f - 1].length;
      for (const Target& target : targets) {
        const bool taken = std::any_of(mapped.begin(), mapped.end(), [&](const Mapped& m) {
          return m.target.type == target.type;
        });
        if (type == target.type && !taken) {
          map[f] = target.number;
          mapped.push_back({position,
                            std::min(length, record_length - std::min(position, record_length)),
                            target});
        }
      }
      position += length;
    }

    MemoryContactFiles contact_files;
    ConversionObserver silent;
    const Conversion conversion =
        ConvertRecords(table, map, contact_files, "OUT.KRV", platform::Replacing::kNothing, silent);
    ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
    ++converted;

    std::vector<std::size_t> live;
    for (std::size_t r = 0; r < static_cast<std::size_t>(count); ++r) {
      if (bytes[header_length + r * record_length] != '*') live.push_back(r);
    }
    if (field_count == 0) live.clear();
    EXPECT_EQ(conversion.RecordsTransferred, static_cast<std::int32_t>(live.size()));
    ASSERT_EQ(contact_files.file.bytes.size(), kRecordSize * live.size());
    EXPECT_TRUE(contact_files.file.committed);

    for (std::size_t k = 0; k < live.size(); ++k) {
      const Contact contact = ContactAt(contact_files.file.bytes, k);
      ASSERT_EQ(contact.Number(), static_cast<std::int32_t>(k + 1));
      Bytes expected = ClearRecord();
      expected[0] = static_cast<std::uint8_t>((k + 1) & 0xFF);
      expected[1] = static_cast<std::uint8_t>((k + 1) >> 8);
      const std::size_t start = header_length + live[k] * record_length;
      for (const Mapped& m : mapped) {
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + start + m.position,
                                   m.length);
        std::string value;
        switch (m.target.type) {
          case 'C':
            value = std::string(TrimmedOfBlanksAndNuls(raw));
            break;
          case 'D': {
            const auto piece = [raw](std::size_t at) {
              return at < raw.size() ? std::string(raw.substr(at, 2)) : std::string();
            };
            value = std::string(TrimmedOfBlanksAndNuls(piece(4) + "/" + piece(6) + "/" + piece(2)));
            break;
          }
          case 'L':
            value = !raw.empty() && (raw[0] == 'T' || raw[0] == 'Y') ? "-1" : "0";
            break;
          case 'N': {
            // Compared as numbers: the stored text has four decimals.
            value = TrimmedOfBlanksAndNuls(contact.Text(m.target.offset, m.target.width));
            double number = 0;
            if (PlainDecimal(raw, number) && std::fabs(number) < 1e7) {
              EXPECT_NEAR(std::strtod(value.c_str(), nullptr), number, 0.00005 + 1e-9)
                  << "record " << k + 1 << ": " << raw;
              EXPECT_EQ(value.find('.'), value.size() - 5) << value;
              ++values_checked;
            }
            break;
          }
        }
        value.resize(std::min(value.size(), m.target.width));
        std::copy(value.begin(), value.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(m.target.offset));
      }
      ASSERT_EQ(Bytes(contact.bytes.begin(), contact.bytes.end()), expected) << "record " << k + 1;
    }
  }
  EXPECT_GE(converted, 25);
  EXPECT_GT(values_checked, 1000);
}

}  // namespace
}  // namespace tabvert::contact
