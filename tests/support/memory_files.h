// Files held in memory for tests: a table to read (that can be made to fail) and a contact file
// that records what was written (and can be made to fail on demand).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::testing {

class MemoryInputFile : public platform::InputFile {
 public:
  explicit MemoryInputFile(std::vector<std::uint8_t> bytes)
      : bytes_(std::move(bytes)), size_(bytes_.size()) {}

  // Called with the offset of each read before it is served, and free to change the bytes, as
  // another program may change a table while it is read; Size() stays the size at opening.
  MemoryInputFile& BeforeEachRead(
      std::function<void(std::uint64_t offset, std::vector<std::uint8_t>& bytes)> hook) {
    before_read_ = std::move(hook);
    return *this;
  }

  // Every read that would touch a byte at or past this offset fails with an I/O error.
  MemoryInputFile& FailReadsFrom(std::uint64_t offset) {
    fail_from_ = offset;
    return *this;
  }

  // The name its errors give, as a file system gives the name the file was opened by.
  MemoryInputFile& Named(std::string name) {
    name_ = std::move(name);
    return *this;
  }

  platform::Result<std::size_t> ReadAt(std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override {
    ++reads;
    if (before_read_) before_read_(offset, bytes_);
    if (buffer.empty()) return std::size_t{0};
    if (offset >= fail_from_ || buffer.size() > fail_from_ - offset) {
      return platform::SystemError(EIO, name_);
    }
    if (offset >= bytes_.size()) return std::size_t{0};
    const std::size_t count =
        std::min(buffer.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return count;
  }

  void Seek(std::uint64_t offset) override { position_ = offset; }

  platform::Result<std::size_t> Read(std::span<std::uint8_t> buffer) override {
    platform::Result<std::size_t> count = ReadAt(position_, buffer);
    if (count) position_ += *count;
    return count;
  }

  std::uint64_t Size() const override { return size_; }
  platform::FileIdentity Identity() const override { return {}; }

  int reads = 0;  // calls of ReadAt and Read

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t size_;
  std::function<void(std::uint64_t, std::vector<std::uint8_t>&)> before_read_;
  std::uint64_t position_ = 0;
  std::uint64_t fail_from_ = std::numeric_limits<std::uint64_t>::max();
  std::string name_;
};

class MemoryOutputFile : public platform::OutputFile {
 public:
  // Writing fails once the file would grow past this many bytes (the bytes that fit are not
  // kept, as a full disk keeps no part of a buffered record); every later call fails too.
  MemoryOutputFile& FailWritesPast(std::size_t size) {
    capacity_ = size;
    return *this;
  }
  MemoryOutputFile& FailCommit() {
    commit_fails_ = true;
    return *this;
  }

  platform::Result<void> Write(std::span<const std::uint8_t> data) override {
    ++writes;
    if (failure_) return *failure_;
    if (data.size() > capacity_ - std::min(capacity_, bytes.size())) {
      return *(failure_ = platform::SystemError(ENOSPC, name));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return {};
  }

  using platform::OutputFile::Commit;
  platform::Result<void> Commit(platform::Replacing) override {
    if (failure_) return *failure_;
    if (commit_fails_) return *(failure_ = platform::SystemError(EIO, name));
    committed = true;
    return {};
  }

  std::string name;                 // what its errors name
  std::vector<std::uint8_t> bytes;  // everything written, in order
  int writes = 0;                   // calls of Write
  bool committed = false;

 private:
  std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
  bool commit_fails_ = false;
  std::optional<platform::Error> failure_;  // the first, which every later call repeats
};

// A file system with one contact file held in memory, which stays with the test after the run
// has let go of it. Nothing else exists in it.
class MemoryContactFiles : public platform::FileSystem {
 public:
  platform::Result<std::vector<std::string>> ListMatches(std::string_view) override {
    return std::vector<std::string>();
  }
  platform::Result<bool> Exists(std::string_view) override { return false; }
  platform::Result<platform::Entry> EntryOf(std::string_view) override { return platform::Entry{}; }
  platform::Result<Found> Find(std::string_view) override { return Found{}; }
  platform::Result<std::string> ReadSmallFile(std::string_view name, std::size_t) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<std::string> ReadNamedInput(std::string_view name, std::size_t) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<void> Delete(std::string_view) override { return {}; }
  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(
      std::string_view name) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> CreateContactFile(
      std::string_view name) override {
    ++creates;
    created_name = name;
    if (create_errno != 0) return platform::SystemError(create_errno, created_name);
    file.name = created_name;
    return std::make_unique<Forward>(*this);
  }
  bool NamesOneFile(std::string_view, std::string_view) override { return false; }

  MemoryOutputFile file;
  int create_errno = 0;  // CreateContactFile fails with it when set
  int creates = 0;
  std::string created_name;
  bool released = false;  // the run destroyed its file

 private:
  class Forward : public platform::OutputFile {
   public:
    explicit Forward(MemoryContactFiles& files) : files_(files) {}
    ~Forward() override { files_.released = true; }
    platform::Result<void> Write(std::span<const std::uint8_t> bytes) override {
      return files_.file.Write(bytes);
    }
    platform::Result<void> Commit(platform::Replacing replacing) override {
      return files_.file.Commit(replacing);
    }

   private:
    MemoryContactFiles& files_;
  };
};

}  // namespace tabvert::testing
