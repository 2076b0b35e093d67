// What dump lists of a table is what convert stores: every field of every real, generated and
// example table is converted alone into a text field wide enough for it, and each value dump
// prints, taken back to code page 437 as the conversion stores text and cut to that field's
// width, must be the contact file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "cli/table_listing.h"
#include "contact/contact_record.h"
#include "contact/convert_records.h"
#include "dbf/record_reader.h"
#include "format/cp437.h"
#include "format/utf8.h"
#include "platform/posix_file_system.h"
#include "platform/text_recoder.h"
#include "support/contact_files.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/generated_tables.h"
#include "support/memory_files.h"
#include "support/temporary_directory.h"

namespace tabvert::cli {
namespace {

// Company Name: the widest text field, 30 bytes from offset 16.
constexpr std::int16_t kTarget = 4;
constexpr std::size_t kTargetOffset = 16;
constexpr std::size_t kTargetWidth = 30;

// The cells of an RFC 4180 text, row by row.
std::vector<std::vector<std::string>> CsvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        cell.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell.push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::move(cell));
      cell.clear();
      rows.emplace_back();
      ++i;
    } else {
      cell.push_back(c);
    }
  }
  rows.pop_back();  // after the last line end
  return rows;
}

// A dumped text back in code page 437 as the conversion stores it. Text that was not recoded is
// its bytes shown as code page 437, each of which comes back exactly; recoded text goes through
// the conversion's recoder, but for the glyphs dump shows in place of control characters,
// which the conversion stores as the characters themselves.
class StoredForm {
 public:
  StoredForm() : recoder_(std::move(platform::TextRecoder::Open("UTF-8")).value()) {
    // Ascending, so that a blank comes back as a blank rather than as the NUL it also shows.
    for (int byte = 0; byte < 256; ++byte) {
      bytes_[format::Cp437ToUnicode(static_cast<std::uint8_t>(byte))] = static_cast<char>(byte);
    }
  }

  std::string Of(std::string_view shown, bool recoded) {
    std::string stored;
    std::size_t at = 0;
    while (at < shown.size()) {
      const format::Utf8Character next = format::DecodeUtf8(shown.substr(at));
      const std::string_view sequence = shown.substr(at, std::max<std::size_t>(next.length, 1));
      at += sequence.size();
      const auto byte = next.status == format::Utf8Character::Status::kComplete
                            ? bytes_.find(next.character)
                            : bytes_.end();
      const bool control = byte != bytes_.end() &&
                           (static_cast<std::uint8_t>(byte->second) < 0x20 || byte->second == 0x7F);
      if (!recoded || control) {
        stored.push_back(byte == bytes_.end() ? '?' : byte->second);
      } else {
        recoder_.Recode(sequence, stored);
      }
    }
    return stored;
  }

 private:
  platform::TextRecoder recoder_;
  std::map<char32_t, char> bytes_;
};

// dump's values of the table, one row of cells for each live record under the field names,
// and whether each field's text was recoded.
struct Dumped {
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> recoded;
};

Dumped Dump(platform::FileSystem& files, const std::string& path) {
  Dumped dumped;
  platform::Result<NamedTable> named = OpenTable(files, path);
  if (!named) return dumped;
  dbf::Table& table = named->table;
  // In the code page convert recodes from: a DOS one dump only shows is kept as bytes there.
  std::string text;
  const platform::Result<TableListing> listed =
      ListTable(table, table.code_page, ListingForm::kCsv, [&text](std::string_view lines) {
        text += lines;
        return true;
      });
  EXPECT_TRUE(listed) << platform::Describe(listed.error());
  dumped.rows = CsvRows(text);
  const std::vector<dbf::Wanted> every(static_cast<std::size_t>(table.FieldCount) + 1,
                                       dbf::Wanted::kText);
  for (const dbf::PlannedField& field : dbf::PlanFields(table, every, !table.code_page.empty())) {
    dumped.recoded.push_back(field.recoded);
  }
  return dumped;
}

// The contact file of the table with only field number goes to the target.
testing::Bytes ConvertOne(platform::FileSystem& files, const std::string& path, int number) {
  platform::Result<NamedTable> named = OpenTable(files, path);
  EXPECT_TRUE(named);
  if (!named) return {};
  contact::FieldMap map(static_cast<std::size_t>(named->table.FieldCount) + 1, 0);
  map[static_cast<std::size_t>(number)] = kTarget;
  testing::MemoryContactFiles output;
  contact::ConversionObserver silent;
  const contact::Conversion conversion = contact::ConvertRecords(
      named->table, map, output, "T.KRV", platform::Replacing::kRegularFile, silent);
  EXPECT_EQ(conversion.outcome, contact::Conversion::Outcome::kConverted)
      << platform::Describe(conversion.failure.error);
  return output.file.bytes;
}

