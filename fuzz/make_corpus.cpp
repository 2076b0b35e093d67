// Writes the seed inputs of the fuzz targets into corpus/<target>/ under the directory given
// (the current directory when none is given). Inputs saved later, such as the reproducer of a
// fixed fault, live beside these and are not written here.
//
//   tabvert_make_fuzz_corpus [DIRECTORY]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "contact/contact_record.h"
#include "support/dbf_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tabvert::testing::DbfBuilder;

// A plain literal becomes a view that ends at its first NUL, so text with NULs inside has to come
// as a view with an explicit length or as a Bytes list, as names_with_nuls does below.
Bytes FromText(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Overwrites two bytes in place and does not grow the vector, so offset + 1 must already lie
// inside it. The low byte goes first: 0x0200 is stored as 00 02.
void PutLittleEndian16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Replaces a file of the same name. A failed open, write or close leaves the stream in a failed
// state, so the one test at the end covers all three.
bool Write(const std::filesystem::path& directory, const std::string& name, const Bytes& bytes) {
  std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered; testing the stream before this would miss an error
  // that shows up in the flush.
  out.close();
  if (!out) std::fprintf(stderr, "Cannot write %s\n", (directory / name).c_str());
  return static_cast<bool>(out);
}

// Builds a new table on each call, so damage done to one input does not reach the next. The fields
// take 20 + 15 + 8 + 8 + 1 = 52 bytes, and the deletion mark makes a record 53. Offsets and cut
// points in DbfTables are worked out from this layout and need recomputing when a field is added
// or resized.
DbfBuilder People() {
  DbfBuilder table;
  table.Field("NAME", 'C', 20)
      .Field("CITY", 'C', 15)
      .Field("AMOUNT", 'N', 8, 2)
      .Field("JOINED", 'D', 8)
      .Field("ACTIVE", 'L', 1);
  // The last record leaves the number and the date blank and has a logical value that is neither
  // true nor false.
  table.Record({"Ada Example", "Exampleton", "1234.50", "19931224", "T"})
      .Record({"Ben Sample", "Sampleville", "-7.25", "20240315", "F"}, true)
      .Record({"Clara Specimen", "Testburg", "", "", "?"});
  return table;
}

// A dBASE 7 table (68-byte header, 48-byte descriptors) of one time stamp field, mapped to the
// ID number: 1 January 1900, and zero.
Bytes TimeStamps() {
  constexpr std::size_t kHeader = 68 + 48 + 1;
  Bytes table(kHeader, 0);
  table[0] = 0x04;
  table[4] = 2;  // records
  PutLittleEndian16(table, 8, kHeader);
  PutLittleEndian16(table, 10, 9);  // record length
  const std::string_view name = "WHEN";
  std::copy(name.begin(), name.end(), table.begin() + 68);
  table[68 + 32] = '@';
  table[68 + 33] = 8;
  table[68 + 47] = 2;  // steers the field to contact field 3
  table[kHeader - 1] = 0x0D;
  for (const std::string_view record : {std::string_view(" \x42\xCB\x40\x62\xAA\x88\0\0", 9),
                                        std::string_view(" \0\0\0\0\0\0\0\0", 9)}) {
    table.insert(table.end(), record.begin(), record.end());
  }
  table.push_back(0x1A);
  return table;
}

std::vector<std::pair<std::string, Bytes>> DbfTables() {
  std::vector<std::pair<std::string, Bytes>> tables;
  tables.emplace_back("people", People().Bytes());

  DbfBuilder wide;
  wide.CharacterFields(25, 3);
  wide.Record({"a", "b", "c"}).Record({"d"});
  tables.emplace_back("two_pages_of_fields", wide.Bytes());

  // Descriptor bytes 30-31 steer the field map: here to a category, an unknown number and a
  // negative one.
  Bytes steered = People().Bytes();
  PutLittleEndian16(steered, 32 * 1 + 30, 0x0200);
  PutLittleEndian16(steered, 32 * 2 + 30, 0x7FFF);
  PutLittleEndian16(steered, 32 * 3 + 30, 0xFFFF);
  tables.emplace_back("steered_field_map", steered);

  DbfBuilder numbers;
  numbers.Field("BIG", 'N', 20, 4).Field("SMALL", 'F', 10, 3).Field("MEMO", 'M', 10);
  numbers.Record({"1.5E+300", "-0.0005", "0000000001"})
      .Record({"99999999.99995", "1D-320", ""})
      .Record({"  -12345678.9", "abc", "x"});
  tables.emplace_back("numbers", numbers.Bytes());

  // The other versions, with their memo file after the table (header bytes 14-15 say how
  // long): dBASE III PLUS with a .DBT, and Visual FoxPro with null flags, a variable-length
  // field and a .FPT.
  Bytes dbase_memo = DbfBuilder()
                         .Version(0x83)
                         .Field("NAME", 'C', 5)
                         .Field("NOTES", 'M', 10)
                         .Record({"Ann", "         1"})
                         .Record({"Bob", "         9"})
                         .Bytes();
  Bytes dbt(512, 0);
  for (const char c : std::string_view("Call me\r\nat six\x1a\x1a"))
    dbt.push_back(static_cast<std::uint8_t>(c));
  PutLittleEndian16(dbase_memo, 14, static_cast<std::uint16_t>(dbt.size()));
  dbase_memo.insert(dbase_memo.end(), dbt.begin(), dbt.end());
  tables.emplace_back("dbase_with_memo", dbase_memo);

  Bytes visual =
      DbfBuilder()
          .Version(0x30)
          .HeaderPadding(263)
          .Field("NAME", 'C', 6)
          .Flags(0x02)
          .Field("NICK", 'V', 6)
          .Flags(0x02)
          .Field("NOTE", 'M', 4)
          .Field("_NullFlags", '0', 1)
          .Flags(0x05)
          .Record({"Ann", std::string("Bo\0\0\0\x02", 6), std::string("\x08\0\0\0", 4), "\x02"})
          .Record({"junk", "junk", std::string(4, '\0'), "\x05"})
          .Bytes();
  Bytes fpt(512, 0);
  fpt[3] = 9;   // the next free block
  fpt[7] = 64;  // the block size, big-endian
  for (const int byte : {0, 0, 0, 1, 0, 0, 0, 5}) fpt.push_back(static_cast<std::uint8_t>(byte));
  for (const char c : std::string_view("Hello")) fpt.push_back(static_cast<std::uint8_t>(c));
  fpt.resize(512 + 64, 0);
  PutLittleEndian16(visual, 14, static_cast<std::uint16_t>(fpt.size()));
  visual.insert(visual.end(), fpt.begin(), fpt.end());
  tables.emplace_back("visual_foxpro_with_nulls_and_memo", visual);

  // dBASE 7 tables: the wide header with its language driver name, 48-byte descriptors.
  for (const char* driver : {"DB866RU0", "DBWINUS0", "DB437US0", "DB852PO0", "DBWINRU0"}) {
    Bytes dbase7(68 + 2 * 48 + 1, 0);
    dbase7[0] = 0x04;
    PutLittleEndian16(dbase7, 8, static_cast<std::uint16_t>(dbase7.size()));
    PutLittleEndian16(dbase7, 10, 1 + 12 + 4);
    dbase7[4] = 2;
    std::memcpy(dbase7.data() + 32, driver, std::strlen(driver));
    std::memcpy(dbase7.data() + 68, "NAME", 4);
    dbase7[68 + 32] = 'C';
    dbase7[68 + 33] = 12;
    std::memcpy(dbase7.data() + 68 + 48, "CODE", 4);
    dbase7[68 + 48 + 32] = 'C';
    dbase7[68 + 48 + 33] = 4;
    dbase7.back() = 0x0D;
    for (const std::string_view record :
         {std::string_view(" \x88\xA2\xA0\xAD\xAE\xA2      A1  "),
          std::string_view(" \xCF\xE5\xF2\xF0\xEE\xE2      B2  ")}) {
      dbase7.insert(dbase7.end(), record.begin(), record.end());
    }
    dbase7.push_back(0x1A);
    tables.emplace_back(std::string("dbase7_driver_") + driver, dbase7);
  }
  // Version 0x32: varchar, varbinary and blob fields, their length and null bits.
  tables.emplace_back(
      "visual_foxpro_varchar_and_blob",
      DbfBuilder()
          .Version(0x32)
          .HeaderPadding(263)
          .Field("NICK", 'V', 6)
          .Flags(0x02)
          .Field("CODE", 'Q', 4)
          .Flags(0x04)
          .Field("PHOTO", 'W', 4)
          .Flags(0x06)
          .Field("AGE", 'N', 3)
          .Field("_NullFlags", '0', 1)
          .Flags(0x05)
          .Record({std::string("Bo\0\0\0\x02", 6), std::string("ab\0\x02", 4),
                   std::string("\x01\0\0\0", 4), "42", "\x05"})
          .Record({"Cyrus!", "abcd", std::string(4, '\0'), "7", std::string(1, '\0')})
          .Record({"junk!!", "abcd", std::string(4, '\0'), "-5", "\x0A"})
          .Bytes());
  // A character field of 300 bytes, the high byte of its length in its decimal count, with
  // fields after it; and the same descriptors under a record length that does not add up so.
  DbfBuilder long_character;
  long_character.Field("REMARKS", 'C', 300)
      .Field("AMOUNT", 'N', 6, 1)
      .Field("SINCE", 'D', 8)
      .Field("CITY", 'C', 8)
      .Record({std::string(299, 'r') + "!", "12.5", "19931224", "Oslo"})
      .Record({"short", "-3", "20200220", "Rome"});
  tables.emplace_back("long_character_field", long_character.Bytes());
  tables.emplace_back("long_character_field_not_confirmed",
                      long_character.RecordLength(200).Bytes());
  // dBASE 7 time stamps: 1 January 1900, and zero.
  tables.emplace_back("dbase_seven_time_stamps", TimeStamps());

  tables.emplace_back("no_fields", DbfBuilder().RawRecord(" ").RawRecord("*").Bytes());
  tables.emplace_back("cut_last_record", People().NoEndOfFileMarker().TruncateTo(170).Bytes());
  tables.emplace_back("more_announced_than_held", People().RecordCount(1000).Bytes());
  tables.emplace_back("negative_record_count", People().RecordCount(-5).Bytes());
  tables.emplace_back("record_length_longer_than_fields",
                      People().RecordLength(200).HeaderLength(300).Bytes());
  tables.emplace_back("cut_in_descriptors", People().TruncateTo(100).Bytes());
  tables.emplace_back("not_dbase_three", People().Version(0x83).Bytes());
  tables.emplace_back("header_too_short", People().HeaderLength(31).Bytes());
  tables.emplace_back("records_of_no_bytes", People().RecordLength(0).Bytes());
  tables.emplace_back("shorter_than_a_header", Bytes{3, 93, 12, 24, 1, 0, 0});

  // Header bytes 30-31: reads fail from that offset, here inside the second record.
  Bytes read_fails = People().Bytes();
  PutLittleEndian16(read_fails, 30, static_cast<std::uint16_t>(People().LayoutHeaderLength() + 60));
  tables.emplace_back("read_fails_in_records", read_fails);
  // Header bytes 12-13: the contact file is full past that many bytes, here one record.
  Bytes disk_full = People().Bytes();
  PutLittleEndian16(disk_full, 12, 300);
  tables.emplace_back("contact_file_full", disk_full);
  return tables;
}

// Options byte (bit 0 UTF-8, bit 1 lock bits believed), two bytes of seed, then the stream.
Bytes KeyInput(std::uint8_t options, std::uint16_t seed, std::string_view stream) {
  // The low seed byte comes first because the key decoder target rebuilds the seed as data[1] |
  // data[2] << 8. Even an empty stream gives the three bytes that target needs before it does any
  // work.
  Bytes bytes{options, static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8)};
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  return bytes;
}

