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
  virtual ssize_t Read(int fd, void* bytes, size_t count);
  virtual ssize_t ReadAt(int fd, void* bytes, size_t count, off_t offset);
  virtual int Sync(int fd);
  // Starts writing a range of the file to the disk and returns without waiting for it: a
  // hint, so that a later Sync has less left to wait for.
  virtual int StartWriteback(int fd, off_t offset, off_t length);
  virtual int Stat(const char* path, struct stat* status);
  virtual int StatOpen(int fd, struct stat* status);
  // fstatat: relative to an open directory (or AT_FDCWD); flags as fstatat takes them.
  virtual int StatAt(int directory, const char* name, struct stat* status, int flags);
  virtual int Unlink(const char* path);
  // Relative to an open directory, so that a directory renamed meanwhile is still the one.
  virtual int OpenAt(int directory, const char* name, int flags, mode_t mode);
  virtual int UnlinkAt(int directory, const char* name);
  virtual int RenameAt(int from_directory, const char* from, int to_directory, const char* to);
  // The same, but failing with EEXIST when the new name is taken, in one step: where the file
  // system cannot rename so, a hard link under the new name and the old name's removal.
  virtual int RenameAtNoReplace(int from_directory, const char* from, int to_directory,
                                const char* to);
  // Creates a unique file in the directory from a name ending in "XXXXXX", which is replaced;
  // opened for writing with O_CLOEXEC, private to the user. Where the system allows, it carries
  // the temporary mark and the lock before it appears under its name.
  virtual int MakeTemporaryAt(int directory, char* name_template);
  // A second descriptor of the same open file, with O_CLOEXEC.
  virtual int Duplicate(int fd);
  // Takes the exclusive lock on the open file without waiting; -1 when another holds it.
  virtual int TryLock(int fd);
  virtual int ChangeMode(int fd, mode_t mode);
  // The mark of this program's own temporary files, an extended attribute: set, looked for
  // (0 when present) and taken off.
  virtual int SetTemporaryMark(int fd);
  virtual int FindTemporaryMark(int fd);
  virtual int RemoveTemporaryMark(int fd);
  // The process's file-creation mask, left unchanged.
  virtual mode_t CreationMask();

  virtual DIR* OpenDirectory(const char* path);
  // The listing of an open directory, which stays open.
  virtual DIR* OpenDirectoryAt(int directory);
  // Null at the end of the directory (errno unchanged) or on an error (errno set).
  virtual struct dirent* ReadDirectory(DIR* directory);
  virtual int CloseDirectory(DIR* directory);
};

}  // namespace tabvert::platform
