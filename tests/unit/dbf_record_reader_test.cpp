// The one table of field types, the plan made from it for a table, and the reader that gives a
// record's values by the plan, over tables built here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/decode_field.h"
#include "dbf/field_types.h"
#include "dbf/memo_file.h"
#include "dbf/record_reader.h"
#include "dbf/table_records.h"
#include "format/text.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"

namespace tabvert::dbf {
namespace {

using testing::DbfBuilder;
using testing::MemoryInputFile;

TEST(FieldTypesTest, EachLetterIsOneTypeInEachDialect) {
  struct Case {
    char letter;
    Dialect dialect;
    const char* name;
    Decoder decoder;
    Shape shape;
    bool text;
    bool memo;
  };
  using D = Decoder;
  using S = Shape;
  const Case cases[] = {
      {'C', Dialect::kDbaseThree, "Character", D::kBytes, S::kText, true, false},
      {'N', Dialect::kVisualFoxPro, "Numeric", D::kDecimal, S::kNumber, false, false},
      {'M', Dialect::kFoxPro, "Memo", D::kNothing, S::kNothing, true, true},
      // Version 3 knows none of the later types: their bytes go on, under an unknown name.
      {'I', Dialect::kDbaseThree, "Unknown (I)", D::kBytes, S::kText, false, false},
      {'I', Dialect::kDbase, "Integer", D::kInteger, S::kNumber, false, false},
      {'B', Dialect::kVisualFoxPro, "Double", D::kDouble, S::kNumber, false, false},
      {'B', Dialect::kDbase, "Binary", D::kNothing, S::kNothing, false, false},
      {'T', Dialect::kVisualFoxPro, "DateTime", D::kDateTime, S::kDate, false, false},
      {'@', Dialect::kSortableBinary, "Timestamp", D::kTimestamp, S::kDate, false, false},
      // Text of variable length is text only where Visual FoxPro writes it.
      {'V', Dialect::kVisualFoxPro, "Varchar", D::kBytes, S::kText, true, false},
      {'V', Dialect::kDbase, "Unknown (V)", D::kBytes, S::kText, false, false},
      {'Q', Dialect::kVisualFoxPro, "Varbinary", D::kNothing, S::kText, false, false},
      {'W', Dialect::kVisualFoxPro, "Blob", D::kNothing, S::kText, false, false},
      {'\x01', Dialect::kDbase, "Unknown", D::kBytes, S::kText, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " in dialect " +
                 std::to_string(static_cast<int>(c.dialect)));
    const auto letter = static_cast<std::uint8_t>(c.letter);
    const FieldType& type = TypeOf(letter, c.dialect);
    EXPECT_EQ(TypeName(letter, c.dialect), c.name);
    EXPECT_EQ(type.decoder, c.decoder);
    EXPECT_EQ(type.shape, c.shape);
    EXPECT_EQ(type.text, c.text);
    EXPECT_EQ(type.memo, c.memo);
  }
}

// The widest text of a shape is the widest its decoder gives, trimmed, whatever the field.
TEST(FieldTypesTest, TheWidestTextOfEachShapeIsTheWidestItsDecoderGives) {
  struct Case {
    char letter;
    Dialect dialect;
    std::string field;
  };
  const Case cases[] = {
      {'N', Dialect::kDbaseThree, "-1234567.12345"},
      {'N', Dialect::kDbaseThree, "99999999999999"},  // out of range: the "%" form
      {'D', Dialect::kDbaseThree, "20240229"},
      {'L', Dialect::kDbaseThree, "T"},
      {'I', Dialect::kVisualFoxPro, std::string("\x00\x00\x00\x80", 4)},
      {'Y', Dialect::kVisualFoxPro, std::string(7, '\xFF') + '\x80'},
      {'T', Dialect::kVisualFoxPro, std::string("\x8C\xFD\x51\x00\x00\x00\x00\x00", 8)},
  };
  std::string buffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const auto letter = static_cast<std::uint8_t>(c.letter);
    const std::string_view text =
        format::TrimBlanks(DecodeField(c.field, letter, c.dialect, buffer));
    EXPECT_LE(text.size(), WidestText(TypeOf(letter, c.dialect), c.field.size()));
  }
  EXPECT_EQ(format::TrimBlanks(DecodeField("-1234567.12345", 'N', buffer)).size(),
            WidestText(TypeOf('N', Dialect::kDbaseThree), 14));
  EXPECT_EQ(DecodeField("20240229", 'D', buffer).size(),
            WidestText(TypeOf('D', Dialect::kDbaseThree), 8));
  EXPECT_EQ(format::TrimBlanks(DecodeField("T", 'L', buffer)).size(),
            WidestText(TypeOf('L', Dialect::kDbaseThree), 1));
  EXPECT_EQ(WidestText(TypeOf('C', Dialect::kDbaseThree), 17), 17u);
  EXPECT_EQ(WidestText(TypeOf('M', Dialect::kDbaseThree), 10), 0u);
}

// A Visual FoxPro table with a nullable character field, a plain one, a nullable text of
// variable length and a nullable number, and its null flags last.
DbfBuilder VisualFoxProTable() {
  DbfBuilder builder;
  builder.Version(0x30)
      .HeaderPadding(263)
      .Field("NAME", 'C', 6)
      .Flags(0x02)  // null bit 0
      .Field("CITY", 'C', 5)
      .Field("NICK", 'V', 8)
      .Flags(0x02)  // length bit 1, null bit 2
      .Field("AGE", 'N', 3)
      .Flags(0x02)  // null bit 3
      .Field("_NullFlags", '0', 1)
      .Flags(0x05);
  return builder;
}

class RecordReaderTest : public ::testing::Test {
 protected:
  void Open(const DbfBuilder& builder) {
    table_.file = std::make_unique<MemoryInputFile>(builder.Bytes());
    ASSERT_EQ(ReadHeader(table_, Versions::kAll), HeaderCheck::kAccepted);
  }