std::vector<std::pair<std::string, Bytes>> KeyStreams() {
  // The utf8 stream ends two bytes into a three-byte character, so its last bytes are settled by
  // silence. In keyboard_protocol the modifier number is one more than its bits: 65 carries caps
  // lock (64) and 129 num lock (128), hence options 3, which has lock bits believed. When editing,
  // mind that a hex escape swallows any hex digits that follow it.
  return {
      {"typing", KeyInput(1, 7, "Hello, World\r\t\x7f\x08\x01\x1a")},
      {"cursor_and_function_keys",
       KeyInput(1, 11, "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1b[15~\x1b[24~\x1b[1;5C\x1b[[A\x1b[3$")},
      {"escapes_and_alt", KeyInput(1, 3, "\x1b\x1bx\x1b\x1b[A\x1b\x1b\x1b")},
      {"utf8", KeyInput(1, 5, "\xc3\xa9\xe2\x82\xac\xc3\xbc\xf0\x9f\x98\x80\xe2\x82")},
      {"latin1", KeyInput(0, 5, "\xe9\xfc\xa0\x80\xff")},
      {"keyboard_protocol",
       KeyInput(3, 9, "\x1b[?1u\x1b[?62;22c\x1b[97;65u\x1b[97;5u\x1b[57399;129u\x1b[13;1:3u")},
      {"noise", KeyInput(1, 13, "\x1b[999999999999999A\x1b[1;2\x07\x1bO5\x1b[\x1b]0;x\x07")},
  };
}

