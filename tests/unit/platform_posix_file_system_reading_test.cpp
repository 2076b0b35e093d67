// Reading a table through the POSIX file system: at offsets and in sequence across its buffer,
// through interruptions, and its errors with the system's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/posix_file_system_fixture.h"
#include "support/results.h"

namespace tabvert::platform::file_system_test {
namespace {

TEST_F(PosixFileSystemTest, ReadsAtOffsetsAndSequentiallyAcrossTheBuffer) {
  const std::string content = Pattern(200'000);
  directory_.WriteFile("big.dbf", content);
  auto file = testing::Opened(files_->OpenForReading("~/BIG.DBF"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), content.size());

  std::uint8_t chunk[300];
  for (const std::uint64_t offset : {0ul, 65'530ul, 131'071ul, 199'900ul}) {
    const Result<std::size_t> got = file->ReadAt(offset, chunk);
    const std::size_t expected = std::min<std::size_t>(300, content.size() - offset);
    ASSERT_EQ(got, expected) << offset;
    EXPECT_EQ(std::memcmp(chunk, content.data() + offset, expected), 0) << offset;
  }

  // Records of an odd size read one after the other, a jump back, and one large read.
  file->Seek(1000);
  std::string sequential;
  for (int i = 0; i < 500; ++i) {
    std::uint8_t record[263];
    ASSERT_EQ(file->Read(record), sizeof record);
    sequential.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  EXPECT_EQ(sequential, content.substr(1000, 500 * 263));
  file->Seek(10);
  std::vector<std::uint8_t> rest(content.size());
  ASSERT_EQ(file->Read(rest), content.size() - 10);
  EXPECT_EQ(std::memcmp(rest.data(), content.data() + 10, content.size() - 10), 0);
  EXPECT_EQ(file->Read(chunk), 0u);
}

TEST_F(PosixFileSystemTest, ReadingRetriesInterruptionsAndReportsErrors) {
  const std::string content = Pattern(5000);
  directory_.WriteFile("t.dbf", content);
  auto file = testing::Opened(files_->OpenForReading("~/T.DBF"));
  ASSERT_TRUE(file);
  int calls = 0;
  calls_->read_at = [&](int fd, void* bytes, size_t count, off_t offset) -> ssize_t {
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return calls_->SystemCalls::ReadAt(fd, bytes, std::min<size_t>(count, 7), offset);
  };
  std::vector<std::uint8_t> all(content.size());
  file->Seek(0);
  ASSERT_EQ(file->Read(all), content.size());
  EXPECT_EQ(std::memcmp(all.data(), content.data(), content.size()), 0);

  calls_->read_at = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  file = testing::Opened(files_->OpenForReading("~/T.DBF"));
  ASSERT_TRUE(file);
  file->Seek(4000);
  std::uint8_t chunk[10];
  // Both ways of reading fail, with the system's reason and the name the file was opened by.
  for (const Result<std::size_t>& got : {file->Read(chunk), file->ReadAt(0, chunk)}) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, EIO);
    EXPECT_EQ(Describe(got.error()), "~/T.DBF: Input/output error");
  }
}

}  // namespace
}  // namespace tabvert::platform::file_system_test