  // The values of the live records as reader gives them, numbers as "#N".
  std::vector<std::vector<std::string>> Values(RecordReader& reader) {
    std::vector<std::vector<std::string>> records;
    const platform::Result<void> read = ForEachRecord(table_, [&](std::string_view record) {
      records.emplace_back();
      const platform::Result<void> got =
          reader.Read(record, [&records](std::size_t, const FieldValue& value) {
            records.back().push_back(value.number ? "#" + std::to_string(*value.number)
                                                  : std::string(value.text));
          });
      EXPECT_TRUE(got);
      return true;
    });
    EXPECT_TRUE(read);
    return records;
  }

  Table table_;
};

TEST_F(RecordReaderTest, ThePlanPlacesEachFieldAndItsBitsAndTakesTheShortestWay) {
  DbfBuilder builder = VisualFoxProTable();
  Open(builder);
  const std::vector<Wanted> wanted = {Wanted::kNot, Wanted::kText, Wanted::kText, Wanted::kText,
                                      Wanted::kNumber};
  const std::vector<PlannedField> plan = PlanFields(table_, wanted, true);
  ASSERT_EQ(plan.size(), 4u);
  const std::size_t flags = table_.null_flags_offset;
  EXPECT_EQ(flags, 1u + 6 + 5 + 8 + 3);
  struct Expected {
    std::size_t offset, length;
    FlagBit null, varlength;
    bool recoded;
    Reading reading;
  } expected[] = {
      {1, 6, {flags, 0x01}, {}, true, Reading::kDecoded},
      {7, 5, {}, {}, true, Reading::kRecodedText},  // recoded, so not as stored
      {12, 8, {flags, 0x04}, {flags, 0x02}, true, Reading::kDecoded},
      {20, 3, {flags, 0x08}, {}, false, Reading::kWholeNumber},
  };
  for (std::size_t i = 0; i < plan.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(plan[i].offset, expected[i].offset);
    EXPECT_EQ(plan[i].length, expected[i].length);
    EXPECT_EQ(plan[i].null.at, expected[i].null.at);
    EXPECT_EQ(plan[i].null.mask, expected[i].null.mask);
    EXPECT_EQ(plan[i].varlength.at, expected[i].varlength.at);
    EXPECT_EQ(plan[i].varlength.mask, expected[i].varlength.mask);
    EXPECT_EQ(plan[i].recoded, expected[i].recoded);
    EXPECT_EQ(plan[i].reading, expected[i].reading);
  }
  // Without recoding a plain character field goes as stored; an unwanted one is left out.
  const std::vector<PlannedField> plain =
      PlanFields(table_, std::vector<Wanted>{Wanted::kNot, Wanted::kNot, Wanted::kText}, false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].number, 2);
  EXPECT_EQ(plain[0].reading, Reading::kAsStored);
}

// The faults a listing once had: a null showed its bytes, a text of variable length ignored its
// length byte, and its text was not recoded.
TEST_F(RecordReaderTest, NullsAreEmptyLengthsAreHonouredAndVariableTextIsRecoded) {
  DbfBuilder builder = VisualFoxProTable();
  builder.Record({"Ann", "X", std::string("caf\xC3\xA9\0\0\x05", 8), "42", "\x02"})
      .Record({"JOHN", "Y", "abcdefgh", "-5", "\x0D"})
      .Record({"Cy", "Z", "Cyrus!", "7", std::string(1, '\0')});
  Open(builder);
  const std::vector<Wanted> every(5, Wanted::kText);
  RecordReader reader(
      table_, every,
      std::move(platform::TextRecoder::Open("UTF-8", platform::TextRecoder::Target::kUtf8))
          .value());
  const std::vector<std::vector<std::string>> expected = {
      {"Ann", "X", "caf\xC3\xA9", "42.0000"},
      {"", "Y", "", ""},
      {"Cy", "Z", "Cyrus!", "7.0000"},
  };
  EXPECT_EQ(Values(reader), expected);
  EXPECT_EQ(reader.Losses().characters_replaced, 0);
}