// The number text, a line feed, then the mask.
std::vector<std::pair<std::string, Bytes>> NumberMasks() {
  // In rounding_carry, 9.9995 rounded to three decimals becomes 10.000, one character wider than
  // its mask. An empty_mask input still has its line feed, while no_line_feed leaves the separator
  // out altogether.
  return {
      {"grouping_and_decimals", FromText("1234567.891\n###,###,###.##")},
      {"negative_with_dollars", FromText("-0.005\n+$$#,###.##")},
      {"exponent_with_stars", FromText(" 1.5D-20\n**$#.####")},
      {"too_wide", FromText("99999\n###")},
      {"outside_the_grammar", FromText("12\n##x#")},
      {"two_points", FromText("12\n#.#.#")},
      {"empty_mask", FromText("42\n")},
      {"empty_text", FromText("\n#####")},
      {"rounding_carry", FromText("9.9995\n#.###")},
      {"huge_exponent", FromText("1E+999999999999\n##########")},
      {"no_line_feed", FromText("3.25")},
  };
}

// The type letter, then the field's bytes.
std::vector<std::pair<std::string, Bytes>> Fields() {
  // No separator follows the type letter: N-1.5e3 is a numeric field holding -1.5e3. The target
  // accepts just T and Y as true, so Ly must decode to 0, and D1993, under eight bytes, is checked
  // for its length alone. The letter does not limit an input, since the target also decodes the
  // bytes as the six known types.
  return {
      {"numeric", FromText("N   1234.5678")},
      {"numeric_negative_exponent", FromText("N-1.5e3")},
      {"numeric_out_of_range", FromText("N1D+400")},
      {"numeric_tiny", FromText("N.000000000000000000000000000001")},
      {"numeric_blank", FromText("N          ")},
      {"float", FromText("F 1.0D+308")},
      {"date", FromText("D19931224")},
      {"date_short", FromText("D1993")},
      {"logical_true", FromText("LT")},
      {"logical_other", FromText("Ly")},
      {"memo", FromText("M0000000012")},
      {"character", FromText("CAda Example   ")},
      {"unknown_type", FromText("Xraw \x01\xff")},
  };
}