// Compares every field of the table; returns how many values it compared.
int ExpectDumpIsConvert(const std::string& path) {
  SCOPED_TRACE(path);
  auto files = platform::MakePosixFileSystem();
  const Dumped dumped = Dump(*files, path);
  if (dumped.rows.empty()) return 0;  // no table the commands read
  StoredForm stored_form;
  int compared = 0;
  const std::vector<std::string>& names = dumped.rows.front();
  // A table without fields lists an empty line for each record, and converts to nothing.
  for (std::size_t f = 0; f < dumped.recoded.size(); ++f) {
    SCOPED_TRACE("field " + names[f]);
    const testing::Bytes contacts = ConvertOne(*files, path, static_cast<int>(f) + 1);
    EXPECT_EQ(contacts.size(), (dumped.rows.size() - 1) * contact::kContactRecordSize);
    if (contacts.size() != (dumped.rows.size() - 1) * contact::kContactRecordSize) return compared;
    for (std::size_t r = 1; r < dumped.rows.size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      EXPECT_EQ(dumped.rows[r].size(), names.size());
      if (dumped.rows[r].size() != names.size()) return compared;
      std::string expected = stored_form.Of(dumped.rows[r][f], dumped.recoded[f]);
      expected.resize(kTargetWidth, ' ');
      std::string held(
          contacts.begin() +
              static_cast<std::ptrdiff_t>((r - 1) * contact::kContactRecordSize + kTargetOffset),
          contacts.begin() + static_cast<std::ptrdiff_t>((r - 1) * contact::kContactRecordSize +
                                                         kTargetOffset + kTargetWidth));
      // dump shows a NUL as the blank the screen shows for it.
      for (char& c : held) c = c == '\0' ? ' ' : c;
      EXPECT_EQ(expected, held);
      ++compared;
    }
  }
  return compared;
}

TEST(DumpConvertTest, EveryRealTableDumpsWhatItsConversionStores) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TABVERT_CORPUS_DIR)) {
    if (entry.path().extension() != ".dbf") continue;
    if (ExpectDumpIsConvert(entry.path().string()) > 0) ++tables;
  }
  EXPECT_GT(tables, 0);
}

TEST(DumpConvertTest, TheExamplesDumpWhatTheirConversionStores) {
  for (const char* name : {"CONTACTS.DBF", "MEMBERS.DBF"}) {
    EXPECT_GT(ExpectDumpIsConvert(std::string(TABVERT_EXAMPLES_DIR) + "/" + name), 0) << name;
  }
}

TEST(DumpConvertTest, GeneratedTablesDumpWhatTheirConversionStores) {
  for (const testing::TableWriter writer :
       {testing::TableWriter::kPythonDbf, testing::TableWriter::kOgr2ogr}) {
    testing::TemporaryDirectory directory;
    const testing::WrittenTable written =
        testing::WriteGivenTable(writer, testing::PeopleTable(), directory.path());
    if (!written.missing.empty()) {
      std::cout << "[  SKIPPED ] " << written.missing << "\n";
      continue;
    }
    ASSERT_EQ(written.failure, "");
    EXPECT_GT(ExpectDumpIsConvert(written.path), 0) << testing::WriterName(writer);
  }
}

// A Visual FoxPro table in UTF-8 with the cases the two once differed in: null values, a text of
// variable length, text outside ASCII in such a field.
TEST(DumpConvertTest, AVisualFoxProTableInUtf8DumpsWhatItsConversionStores) {
  testing::DbfBuilder builder;
  builder.Version(0x30)
      .HeaderPadding(263)
      .Field("NAME", 'C', 6)
      .Flags(0x02)
      .Field("NICK", 'V', 10)
      .Flags(0x02)
      .Field("AGE", 'N', 3)
      .Flags(0x02)
      .Field("_NullFlags", '0', 1)
      .Flags(0x05);
  builder.Record({"Ann", std::string("caf\xC3\xA9\0\0\0\0\0\x05", 10), "42", "\x02"})
      .Record({"JOHN", "abcdefghij", "-5", "\x0D"})
      .Record({"Cy", "Cyrus!", "7", std::string(1, '\0')});
  testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/PEOPLE.DBF";
  testing::WriteTable(path, builder);
  std::ofstream(directory.path() + "/PEOPLE.CPG") << "UTF-8\n";
  EXPECT_EQ(ExpectDumpIsConvert(path), 9);
}

}  // namespace
}  // namespace tabvert::cli
