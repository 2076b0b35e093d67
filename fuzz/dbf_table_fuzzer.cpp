// Fuzz target: the input is a table file of any version the commands read, and for a version
// with memo fields its memo file. A table that ReadHeader accepts is shown on the structure
// screen and converted into a contact file held in memory, its text recoded from the code page
// its language driver byte names.
//
// Bytes that the versions leave reserved steer the run, so that one input carries everything:
//   header bytes 30-31 (little-endian), when not 0: reads of the table fail from that offset;
//   header bytes 12-13, when not 0: the contact file is full past that many bytes;
//   header bytes 14-15, for a version with memo fields: the last that many bytes of the input
//   are the memo file, not the table (0: no memo file, as when it is missing);
//   the last two bytes of the descriptor of field f: when the first is 0, the field fills
//   contact field (the second + f) modulo 25 (0 and 24 are no field, 1 and 18 take no value);
//   otherwise the two as a signed number are the contact field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "contact/contact_record.h"
#include "contact/convert_records.h"
#include "contact/field_map.h"
#include "dbf/code_page.h"
#include "dbf/code_page_guess.h"
#include "dbf/dbf_table.h"
#include "dbf/memo_file.h"
#include "fuzz_check.h"
#include "platform/file_system.h"
#include "platform/text_recoder.h"
#include "screens/progress.h"
#include "screens/structure_screen.h"
#include "support/memory_files.h"
#include "support/scripted_terminal.h"