// The table's field names, a line feed, then the map.
std::vector<std::pair<std::string, Bytes>> Maps() {
  // Ends in the line feed that separates names from map, so what is appended below is map text
  // alone.
  const std::string clients = "NAME,COMPANY,CITY,CATEGORY\n";
  // The list and the pairs ask for the same thing in two ways: 6,4,10 by position is NAME=6,
  // COMPANY=4, CITY=10. In names_cut_to_eleven_bytes the first name has 16 letters, and the map
  // uses its first eleven in lower case.
  return {
      {"list", FromText(clients + "6,4,10,2")},
      {"pairs_in_any_case", FromText(clients + "name=6, Company = 4,CITY=10")},
      {"map_file", FromText(clients + "# clients\n\nNAME=6\r\n  company = 4\nCITY=10\n")},
      {"byte_order_mark", FromText(clients + "\xEF\xBB\xBFNAME=6\nCITY=10\n")},
      {"list_of_another_length", FromText(clients + "6,4")},
      {"out_of_range", FromText("A,B\n22,99999999999999999999")},
      {"not_numbers", FromText("A,B\n-1, x")},
      {"empty_items", FromText("A,B,C\n1,,2,")},
      {"named_twice", FromText("A,B\nA=1,a=2")},
      {"pair_without_name", FromText("A,B\n=4\nB=")},
      {"no_such_name", FromText("A,B\nC=3")},
      {"no_fields", FromText("\nA=1")},
      {"names_cut_to_eleven_bytes", FromText("ABCDEFGHIJKLMNOP,  B  ,\nabcdefghijk=5,b=3")},
      {"names_with_nuls", Bytes{'A', 0, 'B', ',', 0, 'C', '\n', 'A', '=', '1'}},
      {"empty_map", FromText("A,B\n  \t ")},
  };
}

// The text of a .CPG file, the same bytes as an --encoding value.
std::vector<std::pair<std::string, Bytes>> CodePageNames() {
  return {
      {"utf8", FromText("UTF-8")},
      {"utf8_with_line_end", FromText(" utf8\r\n")},
      {"windows_number", FromText("1252")},
      {"iso_by_windows_number", FromText("28592\n")},
      {"dos_page", FromText("CP895")},
      {"none", FromText("none")},
      {"iconv_alias", FromText("ISO_8859-1:1987")},
      {"blanks_inside", FromText("U T F - 8")},
      {"byte_order_mark", FromText("\xEF\xBB\xBFUTF-8\r\n")},
      {"nul_and_junk", Bytes{'U', 'T', 'F', '-', '8', 0, 'j', 'u', 'n', 'k'}},
      {"translit_suffix", FromText("UTF-8//TRANSLIT")},
      {"slashes_only", FromText("//")},
      {"tab", FromText("\t")},
      {"unknown", FromText("NO-SUCH-PAGE")},
      {"second_line", FromText("\nUTF-8")},
  };
}

