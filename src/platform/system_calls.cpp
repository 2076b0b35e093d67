#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

namespace tabvert::platform {

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int SystemCalls::Close(int fd) {
  return ::close(fd);
}

ssize_t SystemCalls::Write(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count);
}

ssize_t SystemCalls::ReadAt(int fd, void* bytes, size_t count, off_t offset) {
  return ::pread(fd, bytes, count, offset);
}

int SystemCalls::Sync(int fd) {
  return ::fsync(fd);
}

int SystemCalls::Stat(const char* path, struct stat* status) {
  return ::stat(path, status);
}

int SystemCalls::StatOpen(int fd, struct stat* status) {
  return ::fstat(fd, status);
}

int SystemCalls::Unlink(const char* path) {
  return ::unlink(path);
}

int SystemCalls::OpenAt(int directory, const char* name, int flags, mode_t mode) {
  return ::openat(directory, name, flags, mode);
}

int SystemCalls::UnlinkAt(int directory, const char* name) {
  return ::unlinkat(directory, name, 0);
}

int SystemCalls::RenameAt(int from_directory, const char* from, int to_directory, const char* to) {
  return ::renameat(from_directory, from, to_directory, to);
}

int SystemCalls::MakeTemporaryAt(int directory, char* name_template) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t length = std::strlen(name_template);
  if (length < 6 || std::string_view(name_template + length - 6) != "XXXXXX") {
    errno = EINVAL;
    return -1;
  }
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                             << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = random();
    for (std::size_t i = length - 6; i < length; ++i) {
      name_template[i] = kLetters[bits % kLetters.size()];
      bits /= kLetters.size();
    }
    const int fd = ::openat(directory, name_template, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int SystemCalls::Duplicate(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

int SystemCalls::TryLock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB);
}

int SystemCalls::ChangeMode(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

// The mask can only be read by setting it; the program has one thread, so putting it straight
// back leaves nothing to race with.
mode_t SystemCalls::CreationMask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

DIR* SystemCalls::OpenDirectory(const char* path) {
  return ::opendir(path);
}

DIR* SystemCalls::OpenDirectoryAt(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) ::close(fd);
  return listing;
}

struct dirent* SystemCalls::ReadDirectory(DIR* directory) {
  return ::readdir(directory);
}

int SystemCalls::CloseDirectory(DIR* directory) {
  return ::closedir(directory);
}

}  // namespace tabvert::platform
