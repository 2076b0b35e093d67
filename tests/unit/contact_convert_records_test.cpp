// Whole conversion runs: tables built here and the real tables of the corpus, into contact
// files held in memory and on the real file system, including the ways writing can fail.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

#include "console/console.h"
#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "platform/fatal_signals.h"
#include "platform/posix_file_system.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"
#include "support/scripted_terminal.h"

namespace tabvert::contact {
namespace {

using testing::DbfBuilder;
using testing::MemoryContactFiles;
using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kRecordSize = 262;
constexpr const char* kOutputName = "C:\\DATA\\T.KRV";

// One contact record of a file, with its fields read back by offset.
struct Contact {
  std::span<const std::uint8_t> bytes;

  std::int32_t Integer(std::size_t offset, std::size_t width) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
  }
  std::string Text(std::size_t offset, std::size_t width) const {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + width));
  }
  std::int32_t Number() const { return Integer(0, 2); }
};

Contact ContactAt(const Bytes& file, std::size_t index) {
  return Contact{std::span<const std::uint8_t>(file).subspan(index * kRecordSize, kRecordSize)};
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A record with every text field blank and every number 0.
Bytes ClearRecord() {
  Bytes record(kRecordSize, ' ');
  for (const auto& [offset, width] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {234, 6}, {252, 10}}) {
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), width, 0);
  }
  return record;
}

class ConvertRecordsTest : public ::testing::Test {
 protected:
  Conversion Convert(Bytes table_bytes, const FieldMap& map) {
    return Convert(std::make_unique<MemoryInputFile>(std::move(table_bytes)), map);
  }
  Conversion Convert(std::unique_ptr<platform::InputFile> input, const FieldMap& map) {
    table_.file = std::move(input);
    table_.name = "C:\\DATA\\T.DBF";
    EXPECT_EQ(dbf::ReadHeader(table_), dbf::HeaderCheck::kAccepted);
    terminal_.record_frames = true;
    return ConvertRecords(console_, table_, map, files_, kOutputName);
  }
  // The figure of the last progress frame, or empty when there was none.
  std::string LastFigure() const {
    if (terminal_.frames.empty()) return {};
    const std::string row = RowTrimmed(terminal_.frames.back().cells, 10);
    return row.size() > 28 ? row.substr(28) : std::string();
  }

  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  dbf::Table table_;
  MemoryContactFiles files_;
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

TEST_F(ConvertRecordsTest, ATableCutShortConvertsOnlyTheRecordsItHolds) {
  struct Case {
    const char* what;
    std::int32_t announced;
    std::size_t cut;  // bytes removed from the end of the built file
    bool end_marker;
    std::int32_t held;
    const char* last;  // what the last contact's company holds
  };
  // Three records of 1 + 6 bytes follow the header.
  const std::vector<Case> cases = {
      {"the last record cut inside", 3, 3 + 1, true, 3, "THR"},
      {"two more announced, marker kept", 5, 0, true, 3, "THREE"},
      {"two more announced, no marker", 5, 0, false, 3, "THREE"},
      {"the last record cut after its flag", 3, 6 + 1, true, 3, ""},
      {"the last record gone entirely", 3, 7 + 1, true, 2, "TWO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTerminal terminal;
    terminal.record_frames = true;
    console::Console console(terminal);
    MemoryContactFiles files;
    DbfBuilder builder;
    builder.Field("NAME", 'C', 6).RecordCount(c.announced);
    builder.Record({"ONE"}).Record({"TWO"}).Record({"THREE"});
    if (!c.end_marker) builder.NoEndOfFileMarker();
    Bytes bytes = builder.Bytes();
    bytes.resize(bytes.size() - c.cut);

    dbf::Table table;
    table.file = std::make_unique<MemoryInputFile>(bytes);
    ASSERT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    const Conversion conversion =
        ConvertRecords(console, table, FieldMap{0, 4}, files, kOutputName);

    EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
    EXPECT_EQ(conversion.records_announced, c.announced);
    EXPECT_EQ(conversion.records_held, c.held);
    EXPECT_EQ(conversion.RecordsTransferred, c.held);
    ASSERT_EQ(files.file.bytes.size(), kRecordSize * static_cast<std::size_t>(c.held));
    const Contact last = ContactAt(files.file.bytes, static_cast<std::size_t>(c.held - 1));
    EXPECT_EQ(last.Number(), c.held);
    EXPECT_EQ(last.Text(16, 30), Padded(c.last, 30));
    // The indicator counts what was read, so it ends at 100.
    const std::string row = RowTrimmed(terminal.frames.back().cells, 10);
    EXPECT_EQ(row.substr(std::min<std::size_t>(28, row.size())), "100% records processed");
  }
}

TEST_F(ConvertRecordsTest, ATableWithoutFieldsTransfersNothing) {
  DbfBuilder builder;
  builder.RawRecord(" ").RawRecord(" ").RawRecord("*");
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0});
  EXPECT_EQ(table_.FieldCount, 0);
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_TRUE(files_.file.committed);
  EXPECT_TRUE(files_.file.bytes.empty());
  EXPECT_EQ(LastFigure(), "100% records processed");
}

