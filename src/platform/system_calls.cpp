/*
 * Passes most calls straight to Linux, so a caller sees the raw return value and errno, and
 * handles short counts and EINTR itself. The no-replace rename and the temporary-file creation add
 * fallbacks of their own. The latter marks and locks through the virtual members, so an override
 * of those takes part in it too.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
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

ssize_t SystemCalls::Read(int fd, void* bytes, size_t count) {
  return ::read(fd, bytes, count);
}

ssize_t SystemCalls::ReadAt(int fd, void* bytes, size_t count, off_t offset) {
  return ::pread(fd, bytes, count, offset);
}

int SystemCalls::Sync(int fd) {
  return ::fsync(fd);
}

int SystemCalls::StartWriteback(int fd, off_t offset, off_t length) {
  // Covers file data only, not metadata, so it does not replace Sync; a length of 0 means up to
  // the end of the file.
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int SystemCalls::Stat(const char* path, struct stat* status) {
  return ::stat(path, status);
}

int SystemCalls::StatOpen(int fd, struct stat* status) {
  return ::fstat(fd, status);
}

int SystemCalls::StatAt(int directory, const char* name, struct stat* status, int flags) {
  return ::fstatat(directory, name, status, flags);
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

int SystemCalls::RenameAtNoReplace(int from_directory, const char* from, int to_directory,
                                   const char* to) {
  if (::renameat2(from_directory, from, to_directory, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
  // Any other error, EEXIST included, is the caller's answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A link cannot take a name that is taken either; the temporary name then goes.
  if (::linkat(from_directory, from, to_directory, to, 0) != 0) return -1;
  ::unlinkat(from_directory, from, 0);
  return 0;
}

namespace {
constexpr const char* kTemporaryMark = "user.tabvert.temporary";
}  // namespace

int SystemCalls::SetTemporaryMark(int fd) {
  return ::fsetxattr(fd, kTemporaryMark, "1", 1, 0);
}

int SystemCalls::FindTemporaryMark(int fd) {
  char value[1];
  // A longer value does not fit the one-byte buffer and fails with ERANGE, so just the exact value
  // "1" counts as the mark.
  return ::fgetxattr(fd, kTemporaryMark, value, sizeof value) == 1 && value[0] == '1' ? 0 : -1;
}

int SystemCalls::RemoveTemporaryMark(int fd) {
  return ::fremovexattr(fd, kTemporaryMark);
}

int SystemCalls::MakeTemporaryAt(int directory, char* name_template) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t length = std::strlen(name_template);
  // The length is tested first because it is unsigned: for "ab", 2 - 6 would wrap to a huge
  // offset.
  if (length < 6 || std::string_view(name_template + length - 6) != "XXXXXX") {
    errno = EINVAL;
    return -1;
  }
  // Seeded once per process, with the process id in the upper 32 bits, so that two runs differ
  // even if the device gave both the same number.
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                             << 32);
  const auto next_name = [&] {
    std::uint64_t bits = random();
    for (std::size_t i = length - 6; i < length; ++i) {
      // Base-62 digits, lowest first: bits of 125 give 125 % 62 = 1, "B", then 2, "C", then zeros,
      // so "BCAAAA".
      name_template[i] = kLetters[bits % kLetters.size()];
      bits /= kLetters.size();
    }
  };
  // Where the system can, the file is marked and locked while it has no name yet, so that a
  // run killed at any moment leaves nothing a later run could take for a user's file, or a
  // living run's file for a stale one.
  const int unnamed = ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    if (SetTemporaryMark(unnamed) == 0 && TryLock(unnamed) == 0) {
      // Linking through /proc gives the unnamed file a name without the privilege that linking by
      // bare descriptor can need.
      const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
      for (int attempt = 0; attempt < 100; ++attempt) {
        next_name();
        if (::linkat(AT_FDCWD, self.c_str(), directory, name_template, AT_SYMLINK_FOLLOW) == 0) {
          return unnamed;
        }
        // Only a taken name is worth another try. Otherwise the close below discards the nameless
        // file and creation by name takes over.
        if (errno != EEXIST) break;
      }
    }
    ::close(unnamed);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    next_name();
    // O_EXCL refuses a name already taken; a file made here is returned without mark or lock.
    const int fd = ::openat(directory, name_template, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int SystemCalls::Duplicate(int fd) {
  // The duplicate shares the file offset and any flock lock, which lasts until both descriptors
  // are closed or it is explicitly released.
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
  // A fresh open rather than a duplicate, which would share the read position and could start a
  // second listing at the end.
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* listing = ::fdopendir(fd);
  // On success the stream owns fd and closedir closes it; on failure it is still ours to close.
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
