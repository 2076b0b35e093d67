#include "contact/contact_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_files.h"

namespace tabvert::contact {
namespace {

using testing::MemoryOutputFile;

// Field numbers count from 1 and the table from 0. Pass only 1 to 23: for 0 the cast would turn -1
// into a huge index. Tests of invalid targets therefore hand them straight to StoreField.
const ContactField& Field(int number) {
  return ContactFields()[static_cast<std::size_t>(number - 1)];
}

// Returns the field at its full width, with padding blanks and NULs, so an expected text has to be
// padded before it is compared.
std::string TextOf(const ContactRecord& record, int number) {
  const ContactField& field = Field(number);
  return std::string(
      record.bytes.begin() + static_cast<std::ptrdiff_t>(field.offset),
      record.bytes.begin() + static_cast<std::ptrdiff_t>(field.offset + field.width));
}

// A signed little-endian integer field.
std::int64_t NumberOf(const ContactRecord& record, int number) {
  const ContactField& field = Field(number);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < field.width; ++i) {
    value |= static_cast<std::uint32_t>(record.bytes[field.offset + i]) << (8 * i);
  }
  // The narrowing cast brings back the sign. Bytes FE FF make 65534 in the unsigned value, and as
  // a 16-bit integer that is -2; without the cast a negative record number would read as a large
  // positive one.
  return field.width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// Also cuts a text that is longer than the width, so an expected value must fit its field to be
// compared whole.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

ContactRecord ClearedRecord() {
  ContactRecord record;
  // The pattern is neither blank nor zero, so a byte that clearing passes over shows up in the
  // comparisons.
  record.bytes.fill(0xAA);
  ClearContactRecord(record);
  return record;
}

// Stores the values in order into a cleared record, none of them the last field.
ContactRecord Stored(const std::vector<std::pair<std::int16_t, std::string>>& values) {
  MemoryOutputFile file;
  ContactRecord record = ClearedRecord();
  for (const auto& [target, value] : values) {
    EXPECT_EQ(StoreField(record, value, target, false, file), StoreResult::kStored);
  }
  // No call was flagged as the last field, so nothing may have reached the file.
  EXPECT_TRUE(file.bytes.empty());
  return record;
}

TEST(ContactFieldsTest, CoverThe262BytesInRecordOrderWithTheirLabels) {
  struct Expected {
    std::size_t width;
    FieldKind kind;
    std::string label;
  };
  using enum FieldKind;
  const Expected expected[23] = {
      {2, kInteger16, ""},
      {2, kInteger16, "Category"},
      {12, kAppendingText, "ID Number"},
      {30, kAppendingText, "Company Name"},
      {20, kAppendingText, "First Name"},
      {20, kAppendingText, "Last Name"},
      {20, kAppendingText, "Title"},
      {25, kAppendingText, "Street1"},
      {25, kAppendingText, "Street2"},
      {30, kAppendingText, "City"},
      {2, kReplacingText, "State"},
      {10, kReplacingText, "Zip Code"},
      {12, kReplacingText, "Phone1 (?\?\?-?\?\?-?\?\?\?)"},
      {12, kReplacingText, "Phone2 (?\?\?-?\?\?-?\?\?\?)"},
      {12, kReplacingText, "Fax No. (?\?\?-?\?\?-?\?\?\?)"},
      {2, kInteger16, "User1 (1 - 9999)"},
      {2, kInteger16, "User2 (1 - 9999)"},
      {2, kInteger16, ""},
      {12, kAppendingText, "LinkID"},
      {2, kInteger16, "User3 (1 - 9999)"},
      {4, kInteger32, "User4 (1 - 999999999)"},
      {2, kInteger16, ""},
      {2, kInteger16, ""},
  };
  // Adds up the widths so that each field must start exactly where the one before it ends. This
  // rules out gaps and overlaps, and the final sum has to be the record size.
  std::size_t offset = 0;
  for (int number = 1; number <= 23; ++number) {
    SCOPED_TRACE(number);
    const ContactField& field = Field(number);
    const Expected& want = expected[number - 1];
    EXPECT_EQ(field.number, number);
    EXPECT_EQ(field.offset, offset);
    EXPECT_EQ(field.width, want.width);
    EXPECT_EQ(field.kind, want.kind);
    EXPECT_EQ(field.label, want.label);
    offset += field.width;
  }
  EXPECT_EQ(offset, kContactRecordSize);
  // The question marks in the expected labels are escaped because two of them before a hyphen form
  // a trigraph in older C++. The length of 21 shows that no characters were merged.
  EXPECT_EQ(Field(13).label.size(), 21u);
}

TEST(ContactFieldsTest, KnowTheUsualNamesOfTheirFields) {
  const struct {
    const char* name;
    std::int16_t target;
  } cases[] = {
      {"FIRSTNAME", 5}, {"first_name", 5}, {"Vorname", 5},  {"PRENOM", 5},   {"LASTNAME", 6},
      {"SURNAME", 6},   {"NACHNAME", 6},   {"APELLIDO", 6}, {"COMPANY", 4},  {"FIRM", 4},
      {"TITLE", 7},     {"ADDRESS", 8},    {"STREET", 8},   {"ADDR1", 8},    {"ADDRESS2", 9},
      {"CITY", 10},     {"TOWN", 10},      {"ORT", 10},     {"VILLE", 10},   {"STATE", 11},
      {"ZIP", 12},      {"POSTCODE", 12},  {"PLZ", 12},     {"PHONE", 13},   {"TEL", 13},
      {"MOBILE", 14},   {"FAX", 15},       {"TELEFAX", 15}, {"EMAIL", 0},    {"NAME", 0},
      {"", 0},          {"CIT", 0},        {"CITYX", 0},    {"ZIP CODE", 0}, {"ZIP  ", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargetOfUsualName(c.name), c.target);
  }
}

TEST(ContactRecordTest, ClearingBlanksTheTextsAndZeroesTheNumbers) {
  const ContactRecord record = ClearedRecord();
  for (const ContactField& field : ContactFields()) {
    SCOPED_TRACE(field.number);
    switch (field.kind) {
      case FieldKind::kInteger16:
      case FieldKind::kInteger32:
        EXPECT_EQ(NumberOf(record, field.number), 0);
        EXPECT_EQ(TextOf(record, field.number), std::string(field.width, '\0'));
        break;
      case FieldKind::kAppendingText:
      case FieldKind::kReplacingText:
        EXPECT_EQ(TextOf(record, field.number), std::string(field.width, ' '));
        break;
    }
  }
}

TEST(StoreFieldTest, AppendsToTheAppendingTextsAndReplacesTheOthers) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int16_t, std::string>> values;
    // The field to look at afterwards, which need not be the last one stored: one case stores
    // field 9 and then checks that field 8 is unchanged.
    int field;
    std::string text;
  };
  // Joining keeps the old text up to its last byte that is neither blank nor NUL, adds one blank
  // and then the new value, as far as the width allows. Field 3 has 12 bytes, so ten letters, a
  // blank and K fit and LMNOP is dropped. An empty field gets no blank in front, and NULs inside a
  // text are kept.
  const std::vector<Case> cases = {
      {"two values joined", {{4, "ACME"}, {4, "TOOLS"}}, 4, "ACME TOOLS"},
      {"an empty first value", {{5, ""}, {5, "Ann"}}, 5, "Ann"},
      {"cut at the width", {{3, "ABCDEFGHIJ"}, {3, "KLMNOP"}}, 3, "ABCDEFGHIJ K"},
      {"full already", {{3, "ABCDEFGHIJKL"}, {3, "M"}}, 3, "ABCDEFGHIJKL"},
      {"room for the blank only", {{19, "ABCDEFGHIJK"}, {19, "M"}, {19, "N"}}, 19, "ABCDEFGHIJK"},
      {"inner blanks and other bytes kept",
       {{10, "Ann  Arbor"}, {10, "\xE9t\xE9"}},
       10,
       "Ann  Arbor \xE9t\xE9"},
      {"a NUL ends nothing", {{6, std::string("A\0B", 3)}}, 6, std::string("A\0B", 3)},
      {"NULs count as blank", {{6, std::string("\0\0", 2)}, {6, "A"}}, 6, "A"},
      {"leading blanks of the content stay", {{7, "  Dr"}, {7, "med"}}, 7, "  Dr med"},
      {"three values", {{7, "Dr"}, {7, "med"}, {7, "vet"}}, 7, "Dr med vet"},
      {"other fields untouched", {{8, "Main St"}, {9, "Suite 4"}}, 8, "Main St"},
      {"state cut", {{11, "Michigan"}}, 11, "Mi"},
      {"zip replaced", {{12, "48104"}, {12, "10001-2345"}}, 12, "10001-2345"},
      {"zip cut", {{12, "123456789012"}}, 12, "1234567890"},
      {"replaced by a shorter value", {{13, "555-123-4567"}, {13, "911"}}, 13, "911"},
      {"replaced by nothing", {{15, "555-123-4567"}, {15, ""}}, 15, ""},
      {"NULs replaced by blanks", {{14, std::string("555\0\0\0\0", 7)}, {14, "9"}}, 14, "9"},
      {"a NUL tail blanked behind the value",
       {{4, std::string("AB\0\0\0\0", 6)}, {4, "C"}},
       4,
       "AB C"},
      {"a cut value's NULs give way",
       {{3, std::string("ABCDEFGHIJ\0\0X", 13)}, {3, "Z"}},
       3,
       "ABCDEFGHIJ Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ContactRecord record = Stored(c.values);
    // Compares the full width, so remains of a longer earlier value behind the new one would be
    // found.
    EXPECT_EQ(TextOf(record, c.field), Padded(c.text, Field(c.field).width));
  }
}

TEST(StoreFieldTest, StoresNumbersInTheirRangesAfterTheCutTo16Bits) {
  struct Case {
    std::int16_t target;
    std::string value;
    std::int64_t stored;
  };
  // The fraction is dropped and the low 16 bits are taken before the range is tested, and what
  // falls outside becomes 0. For field 2, 65548 - 65536 = 12 is accepted while 100 is not; for
  // field 16, 32768 turns into -32768 and gives 0. Field 21 does the same with 32 bits: 4294967297
  // is 2^32 + 1 and stores 1.
  const Case cases[] = {
      {2, "12.9", 12},
      {2, "99", 99},
      {2, "1", 1},
      {2, "100", 0},
      {2, "0", 0},
      {2, "-3", 0},
      {2, "abc", 0},
      {2, "&H1F", 31},
      {2, "65548", 12},
      {16, "9999", 9999},
      {16, "10000", 0},
      {16, "65537", 1},
      {16, "65536", 0},
      {16, "-65535", 1},
      {16, "32768", 0},
      {17, "42", 42},
      {20, "1234", 1234},
      {20, "-1", 0},
      {21, "999999999", 999999999},
      {21, "1000000000", 0},
      {21, "1", 1},
      {21, "0", 0},
      {21, "-5", 0},
      {21, "4294967297", 1},
      {21, "123456789.9", 123456789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " " + c.value);
    EXPECT_EQ(NumberOf(Stored({{c.target, c.value}}), c.target), c.stored);
  }
  // A second value simply replaces the first, even with 0.
  EXPECT_EQ(NumberOf(Stored({{16, "5"}, {16, "abc"}}), 16), 0);
  EXPECT_EQ(NumberOf(Stored({{16, "abc"}, {16, "5"}}), 16), 5);
}

TEST(StoreFieldTest, IgnoresTargetsThatNameNoStorableField) {
  ContactRecord before = ClearedRecord();
  // Gives field 1 a value other than 0, so that both overwriting it with 42 and resetting it would
  // be noticed.
  SetRecordNumber(before, 7);
  // 1, 18, 22 and 23 exist in the record but take no value from a table; the others lie outside
  // the 23 fields. All are accepted quietly and leave every byte as it was.
  for (const int target : {0, 1, 18, 22, 23, 24, -1, 100, -32768}) {
    SCOPED_TRACE(target);
    ContactRecord record = before;
    MemoryOutputFile file;
    EXPECT_EQ(StoreField(record, "42", static_cast<std::int16_t>(target), false, file),
              StoreResult::kStored);
    EXPECT_EQ(record.bytes, before.bytes);
  }
}

TEST(ContactFieldsTest, TheLabelledFieldsAreTheOnesAValueCanGoTo) {
  EXPECT_EQ(HighestTarget(), 21);
  for (int target = -1; target <= 24; ++target) {
    SCOPED_TRACE(target);
    const bool labelled = target >= 1 && target <= 23 && !Field(target).label.empty();
    EXPECT_EQ(IsStorable(static_cast<std::int16_t>(target)), labelled);
    EXPECT_EQ(StorableField(static_cast<std::int16_t>(target)) != nullptr, labelled);
  }
}

TEST(StoreFieldTest, WritesTheRecordAfterTheLastFieldAndClearsIt) {
  MemoryOutputFile file;
  ContactRecord record = ClearedRecord();
  for (std::int16_t number = 1; number <= 3; ++number) {
    // Must be repeated for each record, since writing the previous one cleared field 1 as well.
    SetRecordNumber(record, number);
    // Offset 238 is the low byte of field 18, 259 and 261 are the high bytes of fields 22 and 23.
    record.bytes[238] = 0xFF;  // fields 18, 22 and 23 are always written as 0
    record.bytes[259] = 0xFF;
    record.bytes[261] = 0xFF;
    // Field 4 is an appending text, so if the buffer were not cleared between rounds, the second
    // record would hold "ACME ACME".
    EXPECT_EQ(StoreField(record, "ACME", 4, false, file), StoreResult::kStored);
    EXPECT_EQ(StoreField(record, "123456789", 21, false, file), StoreResult::kStored);
    // The last field stores its value before the record is written.
    EXPECT_EQ(StoreField(record, "MI", 11, true, file), StoreResult::kWritten);
    EXPECT_EQ(record.bytes, ClearedRecord().bytes);
  }
  ASSERT_EQ(file.bytes.size(), 3 * kContactRecordSize);
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ContactRecord written;
    // Records follow each other without separators, so record n, counted from 0, starts at n *
    // 262.
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(n * kContactRecordSize),
                kContactRecordSize, written.bytes.begin());
    EXPECT_EQ(written.bytes[0], n + 1);
    EXPECT_EQ(written.bytes[1], 0);
    EXPECT_EQ(TextOf(written, 4), Padded("ACME", 30));
    EXPECT_EQ(TextOf(written, 11), "MI");
    EXPECT_EQ(TextOf(written, 21), "\x15\xCD\x5B\x07");  // 123456789, little-endian
    for (const int zero : {18, 22, 23}) EXPECT_EQ(NumberOf(written, zero), 0) << zero;
    EXPECT_EQ(TextOf(written, 3), std::string(12, ' '));
  }
}