TEST_F(ConvertRecordsTest, AFailedWriteStopsAtOnceAndKeepsNothing) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6);
  for (int i = 0; i < 60; ++i) builder.Record({"N" + std::to_string(i)});
  files_.file.FailWritesPast(2 * kRecordSize);
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure, "Cannot write C:\\DATA\\T.KRV: No space left on device");
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(files_.file.writes, 3);  // the third record failed; nothing was tried after it
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
  // The indicator never went past its first state.
  EXPECT_EQ(LastFigure(), "  0% records processed");
}

TEST_F(ConvertRecordsTest, AFailedCommitIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"});
  files_.file.FailCommit();
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure, "Cannot write C:\\DATA\\T.KRV: Input/output error");
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_FALSE(files_.file.committed);
}

TEST_F(ConvertRecordsTest, AContactFileThatCannotBeCreatedIsAFailure) {
  DbfBuilder builder;
  builder.Field("NAME", 'C', 6).Record({"ONE"});
  files_.create_errno = EACCES;
  const Conversion conversion = Convert(builder.Bytes(), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure, "Cannot create C:\\DATA\\T.KRV: Permission denied");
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
  EXPECT_EQ(conversion.failure, "Cannot read C:\\DATA\\T.DBF: Input/output error");
  EXPECT_FALSE(files_.file.committed);
  EXPECT_TRUE(files_.released);
}

// A table of one 1-byte field, count records of which the first deleted ones are deleted.
Bytes CountedTable(int count, int deleted) {
  DbfBuilder builder;
  builder.Field("F", 'C', 1);
  for (int i = 0; i < count; ++i) builder.RawRecord(i < deleted ? "*x" : " x");
  return builder.Bytes();
}

