// The contact file read back: the values the writer stored, field by field, and a file that
// cannot be read whole.
#include "contact/contact_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "support/memory_files.h"

namespace tabvert::contact {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;

const ContactField& Field(int number) {
  return ContactFields()[static_cast<std::size_t>(number - 1)];
}

// A contact file of count records as a conversion writes them: each numbered, with a name
// of its own and a number beyond 16 bits; a 16-bit field holds -2, as no conversion stores.
std::vector<std::uint8_t> ContactFile(int count) {
  MemoryOutputFile file;
  for (int i = 1; i <= count; ++i) {
    ContactRecord record;
    ClearContactRecord(record);
    SetRecordNumber(record, static_cast<std::int16_t>(i));
    StoreLosses losses;
    StoreValue(record, "Smith\x81" + std::to_string(i), Field(6), losses);
    StoreNumber(record, 123456788 + i, Field(21), losses);
    record.bytes[Field(2).offset] = 0xFE;
    record.bytes[Field(2).offset + 1] = 0xFF;
    EXPECT_TRUE(WriteRecord(record, file).has_value());
  }
  return file.bytes;
}

TEST(ContactReaderTest, GivesBackWhatTheWriterStoredFieldByField) {
  const std::vector<std::uint8_t> bytes = ContactFile(1);
  ASSERT_EQ(bytes.size(), kContactRecordSize);
  const ContactValues values = ReadContactRecord(
      std::span<const std::uint8_t, kContactRecordSize>(bytes.data(), bytes.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ContactField& field = ContactFields()[i];
    SCOPED_TRACE(field.number);
    EXPECT_EQ(values[i].is_text, IsTextField(field));
    if (field.number == 1) {
      EXPECT_EQ(values[i].number, 1);
    } else if (field.number == 6) {
      EXPECT_EQ(values[i].text,
                "Smith\x81"
                "1");  // its own bytes, the blanks after it cut
    } else if (field.number == 21) {
      EXPECT_EQ(values[i].number, 123456789);
    } else if (field.number == 2) {
      EXPECT_EQ(values[i].number, -2);  // signed
    } else if (values[i].is_text) {
      EXPECT_EQ(values[i].text, "");
    } else {
      EXPECT_EQ(values[i].number, 0);
    }
  }
}

TEST(ContactReaderTest, HandsOnPiecesInOrderAndTheRecordsBeforeAFailedRead) {
  const std::vector<std::uint8_t> bytes = ContactFile(7);
  struct Case {
    std::uint64_t fail_from;
    std::vector<std::size_t> pieces;
    int last_record;
    bool fails;
  };
  const Case cases[] = {
      {UINT64_MAX, {3, 3, 1}, 7, false},
      {3 * kContactRecordSize + 5, {3, 0}, 3, true},  // the fourth record cannot be read
      {kContactRecordSize * 8, {3, 3, 1}, 7, false},
  };
  for (const Case& c : cases) {
    MemoryInputFile file(bytes);
    if (c.fail_from != UINT64_MAX) file.FailReadsFrom(c.fail_from);
    std::vector<std::size_t> pieces;
    int last_record = 0;
    const platform::Result<bool> read =
        ReadContactFile(file, WholeRecords(file), 3, [&](std::span<const ContactValues> records) {
          pieces.push_back(records.size());
          for (const ContactValues& record : records) {
            EXPECT_EQ(record[0].number, last_record + 1);
            last_record = static_cast<int>(record[0].number);
          }
          return true;
        });
    EXPECT_EQ(pieces, c.pieces) << c.fail_from;
    EXPECT_EQ(last_record, c.last_record) << c.fail_from;
    EXPECT_EQ(!read, c.fails) << c.fail_from;
    if (c.fails) {
      EXPECT_EQ(read.error().code, EIO);
    }
  }
}

TEST(ContactReaderTest, NoRecordsAreOneEmptyPieceAndARefusalStopsTheReading) {
  MemoryInputFile empty(std::vector<std::uint8_t>(kContactRecordSize - 1, ' '));
  EXPECT_EQ(WholeRecords(empty), 0u);
  int pieces = 0;
  EXPECT_EQ(ReadContactFile(empty, 0, kContactsPerRead,
                            [&](std::span<const ContactValues> records) {
                              EXPECT_TRUE(records.empty());
                              return ++pieces > 0;
                            }),
            true);
  EXPECT_EQ(pieces, 1);

  MemoryInputFile file(ContactFile(7));
  pieces = 0;
  EXPECT_EQ(
      ReadContactFile(file, 7, 3, [&](std::span<const ContactValues>) { return ++pieces < 2; }),
      false);
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(file.reads, 2);

  // Only the records asked for are read.
  MemoryInputFile first(ContactFile(7));
  std::size_t records = 0;
  EXPECT_EQ(ReadContactFile(first, 4, 3,
                            [&](std::span<const ContactValues> piece) {
                              records += piece.size();
                              return true;
                            }),
            true);
  EXPECT_EQ(records, 4u);
}

}  // namespace
}  // namespace tabvert::contact
