// The system calls the file system makes, behind one seam so that tests can inject
// interruptions, short writes and failures. The base class makes the real calls.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace tabvert::platform {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Close(int fd);
  virtual ssize_t Write(int fd, const void* bytes, size_t count);
  virtual ssize_t ReadAt(int fd, void* bytes, size_t count, off_t offset);
  virtual int Sync(int fd);
  virtual int Stat(const char* path, struct stat* status);
  virtual int StatOpen(int fd, struct stat* status);
  virtual int Unlink(const char* path);
  virtual int Rename(const char* from, const char* to);
  // Creates a unique file from a template ending in "XXXXXX", opened with O_CLOEXEC.
  virtual int MakeTemporary(char* path_template);
  virtual int ChangeMode(int fd, mode_t mode);
  // The process's file-creation mask, left unchanged.
  virtual mode_t CreationMask();

  virtual DIR* OpenDirectory(const char* path);
  // Null at the end of the directory (errno unchanged) or on an error (errno set).
  virtual struct dirent* ReadDirectory(DIR* directory);
  virtual int CloseDirectory(DIR* directory);
};

}  // namespace tabvert::platform