// Contact records built field by field; numbers little-endian.
class ContactBytes {
 public:
  // Appends a cleared record and puts its running number, from 1, in field 1. A later Number(1,
  // ...) replaces that, as extreme_numbers does.
  ContactBytes& Record() {
    tabvert::contact::ContactRecord record;
    tabvert::contact::ClearContactRecord(record);
    bytes_.insert(bytes_.end(), record.bytes.begin(), record.bytes.end());
    return Number(1, ++records_);
  }
  // Fields are counted from 1, and 0 or a number past the last field would index outside the
  // table. Text longer than the field is cut to its width; shorter text leaves the remaining bytes
  // as they were, with no terminator added. A record must have been started first.
  ContactBytes& Text(int field, std::string_view text) {
    const auto& described = tabvert::contact::ContactFields()[static_cast<std::size_t>(field - 1)];
    std::memcpy(Last() + described.offset, text.data(), std::min(text.size(), described.width));
    return *this;
  }
  // Writes as many low bytes as the field is wide, so a value too large loses its upper bytes and
  // a negative one keeps its two's complement form: -5 in four bytes is FB FF FF FF. The width may
  // not exceed 8, or the shift would pass 64 bits.
  ContactBytes& Number(int field, std::int64_t value) {
    const auto& described = tabvert::contact::ContactFields()[static_cast<std::size_t>(field - 1)];
    for (std::size_t i = 0; i < described.width; ++i) {
      Last()[described.offset + i] =
          static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    return *this;
  }
  // Call this last. Text and Number find their record by counting back from the end, so after
  // loose bytes they would write at shifted positions.
  ContactBytes& Raw(std::string_view bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes Contents() const { return bytes_; }

 private:
  // Worked out anew for each write, because appending may move the vector's storage. At least one
  // whole record must be present.
  std::uint8_t* Last() {
    return bytes_.data() + bytes_.size() - tabvert::contact::kContactRecordSize;
  }

  Bytes bytes_;
  std::int64_t records_ = 0;
};

std::vector<std::pair<std::string, Bytes>> ContactFiles() {
  ContactBytes several;
  for (int i = 0; i < 10; ++i) several.Record().Text(4, "Company " + std::to_string(i));
  // The view of five bytes for field 6 keeps its leading and trailing NULs. The extremes are the
  // limits of signed 16-bit and 32-bit numbers.
  return {
      {"two_records", ContactBytes()
                          .Record()
                          .Text(4, "ACME")
                          .Number(21, -5)
                          .Record()
                          .Text(10, "Springfield")
                          .Contents()},
      {"commas_quotes_and_cp437", ContactBytes()
                                      .Record()
                                      .Text(4, "Smith, \"Best\" M\x81nz")
                                      .Text(5, "\x01\x0a\x0d\x1a\x7f")
                                      .Text(6, std::string_view("\0\0 x\0", 5))
                                      .Text(10, "\xb0\xc9\xcd\xe1\xff")
                                      .Contents()},
      {"extreme_numbers", ContactBytes()
                              .Record()
                              .Number(1, -32768)
                              .Number(2, 32767)
                              .Number(21, -2147483648LL)
                              .Record()
                              .Number(21, 2147483647)
                              .Number(23, -1)
                              .Contents()},
      {"several_pieces", several.Contents()},
      {"left_over_bytes", ContactBytes().Record().Text(4, "ACME").Record().Raw("abc").Contents()},
      {"shorter_than_a_record", ContactBytes().Raw("not a contact file").Contents()},
      {"empty", {}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = std::filesystem::path(argc > 1 ? argv[1] : ".") / "corpus";
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Bytes>>>> targets{
      {"dbf_table", DbfTables()},
      {"key_decoder", KeyStreams()},
      {"number_format", NumberMasks()},
      {"decode_field", Fields()},
      {"map_argument", Maps()},
      {"contact_file", ContactFiles()},
      {"code_page_name", CodePageNames()},
  };
  bool written = true;
  for (const auto& [target, inputs] : targets) {
    const std::filesystem::path directory = root / target;
    std::filesystem::create_directories(directory);
    for (const auto& [name, bytes] : inputs) written = Write(directory, name, bytes) && written;
  }
  return written ? 0 : 1;
}
