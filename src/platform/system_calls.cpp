#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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

int SystemCalls::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int SystemCalls::MakeTemporary(char* path_template) {
  return ::mkostemp(path_template, O_CLOEXEC);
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

struct dirent* SystemCalls::ReadDirectory(DIR* directory) {
  return ::readdir(directory);
}

int SystemCalls::CloseDirectory(DIR* directory) {
  return ::closedir(directory);
}

}  // namespace tabvert::platform
