// Times the conversion of a generated table of 32,767 records (20 fields of types C, N, D and
// L, about 3 % deleted) with the real conversion run and file system, watched by no screen
// (as the convert command runs it), and beside it the floor: the system calls the conversion makes,
// with nothing between them. The same conversion between files held in memory shows the part of the
// time that is the program's own work.
//
//   tabvert_convert_bench [repetitions]
//   tabvert_convert_bench --table PATH   (only writes the table, for timing tabvert convert)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contact/contact_record.h"
#include "contact/convert_records.h"
#include "dbf/dbf_table.h"
#include "dbf/decode_field.h"
#include "format/text.h"
#include "platform/posix_file_system.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"

namespace {

using namespace tabvert;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 32'767;
constexpr int kDeletedEvery = 33;  // about 3 %
constexpr std::size_t kChunk = 64 * 1024;

// Deterministic pseudo-random numbers, so every run converts the same table.
struct Sequence {
  std::uint32_t state = 12345;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  }
};

std::string Pick(Sequence& sequence, const std::vector<std::string>& choices) {
  return choices[sequence.Next(static_cast<std::uint32_t>(choices.size()))];
}

std::vector<std::uint8_t> MakeTable(int& live) {
  const std::vector<std::string> companies = {"Example Widgets", "Sample Supply Co",
                                              "Placeholder Partners", "Demo Dairy Farm"};
  const std::vector<std::string> first = {"Ann", "Bert", "Cora", "Dale", "Edie", "Finn"};
  const std::vector<std::string> last = {"Example", "Sample", "Tester", "Placeholder"};
  const std::vector<std::string> cities = {"Exampleton", "Sampleville", "Testburg"};
  testing::DbfBuilder builder;
  builder.Field("COMPANY", 'C', 30)
      .Field("FIRSTNAME", 'C', 15)
      .Field("LASTNAME", 'C', 20)
      .Field("TITLE", 'C', 20)
      .Field("STREET", 'C', 25)
      .Field("STREET2", 'C', 25)
      .Field("CITY", 'C', 20)
      .Field("STATE", 'C', 2)
      .Field("ZIP", 'C', 10)
      .Field("PHONE", 'C', 12)
      .Field("FAX", 'C', 12)
      .Field("ACCOUNT", 'C', 10)
      .Field("CATEGORY", 'N', 2)
      .Field("CUSTNO", 'N', 5)
      .Field("REGION", 'N', 4)
      .Field("BALANCE", 'N', 10, 2)
      .Field("POINTS", 'N', 9)
      .Field("SINCE", 'D', 8)
      .Field("LASTORDER", 'D', 8)
      .Field("ACTIVE", 'L', 1);
  Sequence sequence;
  live = 0;
  for (int i = 0; i < kRecords; ++i) {
    const bool deleted = i % kDeletedEvery == kDeletedEvery - 1;
    live += deleted ? 0 : 1;
    const std::string number = std::to_string(i);
    builder.Record(
        {Pick(sequence, companies),
         Pick(sequence, first),
         Pick(sequence, last),
         "Manager",
         number + " Example Street",
         sequence.Next(4) == 0 ? "Suite 100" : "",
         Pick(sequence, cities),
         "ZZ",
         "0" + std::to_string(10000 + sequence.Next(89999)),
         "555-01" + std::to_string(10 + sequence.Next(89)),
         "",
         "AC" + number,
         std::to_string(1 + sequence.Next(99)),
         std::to_string(i % 10000),
         std::to_string(sequence.Next(500)),
         std::to_string(sequence.Next(100000)) + "." + std::to_string(10 + sequence.Next(89)),
         std::to_string(sequence.Next(999999999)),
         std::to_string(1980 + sequence.Next(40)) + "0" + std::to_string(1 + sequence.Next(9)) +
             "1" + std::to_string(sequence.Next(9)),
         "20240315",
         sequence.Next(2) == 0 ? "T" : "F"},
        deleted);
  }
  return builder.Bytes();
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Converted(dbf::Table& table, platform::FileSystem& files, const std::string& output_name,
               int expected) {
  if (!table.file || dbf::ReadHeader(table) != dbf::HeaderCheck::kAccepted) return false;
  // Every field goes somewhere but the logical one, so that each is decoded and stored.
  const contact::FieldMap map{0,  4, 5, 6,  7,  8,  9,  10, 11, 12, 13,
                              15, 3, 2, 16, 17, 19, 21, 19, 14, 0};
  // As the convert command runs it: nothing is drawn.
  contact::ConversionObserver silent;
  const contact::Conversion conversion = contact::ConvertRecords(
      table, map, files, output_name, platform::Replacing::kRegularFile, silent);
  return conversion.outcome == contact::Conversion::Outcome::kConverted &&
         conversion.RecordsTransferred == expected;
}

// One conversion with the program's own code and file system; false when it did not convert.
bool Convert(platform::FileSystem& files, const std::string& table_name,
             const std::string& output_name, int expected) {
  platform::Result<std::unique_ptr<platform::InputFile>> opened = files.OpenForReading(table_name);
  if (!opened) return false;
  dbf::Table table;
  table.file = std::move(opened).value();
  return Converted(table, files, output_name, expected);
}

// The same conversion from a table held in memory into a contact file in memory; the contact
// file's bytes go to contact_bytes.
bool ConvertInMemory(std::unique_ptr<platform::InputFile> table_file, int expected,
                     std::vector<std::uint8_t>& contact_bytes) {
  testing::MemoryContactFiles files;
  files.file.bytes.reserve(kRecords * contact::kContactRecordSize);
  dbf::Table table;
  table.file = std::move(table_file);
  const bool converted = Converted(table, files, "BENCH.KRV", expected);
  contact_bytes = std::move(files.file.bytes);
  return converted;
}

// The conversion's system calls and nothing else: the table read whole, the contact file's
// bytes written in pieces of the conversion's buffer size to a new file, which is synced and
// renamed into place, and the directory synced.
bool Floor(const std::string& table_path, const std::string& directory,
           const std::vector<std::uint8_t>& contact_bytes) {
  std::vector<char> buffer(kChunk);
  const int in = open(table_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  while (read(in, buffer.data(), buffer.size()) > 0) {
  }
  close(in);
  const std::string temporary = directory + "/.FLOOR.KRV-tmp";
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  for (std::size_t done = 0; done < contact_bytes.size();) {
    const std::size_t count = std::min(contact_bytes.size() - done, kChunk);
    if (write(out, contact_bytes.data() + done, count) != static_cast<ssize_t>(count)) {
      close(out);
      return false;
    }
    done += count;
  }
  const bool synced = fsync(out) == 0;
  if (close(out) != 0 || !synced) return false;
  if (rename(temporary.c_str(), (directory + "/FLOOR.KRV").c_str()) != 0) return false;
  const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool folder_synced = fsync(folder) == 0;
  close(folder);
  return folder_synced;
}

// Decodes and trims every field of every live record of the table bytes, as the conversion
// does, and returns the total length of the values so that nothing is optimised away.
std::size_t DecodeAlone(const std::vector<std::uint8_t>& bytes) {
  const std::size_t header_length = bytes[8] | std::size_t{bytes[9]} << 8;
  const std::size_t record_length = bytes[10] | std::size_t{bytes[11]} << 8;
  const std::size_t field_count = header_length / 32 - 1;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string buffer;
  std::size_t total = 0;
  for (int r = 0; r < kRecords; ++r) {
    const std::string_view record = all.substr(header_length + r * record_length, record_length);
    if (record[0] == '*') continue;
    std::size_t position = 1;
    for (std::size_t f = 1; f <= field_count; ++f) {
      const std::size_t length = bytes[32 * f + 16];
      total += format::TrimBlanks(
                   dbf::DecodeField(record.substr(position, length), bytes[32 * f + 11], buffer))
                   .size();
      position += length;
    }
  }
  return total;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  int live = 0;
  if (argc == 3 && std::string(argv[1]) == "--table") {
    return WriteFile(argv[2], MakeTable(live)) ? 0 : 1;
  }
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string directory = pattern;
  const std::string table_path = directory + "/BENCH.DBF";
  const std::string output_path = directory + "/BENCH.KRV";

  const std::vector<std::uint8_t> bytes = MakeTable(live);
  if (!WriteFile(table_path, bytes)) {
    std::fprintf(stderr, "tabvert_convert_bench: cannot write the table\n");
    return 1;
  }
  const std::size_t out_size = static_cast<std::size_t>(live) * contact::kContactRecordSize;

  // The contact file's bytes, which the floor writes, come from a conversion in memory.
  std::vector<std::uint8_t> contact_bytes;
  if (!ConvertInMemory(std::make_unique<testing::MemoryInputFile>(bytes), live, contact_bytes) ||
      contact_bytes.size() != out_size) {
    std::fprintf(stderr, "tabvert_convert_bench: the conversion in memory failed\n");
    return 1;
  }

  auto files = platform::MakePosixFileSystem();
  std::vector<double> convert_times;
  std::vector<double> floor_times;
  std::vector<double> memory_times;
  std::vector<double> decode_times;
  std::vector<std::uint8_t> scratch;
  // Once each first, so that both start with the table in the page cache.
  bool ok =
      Convert(*files, table_path, output_path, live) && Floor(table_path, directory, contact_bytes);
  for (int i = 0; ok && i < repetitions; ++i) {
    const auto start = Clock::now();
    ok = Convert(*files, table_path, output_path, live);
    convert_times.push_back(Seconds(Clock::now() - start));
    const auto floor_start = Clock::now();
    ok = ok && Floor(table_path, directory, contact_bytes);
    floor_times.push_back(Seconds(Clock::now() - floor_start));
    auto table_in_memory = std::make_unique<testing::MemoryInputFile>(bytes);
    const auto memory_start = Clock::now();
    ok = ok && ConvertInMemory(std::move(table_in_memory), live, scratch);
    memory_times.push_back(Seconds(Clock::now() - memory_start));
    const auto decode_start = Clock::now();
    ok = ok && DecodeAlone(bytes) > 0;
    decode_times.push_back(Seconds(Clock::now() - decode_start));
  }
  const bool size_right = ok && std::filesystem::file_size(output_path) == out_size;
  std::filesystem::remove_all(directory);
  if (!ok || !size_right) {
    std::fprintf(stderr, "tabvert_convert_bench: the conversion or the floor failed\n");
    return 1;
  }

  const double convert = Median(convert_times);
  const double floor = Median(floor_times);
  std::printf("table: %d records (%d live), 20 fields, %zu bytes; contact file %zu bytes\n",
              kRecords, live, bytes.size(), out_size);
  std::printf("median of %d runs\n", repetitions);
  std::printf("on disk\n");
  std::printf("  convert  %8.2f ms  (%.0f ns per record)\n", convert * 1e3,
              convert * 1e9 / kRecords);
  std::printf(
      "  floor    %8.2f ms  (read the table; write the same bytes, fsync, rename, "
      "fsync the directory)\n",
      floor * 1e3);
  std::printf("  ratio    %8.2f  (target: at most 2)\n", convert / floor);
  std::printf("in memory\n");
  std::printf("  convert  %8.2f ms  (the same run between files in memory)\n",
              Median(memory_times) * 1e3);
  std::printf(
      "  decode   %8.2f ms  (every field of every live record through DecodeField and "
      "TrimBlanks)\n",
      Median(decode_times) * 1e3);
  return 0;
}
