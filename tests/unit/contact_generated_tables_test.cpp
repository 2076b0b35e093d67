// Tables written by other programs at test time, read from the real file system and converted
// into a contact file on it: every record is checked against the values the writer was given.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "platform/posix_file_system.h"
#include "support/generated_tables.h"
#include "support/temporary_directory.h"

namespace tabvert::contact {
namespace {

using testing::GivenTable;
using testing::TableWriter;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GeneratedTableTest : public ::testing::TestWithParam<TableWriter> {
 protected:
  // Writes the table and checks that the file is what this test takes the writer to make:
  // a dBASE III table whose field types, deleted flags, dates and logical letters are those
  // the expected contact records are worked out from.
  testing::WrittenTable Write(const GivenTable& given) {
    testing::WrittenTable written = testing::WriteGivenTable(GetParam(), given, directory_.path());
    if (!written.missing.empty()) return written;
    EXPECT_EQ(written.failure, "");
    const std::string bytes = ReadWhole(written.path);
    EXPECT_GE(bytes.size(), 32u);
    if (bytes.size() < 32) return written;
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    EXPECT_EQ(byte(0), 3) << "not a dBASE III table";
    EXPECT_EQ(byte(4) | byte(5) << 8, static_cast<int>(given.rows.size()));
    const std::size_t header_length = byte(8) | byte(9) << 8;
    const std::size_t record_length = byte(10) | byte(11) << 8;
    EXPECT_EQ(header_length, 32 * (given.columns.size() + 1) + 1);
    std::vector<std::size_t> starts;  // of each field within a record
    std::size_t start = 1;
    for (std::size_t c = 0; c < given.columns.size(); ++c) {
      EXPECT_EQ(bytes[32 * (c + 1) + 11], testing::WrittenType(GetParam(), given.columns[c]))
          << given.columns[c].name;
      starts.push_back(start);
      start += byte(32 * (c + 1) + 16);
    }
    EXPECT_EQ(bytes.size(), header_length + given.rows.size() * record_length + 1);
    for (std::size_t r = 0; r < given.rows.size(); ++r) {
      const std::size_t at = header_length + r * record_length;
      if (at + record_length > bytes.size()) break;
      SCOPED_TRACE("row " + std::to_string(r));
      EXPECT_EQ(bytes[at], given.rows[r].deleted ? '*' : ' ');
      const std::string& born = given.rows[r].cells[1];
      EXPECT_EQ(bytes.substr(at + starts[1], 8),
                born.substr(0, 4) + born.substr(5, 2) + born.substr(8, 2));
      const std::string& member = given.rows[r].cells[2];
      const char letter = bytes[at + starts[2]];
      if (GetParam() == TableWriter::kPythonDbf) {
        EXPECT_EQ(letter, member == "true" ? 'T' : member == "false" ? 'F' : '?');
      } else {  // a null number is written as stars
        EXPECT_EQ(letter, member == "true" ? '1' : member == "false" ? '0' : '*');
      }
    }
    return written;
  }

  // Converts the table next to it, as the program does, and returns the contact file.
  std::string Convert(const std::string& table_path, const GivenTable& given,
                      Conversion& conversion) {
    auto files = platform::MakePosixFileSystem();
    dbf::Table table;
    auto opened = files->OpenForReading(table_path);
    EXPECT_TRUE(opened) << platform::Describe(opened.error());
    if (!opened) return {};
    table.file = std::move(opened).value();
    EXPECT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    FieldMap map(given.columns.size() + 1, 0);
    for (std::size_t c = 0; c < given.columns.size(); ++c) map[c + 1] = given.columns[c].target;
    const std::string output = directory_ / "OUT.KRV";
    ConversionObserver silent;
    conversion = ConvertRecords(table, map, *files, output, platform::Replacing::kNothing, silent);
    return ReadWhole(output);
  }

  testing::TemporaryDirectory directory_;
};

TEST_P(GeneratedTableTest, EveryLiveRecordBecomesTheContactItsValuesGive) {
  const GivenTable given = testing::PeopleTable();
  const testing::WrittenTable written = Write(given);
  if (!written.missing.empty()) GTEST_SKIP() << written.missing;
  ASSERT_FALSE(HasFailure());
  Conversion conversion;
  const std::string contacts = Convert(written.path, given, conversion);
  ASSERT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 4);
  const std::string expected = testing::ExpectedContacts(GetParam(), given);
  ASSERT_EQ(contacts.size(), expected.size());
  for (std::size_t k = 0; k * 262 < expected.size(); ++k) {
    EXPECT_EQ(::testing::PrintToString(contacts.substr(k * 262, 262)),
              ::testing::PrintToString(expected.substr(k * 262, 262)))
        << "contact record " << k + 1;
  }
}

TEST_P(GeneratedTableTest, AnEmptyTableGivesAnEmptyContactFile) {
  const GivenTable given = testing::EmptyTable();
  const testing::WrittenTable written = Write(given);
  if (!written.missing.empty()) GTEST_SKIP() << written.missing;
  ASSERT_FALSE(HasFailure());
  Conversion conversion;
  const std::string contacts = Convert(written.path, given, conversion);
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(contacts, "");
  EXPECT_TRUE(std::filesystem::exists(directory_ / "OUT.KRV"));
}

INSTANTIATE_TEST_SUITE_P(Writers, GeneratedTableTest,
                         ::testing::Values(TableWriter::kPythonDbf, TableWriter::kOgr2ogr),
                         [](const auto& test_info) {
                           return testing::WriterTestName(test_info.param);
                         });

}  // namespace
}  // namespace tabvert::contact