// Plain character fields that are recoded: ASCII text goes as it stands, but only where the
// code page keeps ASCII; other text is recoded whole before it is trimmed, so that what
// becomes a blank at either end goes too, and each character replaced is counted once.
TEST_F(RecordReaderTest, PlainRecodedTextIsTrimmedAfterRecodingAndCounted) {
  const struct {
    const char* page;
    std::string field;
    std::string value;
    std::int64_t replaced;
  } cases[] = {
      {"CP1252", "  Ann   ", "Ann", 0},
      {"CP1252", std::string("Bob\0\0 \0 ", 8), "Bob", 0},
      {"CP1252", "", "", 0},
      {"CP1252", " Caf\xE9   ", "Caf\x82", 0},  // e acute
      {"CP1252", "\xA0x  ", "\xFFx", 0},        // a no-break space is no blank
      {"UTF-8", "  Jos\xC3\xA9  ", "Jos\x82", 0},
      // An en space becomes a blank, and so is trimmed off; it is counted all the same.
      {"UTF-8", "Dee\xE2\x80\x82 ", "Dee", 1},
      {"UTF-8",
       "\xE2\x80\x82\xC5\x99"
       "ek",
       "rek", 2},
      {"UTF-8", "ab\xC3", "ab?", 1},  // a character cut short by the field's end
      // Brackets are letters in this code page: its ASCII text is recoded too.
      {"ISO646-DE", "  M[nner ", "M\x8Enner", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.field);
    DbfBuilder builder;
    builder.Field("NAME", 'C', 12);
    builder.Record({c.field}).Record({""});
    Open(builder);
    RecordReader reader(table_, std::vector<Wanted>{Wanted::kNot, Wanted::kText},
                        std::move(platform::TextRecoder::Open(c.page)).value());
    ASSERT_EQ(reader.Fields()[0].reading, Reading::kRecodedText);
    const std::vector<std::vector<std::string>> expected = {{c.value}, {""}};
    EXPECT_EQ(Values(reader), expected);
    EXPECT_EQ(reader.Losses().characters_replaced, c.replaced);
  }
}

TEST_F(RecordReaderTest, ANumberWantedAsOneIsReadStraightToIt) {
  DbfBuilder builder;
  builder.Field("AGE", 'N', 5).Field("RATE", 'N', 8, 2);
  builder.Record({"42", "1.5"}).Record({"-7", "1e3"});
  Open(builder);
  RecordReader reader(table_, std::vector<Wanted>{Wanted::kNot, Wanted::kNumber, Wanted::kNumber},
                      std::nullopt);
  // An exponent is no plain number: its decoded text goes on, for the store to read.
  const std::vector<std::vector<std::string>> expected = {{"#42", "#1"}, {"#-7", "1000.0000"}};
  EXPECT_EQ(Values(reader), expected);
}

// A memo field's text comes from the memo file: a damaged block is a lost value, counted; a
// read that fails is the file's error.
TEST_F(RecordReaderTest, MemoTextComesFromTheMemoFileAndAFailedReadIsAnError) {
  DbfBuilder builder;
  builder.Version(0x83).Field("NOTE", 'M', 10);
  builder.Record({"1"}).Record({"9"}).Record({"x"});
  Open(builder);
  std::vector<std::uint8_t> memo(512, 0);
  const std::string text = "Call\r\nback\x1a\x1a";
  memo.insert(memo.end(), text.begin(), text.end());
  table_.memo_file =
      std::make_shared<MemoFile>(std::make_unique<MemoryInputFile>(memo), MemoLayout::kDbaseThree);

  RecordReader reader(table_, std::vector<Wanted>{Wanted::kNot, Wanted::kText}, std::nullopt);
  // Block 9 lies past the file, and "x" is no block number.
  const std::vector<std::vector<std::string>> expected = {{"Call  back"}, {""}, {""}};
  EXPECT_EQ(Values(reader), expected);
  EXPECT_EQ(reader.Losses().memo_values_lost, 2);

  auto failing = std::make_unique<MemoryInputFile>(memo);
  failing->FailReadsFrom(0);
  table_.memo_file = std::make_shared<MemoFile>(std::move(failing), MemoLayout::kDbaseThree);
  const std::string record = " 1         ";
  const platform::Result<void> read = reader.Read(record, [](std::size_t, const FieldValue&) {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, EIO);
  EXPECT_EQ(reader.Losses().memo_values_lost, 2);
}

}  // namespace
}  // namespace tabvert::dbf
