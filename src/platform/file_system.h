// The file-system port: the few file operations the program needs, on DOS-style names.
// A name is at most a path with "\" or "/" separators and trailing blanks that do not count;
// the POSIX backend resolves it component by component without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tabvert::platform {

// Which file an open file or a name's entry is: equal for two names of one file (a hard link,
// a name that differs only in case on a folding file system).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a name's own entry is. Only a regular file is ever replaced by a contact file.
enum class EntryKind { kNone, kRegularFile, kDirectory, kOther };

struct Entry {
  EntryKind kind = EntryKind::kNone;
  FileIdentity identity;  // when there is an entry
};

// What a contact file's commit may take the place of: nothing (its name must be free), or a
// regular file the caller has agreed to replace. Never a directory, a device or a pipe.
enum class Replacing { kNothing, kRegularFile };

// A table opened for reading. Reads are buffered by the implementation.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to buffer.size() bytes from the byte offset. Gives the number of bytes read,
  // fewer at the end of the file; an error names the file as it was opened.
  virtual Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;

  // Sequential reading from the current position, which Seek sets; same results as ReadAt.
  virtual void Seek(std::uint64_t offset) = 0;
  virtual Result<std::size_t> Read(std::span<std::uint8_t> buffer) = 0;

  // The size of the file when it was opened.
  virtual std::uint64_t Size() const = 0;

  virtual FileIdentity Identity() const = 0;
};

// The contact file being written. It is written under a temporary name in the target
// directory and appears under its real name only when Commit succeeds; destroying it without a
// successful Commit removes the temporary file, so no half-written contact file is ever left.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Appends bytes (buffered). Once writing has failed, every later call fails with the same
  // error. Errors name the file as it was created.
  virtual Result<void> Write(std::span<const std::uint8_t> bytes) = 0;

  // Flushes, syncs to disk and gives the file its real name, taking the place of what replacing
  // allows and of nothing else ("File exists" when the name is taken by anything else, even by
  // a file that appeared during the run).
  virtual Result<void> Commit(Replacing replacing) = 0;
  Result<void> Commit() { return Commit(Replacing::kNothing); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The names of the regular files (or links to them) in the directory of the pattern whose
  // names end in ".DBF", letter case ignored, as the file system reports them, in directory
  // order. The pattern is a directory name followed by "*.DBF" (or "*.DBF" alone for the
  // current directory); another pattern matches nothing. The error says why the directory
  // could not be found or read.
  virtual Result<std::vector<std::string>> ListMatches(std::string_view pattern) = 0;

  // True when the name resolves to a regular file (never a directory); false when nothing, or
  // something else, is there. The error says why the name could not be looked up.
  virtual Result<bool> Exists(std::string_view name) = 0;

  // The entry the contact file of this name would take (its folder resolved as every name is,
  // the file's own name exactly as CreateContactFile writes it); links are followed, and one
  // that leads nowhere is kOther.
  virtual Result<Entry> EntryOf(std::string_view name) = 0;

  // What the name finds by the lookup that Exists, Delete and OpenForReading use (an exact
  // match, else the first name in byte order that differs only in letter case), of any kind:
  // its entry as EntryOf gives one, and its path as found, spelled as the program spells names.
  // Nothing found is an entry of kNone and an empty path.
  struct Found {
    Entry entry;
    std::string path;
  };
  virtual Result<Found> Find(std::string_view name) = 0;

  // The whole of a small regular file (a companion of a table), at most limit bytes; a longer
  // one is refused, naming the limit. Anything else (a pipe, a terminal, a folder) is refused
  // as OpenForReading refuses it, without waiting on it.
  virtual Result<std::string> ReadSmallFile(std::string_view name, std::size_t limit) = 0;

  // The whole of a small file of any kind that can be read (a pipe too, waited on), at most
  // limit bytes: the one of exactly this name, as a user typed it (no letter case, drive or
  // backslash rules), and "-" is standard input.
  virtual Result<std::string> ReadNamedInput(std::string_view name, std::size_t limit) = 0;

  // The errors of these name the file as the caller did.
  virtual Result<void> Delete(std::string_view name) = 0;
  virtual Result<std::unique_ptr<InputFile>> OpenForReading(std::string_view name) = 0;
  // Starts writing the contact file of this name.
  virtual Result<std::unique_ptr<OutputFile>> CreateContactFile(std::string_view name) = 0;

  // Whether the contact file of contact_name, once written, would be the file that name finds
  // or be found by it in that file's place: one file under both names (links followed), the
  // same name in the same folder, or a name alike but for letter case where nothing is there
  // under exactly the name looked up (the lookup may then take the contact file). Names that
  // cannot be placed are not.
  virtual bool NamesOneFile(std::string_view contact_name, std::string_view name) = 0;
};

}  // namespace tabvert::platform