TEST(StoreFieldTest, ALastFieldUnmappedStillWritesTheNumberedRecord) {
  MemoryOutputFile file;
  ContactRecord record = ClearedRecord();
  SetRecordNumber(record, -2);
  // Target 0 stores nothing, yet the flag alone makes the record go out. Otherwise a table whose
  // last field is unmapped would never produce a contact.
  EXPECT_EQ(StoreField(record, "anything", 0, true, file), StoreResult::kWritten);
  ContactRecord expected = ClearedRecord();
  // -2 is FFFE in 16 bits, stored low byte first.
  expected.bytes[0] = 0xFE;
  expected.bytes[1] = 0xFF;
  ASSERT_EQ(file.bytes.size(), kContactRecordSize);
  EXPECT_TRUE(std::equal(file.bytes.begin(), file.bytes.end(), expected.bytes.begin()));
}

TEST(StoreFieldTest, ReportsAFailedWriteAndStillClearsTheRecord) {
  MemoryOutputFile file;
  // Leaves room for one record and 10 bytes: the first ends at 262, the second would need 524 and
  // fails.
  file.FailWritesPast(kContactRecordSize + 10);
  ContactRecord record = ClearedRecord();
  SetRecordNumber(record, 1);
  EXPECT_EQ(StoreField(record, "A", 4, true, file), StoreResult::kWritten);
  SetRecordNumber(record, 2);
  // Set before the failing write, because the expected message starts with the file's name.
  file.name = "T.KRV";
  const platform::Result<StoreResult> stored = StoreField(record, "B", 4, true, file);
  ASSERT_FALSE(stored);
  EXPECT_EQ(platform::Describe(stored.error()), "T.KRV: No space left on device");
  // Cleared despite the error, so "B" cannot be joined to a value stored later. The file keeps
  // just the first record, with no part of the second.
  EXPECT_EQ(record.bytes, ClearedRecord().bytes);
  EXPECT_EQ(file.bytes.size(), kContactRecordSize);
}

}  // namespace
}  // namespace tabvert::contact