namespace {

using tabvert::fuzz::Require;
namespace contact = tabvert::contact;
namespace dbf = tabvert::dbf;
namespace screens = tabvert::screens;
namespace platform = tabvert::platform;

constexpr std::size_t kBlock = 32;
constexpr std::int32_t kMostContacts = 32'767;
constexpr int kFieldsPerPage = 19;
constexpr std::uint8_t kTerminator = 0x0D;

std::uint16_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The versions whose tables may have a memo file.
bool MayHaveMemo(std::uint8_t version) {
  return version == 0x83 || version == 0x8B || version == 0xF5 || version == 0x30 ||
         version == 0x31 || version == 0x32 || version == 0x8C;
}

// Where a version's descriptors start and how long each is.
struct Layout {
  std::size_t header_size = kBlock;
  std::size_t slot_size = kBlock;
};

Layout LayoutOf(const dbf::Table& table) {
  if (table.dialect == dbf::Dialect::kSortableBinary) return Layout{68, 48};
  return Layout{};
}

contact::FieldMap MapFromDescriptors(std::span<const std::uint8_t> input, const Layout& layout,
                                     int field_count) {
  contact::FieldMap map(static_cast<std::size_t>(field_count) + 1, 0);
  for (int f = 1; f <= field_count; ++f) {
    const std::size_t steer =
        layout.header_size + layout.slot_size * static_cast<std::size_t>(f) - 2;
    map[static_cast<std::size_t>(f)] =
        input[steer] == 0 ? static_cast<std::int16_t>((input[steer + 1] + f) % 25)
                          : static_cast<std::int16_t>(LittleEndian16(input, steer));
  }
  return map;
}

// The live records among the first `records` of a table whose data is whole records.
std::int32_t LiveRecords(std::span<const std::uint8_t> input, std::size_t header_length,
                         std::size_t record_length, std::int64_t records) {
  std::int32_t live = 0;
  for (std::int64_t n = 0; n < records; ++n) {
    if (input[header_length + static_cast<std::size_t>(n) * record_length] != '*') ++live;
  }
  return live;
}

void CheckContactFile(const std::vector<std::uint8_t>& bytes, std::int16_t transferred) {
  Require(bytes.size() % contact::kContactRecordSize == 0,
          "the contact file is a whole number of records");
  Require(bytes.size() == contact::kContactRecordSize * static_cast<std::size_t>(transferred),
          "the contact file holds one record per record transferred");
  for (std::size_t i = 0; i < bytes.size() / contact::kContactRecordSize; ++i) {
    const std::size_t at = i * contact::kContactRecordSize;
    Require(LittleEndian16(bytes, at) == i + 1, "contact records are numbered 1 to n");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  std::uint64_t fail_reads_from = 0;
  std::size_t fail_writes_past = 0;
  std::span<const std::uint8_t> memo;
  if (size >= kBlock) {
    fail_reads_from = LittleEndian16(input, 30);
    fail_writes_past = LittleEndian16(input, 12);
    if (MayHaveMemo(input[0])) {
      const std::size_t memo_size = std::min<std::size_t>(LittleEndian16(input, 14), size - kBlock);
      memo = input.last(memo_size);
      input = input.first(size - memo_size);
    }
  }

  auto file = std::make_unique<tabvert::testing::MemoryInputFile>(
      std::vector<std::uint8_t>(input.begin(), input.end()));
  if (fail_reads_from != 0) file->FailReadsFrom(fail_reads_from);
  dbf::Table table;
  table.file = std::move(file);

  const platform::Result<dbf::HeaderCheck> check = dbf::ReadHeader(table, dbf::Versions::kAll);
  if (!check || *check != dbf::HeaderCheck::kAccepted) {
    Require(table.FieldCount == 0 && table.FieldDescriptors.empty(),
            "a table not accepted keeps no fields");
    Require(check || fail_reads_from != 0, "a table is unreadable only when reading it fails");
    return 0;
  }
  const dbf::DbfHeader& header = table.header;
  const Layout layout = LayoutOf(table);
  Require(header.version == input[0] &&
              static_cast<std::size_t>(header.header_length) >= layout.header_size &&
              header.record_length > 0 && header.record_count >= 0,
          "an accepted header has its version, lengths that can describe a table and a count");
  // The descriptors the header length announces, up to the first that is the terminator,
  // less the system fields at the end.
  const std::size_t slots =
      (static_cast<std::size_t>(header.header_length) - layout.header_size) / layout.slot_size;
  std::size_t announced = 0;
  while (announced < slots &&
         input[layout.header_size + layout.slot_size * announced] != kTerminator) {
    ++announced;
  }
  Require(input.size() >= layout.header_size + layout.slot_size * slots,
          "an accepted table holds all its descriptors");
  std::size_t fields = announced;
  while (table.dialect == dbf::Dialect::kVisualFoxPro && fields > 0 &&
         (input[kBlock * fields + 18] & dbf::kSystemField) != 0) {
    --fields;
  }
  Require(static_cast<std::size_t>(table.FieldCount) == fields &&
              table.FieldDescriptors.size() == static_cast<std::size_t>(table.FieldCount) + 1,
          "an accepted table has the fields its header length announces, up to the terminator, "
          "less the system fields at the end");
  // A character field may be as long as its length byte and decimal count read as one number.
  Require(table.null_flags_offset + table.null_flags_length <= 1 + 65'535 * announced,
          "the null flags lie within the fields");
  std::size_t record_length = 1;
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    const dbf::DbfFieldDescriptor& field = table.FieldDescriptors[f];
    Require(field.length <= 255 || field.type == 'C',
            "only a character field is longer than its length byte");
    record_length += field.length;
  }
  Require(std::all_of(table.FieldDescriptors.begin(), table.FieldDescriptors.end(),
                      [](const dbf::DbfFieldDescriptor& field) { return field.length <= 255; }) ||
              record_length <= header.record_length,
          "a character field is read long only when the record length has room for it");
  if (table.memo != dbf::MemoLayout::kNone && !memo.empty()) {
    table.memo_file =
        std::make_shared<dbf::MemoFile>(std::make_unique<tabvert::testing::MemoryInputFile>(
                                            std::vector<std::uint8_t>(memo.begin(), memo.end())),
                                        table.memo);
  }
  // A code page this system's iconv lacks would fail the run: such a table is read as bytes.
  std::optional<std::string> code_page = dbf::CodePageOfDriverName(header.language_driver_name);
  if (!code_page) code_page = dbf::CodePageOfDriver(header.language_driver);
  if (code_page) {
    const std::string from = dbf::RecodingFrom(
        dbf::DeclaredCodePage{*code_page, dbf::DeclaredCodePage::Source::kDriverByte, {}}, {});
    if (!from.empty() && platform::TextRecoder::Open(from)) table.code_page = from;
  }

  // The guess over the table's text: a page it names is one it chooses among, and it names
  // one only when it is sure of it or thinks it likely.
  if (const platform::Result<std::string> sample = dbf::SampleText(table); sample) {
    Require(sample->size() <= dbf::kSampleLimit, "the sample is bounded");
    if (const std::optional<dbf::CodePageGuess> guess = dbf::GuessCodePage(*sample)) {
      Require(
          guess->code_page.empty() == (guess->certainty == dbf::CodePageGuess::Certainty::kNotSure),
          "a guess names a page exactly when it is not unsure");
    }
  }

  tabvert::testing::ScriptedTerminal terminal;
  tabvert::console::Console console(terminal);
  int pages = 0;
  screens::ShowStructure(console, dbf::StructureOf(table), "FUZZ.DBF", [&pages] {
    ++pages;
    return tabvert::terminal::Flow::kGoOn;
  });
  Require(pages == (table.FieldCount + kFieldsPerPage - 1) / kFieldsPerPage,
          "the structure screen asks once at the end of every page");

  const contact::FieldMap map = MapFromDescriptors(input, layout, table.FieldCount);
  screens::ProgressScreen progress(console);
  tabvert::testing::MemoryContactFiles files;
  if (fail_writes_past != 0) files.file.FailWritesPast(fail_writes_past);
  const contact::Conversion conversion = contact::ConvertRecords(
      table, map, files, "FUZZ.KRV", platform::Replacing::kNothing, progress);

  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted: {
      Require(files.file.committed, "a converted table leaves a committed contact file");
      CheckContactFile(files.file.bytes, conversion.RecordsTransferred);
      Require(conversion.RecordsTransferred <= conversion.records_held &&
                  conversion.RecordsTransferred <= std::max(0, conversion.records_announced),
              "no more records are transferred than the table holds and announces");
      if (table.FieldCount == 0) {
        Require(conversion.RecordsTransferred == 0, "a table without fields transfers nothing");
      }
      // With whole records only and nothing failing, the live records are easy to count here.
      const std::uint16_t header_length = header.header_length;
      const std::size_t table_size = input.size();
      if (fail_reads_from == 0 && table.FieldCount > 0 && table_size > header_length &&
          (table_size - header_length) % header.record_length == 0) {
        const std::int64_t records = std::min<std::int64_t>(
            (table_size - header_length) / header.record_length, std::max(0, header.record_count));
        Require(conversion.RecordsTransferred ==
                    LiveRecords(input, header_length, header.record_length, records),
                "every live record is transferred");
      }
      break;
    }
    case contact::Conversion::Outcome::kFailed:
      Require(!files.file.committed, "a failed run leaves no contact file");
      Require(!conversion.failure.error.reason.empty(), "a failed run says why");
      Require(conversion.RecordsTransferred == 0, "a failed run transfers nothing");
      Require(fail_reads_from != 0 || fail_writes_past != 0,
              "a run fails only when reading or writing fails");
      break;
    case contact::Conversion::Outcome::kTooLarge:
      Require(files.creates == 0, "a table too large for a contact file writes nothing");
      Require(conversion.live_records > kMostContacts,
              "a table is too large only with more live records than a contact file numbers");
      break;
    case contact::Conversion::Outcome::kStopped:
      // Nothing here quits at the size notice, so nothing asks the run to stop.
      Require(false, "a run stops only when its observer asks it to");
      break;
  }
  return 0;
}
