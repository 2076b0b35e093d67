// Files held in memory for tests: a table to read (that can be made to fail) and a contact file
// that records what was written (and can be made to fail on demand).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::testing {

class MemoryInputFile : public platform::InputFile {
 public:
  explicit MemoryInputFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Every read that would touch a byte at or past this offset fails with an I/O error.
  MemoryInputFile& FailReadsFrom(std::uint64_t offset) {
    fail_from_ = offset;
    return *this;
  }

  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++reads;
    if (buffer.empty()) return 0;
    if (offset >= fail_from_ || buffer.size() > fail_from_ - offset) {
      error_ = "Input/output error";
      return -1;
    }
    if (offset >= bytes_.size()) return 0;
    const std::size_t count =
        std::min(buffer.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return static_cast<std::int64_t>(count);
  }

  void Seek(std::uint64_t offset) override { position_ = offset; }

  std::int64_t Read(std::span<std::uint8_t> buffer) override {
    const std::int64_t count = ReadAt(position_, buffer);
    if (count > 0) position_ += static_cast<std::uint64_t>(count);
    return count;
  }

  std::uint64_t Size() const override { return bytes_.size(); }
  const std::string& Error() const override { return error_; }

  int reads = 0;  // calls of ReadAt and Read

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  std::uint64_t fail_from_ = std::numeric_limits<std::uint64_t>::max();
  std::string error_;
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

  bool Write(std::span<const std::uint8_t> data) override {
    ++writes;
    if (failed_ || data.size() > capacity_ - std::min(capacity_, bytes.size())) {
      failed_ = true;
      error_ = "No space left on device";
      return false;
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return true;
  }

  bool Commit() override {
    if (failed_ || commit_fails_) {
      failed_ = true;
      if (error_.empty()) error_ = "Input/output error";
      return false;
    }
    committed = true;
    return true;
  }

  const std::string& Error() const override { return error_; }

  std::vector<std::uint8_t> bytes;  // everything written, in order
  int writes = 0;                   // calls of Write
  bool committed = false;

 private:
  std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
  bool commit_fails_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace tabvert::testing
