// The POSIX file system under test with its system calls scripted: each test replaces only the
// calls it makes fail, over a real directory of its own.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_file_system.h"
#include "support/temporary_directory.h"

namespace tabvert::platform::file_system_test {

// System calls that behave as the real ones unless a test replaces one.
class ScriptedCalls : public SystemCalls {
 public:
  std::function<ssize_t(int, const void*, size_t)> write;
  std::function<ssize_t(int, void*, size_t, off_t)> read_at;
  std::function<int(int)> sync;
  std::function<int(int, char*)> make_temporary_at;
  std::function<int(const char*)> unlink;
  std::function<int(int, const char*, int, const char*)> rename_at;
  std::function<DIR*(const char*)> open_directory;
  std::function<struct dirent*(DIR*)> read_directory;

  ssize_t Write(int fd, const void* bytes, size_t count) override {
    return write ? write(fd, bytes, count) : SystemCalls::Write(fd, bytes, count);
  }
  ssize_t ReadAt(int fd, void* bytes, size_t count, off_t offset) override {
    return read_at ? read_at(fd, bytes, count, offset)
                   : SystemCalls::ReadAt(fd, bytes, count, offset);
  }
  int Sync(int fd) override { return sync ? sync(fd) : SystemCalls::Sync(fd); }
  int MakeTemporaryAt(int directory, char* name_template) override {
    return make_temporary_at ? make_temporary_at(directory, name_template)
                             : SystemCalls::MakeTemporaryAt(directory, name_template);
  }
  int Unlink(const char* path) override {
    return unlink ? unlink(path) : SystemCalls::Unlink(path);
  }
  int RenameAt(int from_directory, const char* from, int to_directory, const char* to) override {
    return rename_at ? rename_at(from_directory, from, to_directory, to)
                     : SystemCalls::RenameAt(from_directory, from, to_directory, to);
  }
  int RenameAtNoReplace(int from_directory, const char* from, int to_directory,
                        const char* to) override {
    return rename_at ? rename_at(from_directory, from, to_directory, to)
                     : SystemCalls::RenameAtNoReplace(from_directory, from, to_directory, to);
  }
  DIR* OpenDirectory(const char* path) override {
    return open_directory ? open_directory(path) : SystemCalls::OpenDirectory(path);
  }
  struct dirent* ReadDirectory(DIR* directory) override {
    return read_directory ? read_directory(directory) : SystemCalls::ReadDirectory(directory);
  }
};

inline std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return text;
}

inline std::string ReadAll(InputFile& file) {
  std::string text(file.Size(), '\0');
  const Result<std::size_t> got =
      file.ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  text.resize(got ? *got : 0);
  return text;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  PosixFileSystemTest() : files_(MakePosixFileSystem(calls_, directory_.path())) {}

  // Opens a name and gives its content, or "<error: why>".
  std::string Content(std::string_view name) {
    auto file = files_->OpenForReading(name);
    return file ? ReadAll(**file) : "<error: " + file.error().reason + ">";
  }

  // Hands out directory entries in the reverse of their byte order, whatever order the file
  // system keeps, so that a result that rests on sorting cannot come out right by luck.
  void ListInReverseByteOrder() {
    struct Pending {
      std::map<DIR*, std::vector<struct dirent>> entries;
      struct dirent current {};
    };
    calls_->read_directory = [this,
                              pending = std::make_shared<Pending>()](DIR* listing) -> dirent* {
      auto [place, first] = pending->entries.try_emplace(listing);
      std::vector<struct dirent>& left = place->second;
      if (first) {
        while (const struct dirent* entry = calls_->SystemCalls::ReadDirectory(listing)) {
          left.push_back(*entry);
        }
        std::sort(left.begin(), left.end(), [](const struct dirent& a, const struct dirent& b) {
          return std::string_view(a.d_name) < std::string_view(b.d_name);
        });
      }
      if (left.empty()) {
        pending->entries.erase(place);  // the same DIR* may come back for the next listing
        return nullptr;
      }
      pending->current = left.back();
      left.pop_back();
      return &pending->current;
    };
  }

  // The names in the directory whose names start with a dot: temporary files.
  std::vector<std::string> Hidden(std::string_view relative = "") const {
    std::vector<std::string> hidden;
    for (const std::string& name : directory_.Names(relative)) {
      if (name.starts_with('.')) hidden.push_back(name);
    }
    return hidden;
  }

  testing::TemporaryDirectory directory_;
  std::shared_ptr<ScriptedCalls> calls_ = std::make_shared<ScriptedCalls>();
  std::unique_ptr<FileSystem> files_;
};

}  // namespace tabvert::platform::file_system_test