TEST_F(ConvertRecordsTest, MoreLiveRecordsThanAContactFileCanNumberWriteNothing) {
  const Conversion conversion = Convert(CountedTable(32'768 + 50, 50), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kTooLarge);
  EXPECT_EQ(conversion.live_records, 32'768);
  EXPECT_EQ(conversion.RecordsTransferred, 0);
  EXPECT_EQ(files_.creates, 0);
  // The count is on the screen while the records are counted.
  ASSERT_FALSE(terminal_.frames.empty());
  EXPECT_EQ(RowTrimmed(terminal_.frames.front().cells, 24), "    Working...");
}

// Counting stops at the first live record too many: nothing after it is read, so a huge table
// is refused at once, however many records its header announces.
TEST_F(ConvertRecordsTest, CountingStopsAtTheFirstLiveRecordTooMany) {
  const int count = 40'000;
  const Bytes bytes = CountedTable(count, 0);
  auto input = std::make_unique<MemoryInputFile>(bytes);
  const std::size_t header_length = bytes.size() - 2 * static_cast<std::size_t>(count) - 1;
  input->FailReadsFrom(header_length + 2 * 32'768);
  const Conversion conversion = Convert(std::move(input), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kTooLarge);
  EXPECT_EQ(conversion.live_records, 32'768);
  EXPECT_EQ(files_.creates, 0);
}

TEST_F(ConvertRecordsTest, ManyRecordsConvertInFullWhenAtMost32767AreLive) {
  const Conversion conversion = Convert(CountedTable(32'767 + 3'000, 3'000), FieldMap{0, 4});
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 32'767);
  ASSERT_EQ(files_.file.bytes.size(), 32'767 * kRecordSize);
  const Contact last = ContactAt(files_.file.bytes, 32'766);
  EXPECT_EQ(last.Number(), 32'767);
  EXPECT_EQ(last.Text(16, 30), Padded("x", 30));
  // "Working..." while counting, one frame first, one per 25 records read, one at the end; the
  // figures count every record.
  ASSERT_EQ(terminal_.frames.size(), 2u + (32'767 + 3'000) / 25 + 1);
  const std::string half = RowTrimmed(terminal_.frames[1 + (32'767 + 3'000) / 50].cells, 10);
  EXPECT_EQ(half.substr(28), " 50% records processed");
  EXPECT_EQ(LastFigure(), "100% records processed");
}

// --- The real tables of the corpus --------------------------------------------------------

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t LittleEndian(const Bytes& bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    value |= std::uint32_t{bytes[offset + static_cast<std::size_t>(i)]} << (8 * i);
  }
  return value;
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
    if (bytes.size() < 32 || bytes[0] != 3) continue;
    SCOPED_TRACE(entry.path().filename().string());

    auto files = platform::MakePosixFileSystem();
    dbf::Table table;
    auto opened = files->OpenForReading(entry.path().string());
    ASSERT_TRUE(opened) << platform::Describe(opened.error());
    table.file = std::move(opened).value();
    if (dbf::ReadHeader(table) != dbf::HeaderCheck::kAccepted) continue;

    // The layout, read here from the bytes.
    const auto count = static_cast<std::int32_t>(LittleEndian(bytes, 4, 4));
    const std::size_t header_length = LittleEndian(bytes, 8, 2);
    const std::size_t record_length = LittleEndian(bytes, 10, 2);
    const std::size_t field_count = header_length / 32 - 1;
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
      const std::uint8_t type = bytes[32 * f + 11];
      const std::size_t length = bytes[32 * f + 16];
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

    ScriptedTerminal terminal;
    console::Console console(terminal);
    MemoryContactFiles contact_files;
    const Conversion conversion = ConvertRecords(console, table, map, contact_files, "OUT.KRV");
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

// --- The real file system ----------------------------------------------------------------

class ConvertRecordsOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-convert-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Writes a table of n records of one 20-byte field into the directory and opens it.
  dbf::Table WriteTable(int n) {
    DbfBuilder builder;
    builder.Field("NAME", 'C', 20);
    for (int i = 0; i < n; ++i) builder.Record({"NAME " + std::to_string(i)});
    const Bytes bytes = builder.Bytes();
    std::ofstream(directory_ / "T.DBF", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    dbf::Table table;
    auto opened = files_->OpenForReading((directory_ / "T.DBF").string());
    EXPECT_TRUE(opened) << platform::Describe(opened.error());
    if (opened) table.file = std::move(opened).value();
    EXPECT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
    return table;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string OutputName() const { return (directory_ / "T.KRV").string(); }

  std::filesystem::path directory_;
  std::unique_ptr<platform::FileSystem> files_ = platform::MakePosixFileSystem();
};

TEST_F(ConvertRecordsOnDiskTest, AFinishedRunLeavesTheContactFileAlone) {
  dbf::Table table = WriteTable(30);
  ScriptedTerminal terminal;
  console::Console console(terminal);
  const Conversion conversion =
      ConvertRecords(console, table, FieldMap{0, 5}, *files_, OutputName());
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kConverted);
  EXPECT_EQ(conversion.RecordsTransferred, 30);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"T.DBF", "T.KRV"}));
  EXPECT_EQ(std::filesystem::file_size(directory_ / "T.KRV"), 30 * kRecordSize);
}

TEST_F(ConvertRecordsOnDiskTest, AFileSizeLimitFailsTheRunAndLeavesNoFileBehind) {
  // Large enough that the limit is met while records are still being written.
  dbf::Table table = WriteTable(2'000);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{100'000, 100'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    ScriptedTerminal terminal;
    console::Console console(terminal);
    const Conversion conversion =
        ConvertRecords(console, table, FieldMap{0, 4}, *files_, OutputName());
    const bool right = conversion.outcome == Conversion::Outcome::kFailed &&
                       conversion.failure == "Cannot write " + OutputName() + ": File too large" &&
                       conversion.RecordsTransferred == 0;
    _exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

TEST_F(ConvertRecordsOnDiskTest, AVanishedDirectoryFailsTheRun) {
  dbf::Table table = WriteTable(3);
  std::filesystem::create_directory(directory_ / "OUT");
  std::filesystem::remove(directory_ / "OUT");
  ScriptedTerminal terminal;
  console::Console console(terminal);
  const std::string name = (directory_ / "OUT" / "T.KRV").string();
  const Conversion conversion = ConvertRecords(console, table, FieldMap{0, 4}, *files_, name);
  EXPECT_EQ(conversion.outcome, Conversion::Outcome::kFailed);
  EXPECT_EQ(conversion.failure, "Cannot create " + name + ": No such file or directory");
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

// Reads like the table it wraps, but stops for good once it has been asked for a number of
// records, after telling the test through a pipe.
class StallingInput : public platform::InputFile {
 public:
  StallingInput(std::unique_ptr<platform::InputFile> inner, int reads_before_stall, int tell_fd)
      : inner_(std::move(inner)), reads_left_(reads_before_stall), tell_fd_(tell_fd) {}
  platform::Result<std::size_t> ReadAt(std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override {
    return inner_->ReadAt(offset, buffer);
  }
  void Seek(std::uint64_t offset) override { inner_->Seek(offset); }
  platform::Result<std::size_t> Read(std::span<std::uint8_t> buffer) override {
    if (--reads_left_ == 0) {
      const char byte = 'x';
      if (write(tell_fd_, &byte, 1) != 1) _exit(3);
      for (;;) pause();
    }
    return inner_->Read(buffer);
  }
  std::uint64_t Size() const override { return inner_->Size(); }
  platform::FileIdentity Identity() const override { return inner_->Identity(); }

 private:
  std::unique_ptr<platform::InputFile> inner_;
  int reads_left_;
  int tell_fd_;
};

TEST_F(ConvertRecordsOnDiskTest, ARunKilledHalfWayLeavesNoFileBehind) {
  dbf::Table table = WriteTable(2'000);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    platform::InstallFatalSignalHandlers();
    // Past the first 64 KiB written, so the temporary file holds records when the signal comes.
    table.file = std::make_unique<StallingInput>(std::move(table.file), 1'000, pipe_fds[1]);
    ScriptedTerminal terminal;
    console::Console console(terminal);
    ConvertRecords(console, table, FieldMap{0, 4}, *files_, OutputName());
    _exit(2);
  }
  close(pipe_fds[1]);
  char byte = 0;
  ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
  close(pipe_fds[0]);
  // The temporary file is there beside the table, and records have reached it.
  const std::vector<std::string> during = Entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".T.KRV", 0), 0u) << during[0];
  EXPECT_GT(std::filesystem::file_size(directory_ / during[0]), 0u);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Entries(), std::vector<std::string>{"T.DBF"});
}

}  // namespace
}  // namespace tabvert::contact
