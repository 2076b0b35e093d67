#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/structure.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"
#include "support/null_ports.h"

namespace tabvert::dbf {
namespace {

using testing::DbfBuilder;
using testing::MemoryInputFile;

// A file system that opens one table from memory, its reads failing from an offset when asked.
class OneTableFiles : public testing::EmptyFileSystem {
 public:
  // The name is recorded before anything can fail, so a test can check it even when opening is
  // refused. Empty bytes stand for a file that cannot be opened.
  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(
      std::string_view name) override {
    opened_name = name;
    if (bytes.empty()) return platform::SystemError(EACCES, std::string(name));
    auto file = std::make_unique<MemoryInputFile>(bytes);
    // The failure offset is set while the pointer still has the concrete type; the next line hands
    // the file on as a plain InputFile.
    if (fail_reads_from) file->FailReadsFrom(*fail_reads_from);
    return std::unique_ptr<platform::InputFile>(std::move(file));
  }

  std::vector<std::uint8_t> bytes;
  std::optional<std::uint64_t> fail_reads_from;
  std::string opened_name;
};

// Numbers come out right-aligned in fixed widths: 8 for the two counts, 5 for the field number, 3
// for length and decimals. Decimals show only for the Numeric and Float fields here, so CDEC and
// STAMP, built with 2 and 4, leave them empty. The name given with trailing zero bytes is shown
// without them.
TEST(StructureTest, GivesTheHeadingAndEveryFieldInTheWordsAndFiguresShown) {
  DbfBuilder builder;
  builder.Date(93, 12, 24)
      .RecordCount(1234)
      .Field(std::string("NAME\0\0\0", 7), 'C', 20)
      .Field("AMOUNT", 'N', 10, 2)
      .Field("RATE", 'F', 12, 3)
      .Field("CDEC", 'C', 5, 2)
      .Field("STAMP", 'T', 8, 4);
  Table table;
  table.file = std::make_unique<MemoryInputFile>(builder.Bytes());
  // An assertion rather than an expectation, because the figures below mean nothing if the header
  // was not accepted.
  ASSERT_EQ(ReadHeader(table), HeaderCheck::kAccepted);

  const Structure structure = StructureOf(table);
  EXPECT_EQ(structure.modified, "Friday, Dec 24, 1993");
  EXPECT_EQ(structure.field_count, "       5");
  EXPECT_EQ(structure.record_count, "   1,234");
  struct Expected {
    const char* number;
    const char* name;
    const char* type;
    const char* length;
    const char* decimals;
  };
  const Expected expected[] = {
      {"    1", "NAME", "Character", " 20", ""},    {"    2", "AMOUNT", "Numeric", " 10", "  2"},
      {"    3", "RATE", "Float", " 12", "  3"},     {"    4", "CDEC", "Character", "  5", ""},
      {"    5", "STAMP", "Unknown (T)", "  8", ""},
  };
  // The loop indexes the fields by the expected rows, so a wrong count has to stop the test first.
  ASSERT_EQ(structure.fields.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const StructureField& field = structure.fields[i];
    EXPECT_EQ(field.number, expected[i].number);
    EXPECT_EQ(field.name, expected[i].name);
    EXPECT_EQ(field.type, expected[i].type);
    EXPECT_EQ(field.length, expected[i].length);
    EXPECT_EQ(field.decimals, expected[i].decimals);
  }
}

// The types the other versions add are named, each by its own word; a version-3 table calls
// them unknown, as it passes their bytes on.
TEST(StructureTest, NamesTheTypesOfTheOtherVersions) {
  const std::string types = "IYBOT@GP+VQW";
  const std::pair<std::uint8_t, std::vector<std::string>> cases[] = {
      {0x30,
       {"Integer", "Currency", "Double", "Double", "DateTime", "Timestamp", "General", "Picture",
        "Autoincrement", "Varchar", "Varbinary", "Blob"}},
      {0x32,
       {"Integer", "Currency", "Double", "Double", "DateTime", "Timestamp", "General", "Picture",
        "Autoincrement", "Varchar", "Varbinary", "Blob"}},
      {0x83,
       {"Integer", "Currency", "Binary", "Double", "DateTime", "Timestamp", "General", "Picture",
        "Autoincrement", "Unknown (V)", "Varbinary", "Blob"}},
      {0x03,
       {"Unknown (I)", "Unknown (Y)", "Unknown (B)", "Unknown (O)", "Unknown (T)", "Unknown (@)",
        "Unknown (G)", "Unknown (P)", "Unknown (+)", "Unknown (V)", "Unknown (Q)", "Unknown (W)"}},
  };
  for (const auto& [version, words] : cases) {
    SCOPED_TRACE(static_cast<int>(version));
    DbfBuilder builder;
    builder.Version(version).HeaderPadding(version == 0x30 || version == 0x32 ? 263 : 0);
    for (const char type : types) builder.Field(std::string(1, type), type, 8);
    Table table;
    table.file = std::make_unique<MemoryInputFile>(builder.Bytes());
    ASSERT_EQ(ReadHeader(table, Versions::kAll), HeaderCheck::kAccepted);
    const Structure structure = StructureOf(table);
    ASSERT_EQ(structure.fields.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(structure.fields[i].type, words[i]);
      EXPECT_LE(structure.fields[i].type.size(), 13u);
    }
  }
}

// FieldCount claims three fields but none were read. StructureOf must return an empty list rather
// than rely on the count alone.
TEST(StructureTest, ATableThatReadHeaderDidNotFillHasNoFields) {
  Table table;
  table.FieldCount = 3;
  EXPECT_TRUE(StructureOf(table).fields.empty());
}

TEST(OpenTableTest, GivesTheTableOrWhatStoodInTheWay) {
  DbfBuilder good;
  good.CharacterFields(2).Record({"A", "B"});
  // What stood in the way, as one line: the step and the system's reason, or the refusal.
  const auto said = [](const NotOpened& not_opened) -> std::string {
    if (const auto* failed = std::get_if<NotOpened::CannotOpen>(&not_opened.why)) {
      return "open: " + failed->error.reason;
    }
    if (const auto* failed = std::get_if<NotOpened::CannotRead>(&not_opened.why)) {
      return "read: " + failed->error.reason;
    }
    return "refused " +
           std::to_string(static_cast<int>(std::get<NotOpened::Refused>(not_opened.why).why));
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> fail_reads_from;
    std::string not_opened;  // empty for a table opened
  };
  const Case cases[] = {
      {"accepted", good.Bytes(), std::nullopt, ""},
      {"no file", {}, std::nullopt, "open: Permission denied"},
      {"read fails", good.Bytes(), 0, "read: Input/output error"},
      {"not a table", DbfBuilder().Version(4).CharacterFields(1).Bytes(), std::nullopt,
       "refused " + std::to_string(static_cast<int>(HeaderCheck::kVersionNotAccepted))},
      {"a record length of 0", DbfBuilder().CharacterFields(1).RecordLength(0).Bytes(),
       std::nullopt, "refused " + std::to_string(static_cast<int>(HeaderCheck::kNoRecordLength))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneTableFiles files;
    files.bytes = c.bytes;
    files.fail_reads_from = c.fail_reads_from;
    const platform::Result<Table, NotOpened> opened =
        OpenTable(files, "DATA/PEOPLE.DBF", "people.dbf");
    EXPECT_EQ(files.opened_name, "DATA/PEOPLE.DBF");
    EXPECT_EQ(opened ? std::string() : said(opened.error()), c.not_opened);
    if (opened) {
      EXPECT_EQ(opened->name, "people.dbf");
      EXPECT_EQ(opened->FieldCount, 2);
      EXPECT_NE(opened->file, nullptr);
    }
  }
}

}  // namespace
}  // namespace tabvert::dbf
