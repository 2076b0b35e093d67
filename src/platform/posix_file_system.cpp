#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "format/text.h"
#include "platform/dos_names.h"
#include "platform/fatal_signals.h"
#include "platform/folder_listings.h"
#include "platform/locale_names.h"
#include "platform/write_all.h"

namespace tabvert::platform {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
// How much of a contact file is written before the disk is asked to start on it.
constexpr std::uint64_t kWritebackStep = std::uint64_t{1} << 20;

// Errors name the file as the caller did.
Error Failure(int code, std::string_view name) {
  return SystemError(code, std::string(name));
}

// Why a name is not of the kind asked for when it is there but neither a regular file nor a
// directory (a device, a pipe, a socket): errno has no code for it.
Error NotRegularFile(std::string_view name = {}) {
  return Error{0, "Not a regular file", std::string(name)};
}

// The error of a lookup, naming the file as the caller did.
Error Named(Error error, std::string_view name) {
  error.name = std::string(name);
  return error;
}

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

EntryKind KindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return EntryKind::kRegularFile;
  if (S_ISDIR(status.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// Holds back every signal for as long as it lives, so that a fatal one cannot come between
// the making of the temporary file and its entry among the files the handlers remove.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// The empty directory is the current one.
const char* ForOpening(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(std::shared_ptr<SystemCalls> calls, int fd, const struct stat& status,
                 std::string name)
      : calls_(std::move(calls)),
        fd_(fd),
        size_(static_cast<std::uint64_t>(status.st_size)),
        identity_(IdentityOf(status)),
        name_(std::move(name)),
        buffer_(kBufferSize) {}
  ~PosixInputFile() override { calls_->Close(fd_); }

  Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = calls_->ReadAt(fd_, buffer.data() + done, buffer.size() - done,
                                         static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return SystemError(errno, name_);
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  void Seek(std::uint64_t offset) override { position_ = offset; }

  Result<std::size_t> Read(std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      if (position_ >= buffered_from_ && position_ < buffered_from_ + buffered_) {
        const std::size_t start = static_cast<std::size_t>(position_ - buffered_from_);
        const std::size_t count = std::min(buffered_ - start, buffer.size() - done);
        std::memcpy(buffer.data() + done, buffer_.data() + start, count);
        done += count;
        position_ += count;
        continue;
      }
      const std::span<std::uint8_t> rest = buffer.subspan(done);
      if (rest.size() >= buffer_.size()) {
        // Large reads go straight to the caller's memory.
        TABVERT_TRY(const std::size_t got, ReadAt(position_, rest));
        done += got;
        position_ += got;
        break;
      }
      TABVERT_TRY(const std::size_t got, ReadAt(position_, buffer_));
      buffered_from_ = position_;
      buffered_ = got;
      if (buffered_ == 0) break;
    }
    return done;
  }

  std::uint64_t Size() const override { return size_; }
  FileIdentity Identity() const override { return identity_; }

 private:
  std::shared_ptr<SystemCalls> calls_;
  int fd_;
  std::uint64_t size_;
  FileIdentity identity_;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffered_from_ = 0;  // file offset of buffer_[0]
  std::size_t buffered_ = 0;         // valid bytes in buffer_
  std::uint64_t position_ = 0;
};

// Every operation on the temporary file and the contact file goes through the descriptor of
// their directory, so that a directory renamed during the run is still the one written to and
// cleaned up. The temporary file is locked while its run lives and carries the program's mark:
// a run killed outright leaves it unlocked, and the next run for the same contact file removes
// it; a file of a similar name without the mark is a user's, and stays.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(std::shared_ptr<SystemCalls> calls, std::shared_ptr<FolderListings> listings,
                  int fd, std::string name, int directory, std::string temporary_name,
                  std::string final_name)
      : calls_(std::move(calls)),
        listings_(std::move(listings)),
        fd_(fd),
        name_(std::move(name)),
        directory_(directory),
        temporary_name_(std::move(temporary_name)),
        final_name_(std::move(final_name)),
        slot_(RegisterTemporaryFile(temporary_name_, directory_)),
        buffer_(kBufferSize) {}

  ~PosixOutputFile() override {
    if (!committed_ && calls_->UnlinkAt(directory_, temporary_name_.c_str()) == 0) {
      listings_->Removed(directory_, temporary_name_);
    }
    if (fd_ >= 0) calls_->Close(fd_);
    if (slot_) ForgetTemporaryFile(*slot_);
    calls_->Close(directory_);
  }

  // Gives up on a file whose mode cannot be set; the destructor then removes it.
  Result<void> SetMode(mode_t mode) {
    if (calls_->ChangeMode(fd_, mode) == 0) return {};
    return Fail(errno);
  }

  Result<void> Write(std::span<const std::uint8_t> bytes) override {
    if (failure_) return *failure_;
    if (committed_) return Fail(EBADF);
    while (!bytes.empty()) {
      const std::size_t count = std::min(kBufferSize - filled_, bytes.size());
      std::memcpy(buffer_.data() + filled_, bytes.data(), count);
      filled_ += count;
      bytes = bytes.subspan(count);
      if (filled_ == kBufferSize) {
        TABVERT_TRY_VOID(Flush());
      }
    }
    return {};
  }

  Result<void> Commit(Replacing replacing) override {
    if (committed_) return {};
    if (failure_) return *failure_;
    TABVERT_TRY_VOID(Flush());
    while (calls_->Sync(fd_) != 0) {
      if (errno != EINTR) return Fail(errno);
    }
    // The lock lives on in a second descriptor until the file has its name.
    const int lock = calls_->Duplicate(fd_);
    if (lock < 0) return Fail(errno);
    const int fd = std::exchange(fd_, lock);
    // A failed close can be the first report of a lost write on some file systems.
    if (calls_->Close(fd) != 0 && errno != EINTR) return Fail(errno);
    // The contact file keeps no mark of having been a temporary one.
    calls_->RemoveTemporaryMark(fd_);
    TABVERT_TRY_VOID(Rename(replacing));
    committed_ = true;
    listings_->Removed(directory_, temporary_name_);
    listings_->Added(directory_, final_name_);
    // The name is in place; syncing the directory only makes the rename durable sooner, and a
    // failure there does not make the written file any less complete.
    calls_->Sync(directory_);
    calls_->Close(std::exchange(fd_, -1));
    if (slot_) ForgetTemporaryFile(*std::exchange(slot_, std::nullopt));
    return {};
  }

 private:
  // The temporary file under its real name: taking the place of nothing, or of a regular file
  // only. What another run or program put there meanwhile is never replaced unasked.
  Result<void> Rename(Replacing replacing) {
    const char* from = temporary_name_.c_str();
    const char* to = final_name_.c_str();
    if (replacing == Replacing::kRegularFile) {
      struct stat status {};
      if (calls_->StatAt(directory_, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is replaced itself, never what it leads to; it must lead to a regular file.
        if (S_ISLNK(status.st_mode) && calls_->StatAt(directory_, to, &status, 0) != 0) {
          return Fail(NotRegularFile());
        }
        if (!S_ISREG(status.st_mode)) return Fail(NotRegularFile());
        if (calls_->RenameAt(directory_, from, directory_, to) != 0) return Fail(errno);
        return {};
      }
      if (errno != ENOENT) return Fail(errno);
    }
    if (calls_->RenameAtNoReplace(directory_, from, directory_, to) == 0) return {};
    const int code = errno;
    // The name is taken: say by what, where it is not simply another file.
    struct stat status {};
    if (code == EEXIST && calls_->StatAt(directory_, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(status.st_mode)) return Fail(EISDIR);
      if (!S_ISREG(status.st_mode)) return Fail(NotRegularFile());
    }
    return Fail(code);
  }

  // The first failure, which every later call gives again.
  Error Fail(int code) { return Fail(SystemError(code)); }
  Error Fail(Error error) {
    failure_ = Named(std::move(error), name_);
    return *failure_;
  }

  // A write that makes no progress would loop for ever; the disk is then as good as full.
  Result<void> Flush() {
    const int code = WriteAllWith(
        [this](const char* next, std::size_t left) { return calls_->Write(fd_, next, left); },
        buffer_.data(), filled_, GiveUpOnStall);
    if (code != 0) return Fail(code);
    written_ += filled_;
    filled_ = 0;
    // The disk writes what is done while the rest is converted, so that the sync at the end
    // waits for less. Only a hint: a failure here is the sync's to report.
    if (written_ - writeback_from_ >= kWritebackStep) {
      calls_->StartWriteback(fd_, static_cast<off_t>(writeback_from_),
                             static_cast<off_t>(written_ - writeback_from_));
      writeback_from_ = written_;
    }
    return {};
  }

  std::shared_ptr<SystemCalls> calls_;
  std::shared_ptr<FolderListings> listings_;
  int fd_;
  std::string name_;
  int directory_;
  std::string temporary_name_;
  std::string final_name_;
  std::optional<int> slot_;  // none when the handlers could not take the file
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;            // the bytes of buffer_ not yet written
  std::uint64_t written_ = 0;         // the bytes written to the file
  std::uint64_t writeback_from_ = 0;  // where the disk has not yet been asked to write
  std::optional<Error> failure_;
  bool committed_ = false;
};

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(std::shared_ptr<SystemCalls> calls, std::string home, bool utf8, NameRule rule,
                  Listings listings)
      : calls_(std::move(calls)),
        home_(std::move(home)),
        names_(utf8, rule == NameRule::kDosStyle ? Spelling::kCodePage437 : Spelling::kAsOnDisk),
        rule_(rule),
        listings_(std::make_shared<FolderListings>(calls_, names_, listings)) {}

  Result<std::vector<std::string>> ListMatches(std::string_view pattern) override {
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    const std::size_t separator = pattern.find_last_of("\\/");
    const std::size_t mask_start = separator == std::string_view::npos ? 0 : separator + 1;
    if (!format::EqualIgnoringAsciiCase(pattern.substr(mask_start), "*.DBF")) {
      return std::vector<std::string>();
    }
    const std::string_view directory_name = pattern.substr(0, mask_start);
    const Result<std::string> directory = Resolve(directory_name, Kind::kDirectory);
    if (!directory) return Named(directory.error(), directory_name);

    DIR* listing = calls_->OpenDirectory(ForOpening(*directory));
    if (listing == nullptr) return Failure(errno, directory_name);
    std::vector<std::string> names;
    int failed = 0;
    for (;;) {
      errno = 0;
      const struct dirent* entry = calls_->ReadDirectory(listing);
      if (entry == nullptr) {
        failed = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (!HasDbfExtension(name)) continue;
      if (entry->d_type == DT_REG ||
          (entry->d_type != DT_DIR && IsKind(Join(*directory, name), Kind::kRegularFile))) {
        names.push_back(names_.Shown(name));
      }
    }
    calls_->CloseDirectory(listing);
    if (failed != 0) return Failure(failed, directory_name);
    return names;
  }

  Result<bool> Exists(std::string_view name) override {
    const Result<std::string> path = Resolve(name, Kind::kRegularFile);
    if (path) return true;
    // Nothing of that name, or a folder, a device or a pipe: no regular file is there.
    const int code = path.error().code;
    if (code == ENOENT || code == ENOTDIR || code == EISDIR || code == 0) return false;
    return Named(path.error(), name);
  }

  Result<void> Delete(std::string_view name) override {
    const Result<std::string> path = Resolve(name, Kind::kRegularFile);
    if (!path) return Named(path.error(), name);
    if (calls_->Unlink(path->c_str()) != 0) return Failure(errno, name);
    const std::size_t slash = path->rfind('/');
    if (slash == std::string::npos) {
      listings_->RemovedAt("", *path);
    } else {
      listings_->RemovedAt(slash == 0 ? "/" : path->substr(0, slash), path->substr(slash + 1));
    }
    return {};
  }

  Result<std::unique_ptr<InputFile>> OpenForReading(std::string_view name) override {
    struct stat status {};
    TABVERT_TRY(const int fd, OpenRegularFile(name, status));
    return std::make_unique<PosixInputFile>(calls_, fd, status, std::string(name));
  }

  Result<Entry> EntryOf(std::string_view name) override {
    const Result<Placement> placed = Place(name);
    if (!placed) return Named(placed.error(), name);
    return EntryAt(Join(placed->directory, placed->file_name), name);
  }

  Result<Found> Find(std::string_view name) override {
    const Result<std::string> path = Resolve(name, Kind::kAny);
    if (!path) {
      // A link that leads nowhere is not followed by the lookup, but is there by its name.
      TABVERT_TRY(const Entry entry, EntryOf(name));
      if (entry.kind == EntryKind::kNone) return Found{};
      return Found{entry, std::string(name)};
    }
    TABVERT_TRY(const Entry entry, EntryAt(*path, name));
    return Found{entry, names_.Shown(*path)};
  }

  Result<std::string> ReadSmallFile(std::string_view name, std::size_t limit) override {
    struct stat status {};
    TABVERT_TRY(const int fd, OpenRegularFile(name, status));
    return ReadAll(fd, name, limit);
  }

  Result<std::string> ReadNamedInput(std::string_view name, std::size_t limit) override {
    if (name == "-") return ReadAll(STDIN_FILENO, name, limit);
    // Blocking like any reader of a pipe: a pipe's writer may take its time.
    int fd;
    const std::string path(name);
    while ((fd = calls_->Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0)) < 0 && errno == EINTR) {
    }
    if (fd < 0) return Failure(errno, name);
    return ReadAll(fd, name, limit);
  }

  Result<std::unique_ptr<OutputFile>> CreateContactFile(std::string_view name) override {
    const Result<Placement> placed = Place(name);
    if (!placed) return Named(placed.error(), name);
    const std::string& directory = placed->directory;
    const std::string& file_name = placed->file_name;

    int directory_fd;
    do {
      directory_fd = calls_->Open(ForOpening(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    } while (directory_fd < 0 && errno == EINTR);
    if (directory_fd < 0) return Failure(errno, name);

    // A hidden name beside the final one, so that the rename stays within one file system.
    const std::string stem = "." + file_name.substr(0, 200) + "-";
    RemoveStaleTemporaryFiles(directory_fd, stem);
    std::unique_ptr<PosixOutputFile> file;
    {
      const SignalsHeld held;
      std::string temporary;
      int fd;
      do {
        temporary = stem + "XXXXXX";
        fd = calls_->MakeTemporaryAt(directory_fd, temporary.data());
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        const int code = errno;
        calls_->Close(directory_fd);
        return Failure(code, name);
      }
      listings_->Added(directory_fd, temporary);
      file = std::make_unique<PosixOutputFile>(calls_, listings_, fd, std::string(name),
                                               directory_fd, temporary, file_name);
      // Where locks are not to be had, no run takes another's file for stale either; where
      // the mark cannot be set, a file left by a killed run stays rather than a user's going.
      calls_->TryLock(fd);
      calls_->SetTemporaryMark(fd);
    }
    // The temporary file is made private; the contact file gets what any new file would.
    TABVERT_TRY_VOID(file->SetMode(0666 & ~calls_->CreationMask()));
    return file;
  }

  bool NamesOneFile(std::string_view contact_name, std::string_view name) override {
    const Result<Placement> contact = Place(contact_name);
    const Result<Placement> other = Place(name);
    if (!contact || !other) return false;
    const std::optional<FileIdentity> contact_folder = IdentityAt(ForOpening(contact->directory));
    if (contact_folder && contact_folder == IdentityAt(ForOpening(other->directory)) &&
        names_.SameIgnoringCase(names_.Shown(contact->file_name), names_.Shown(other->file_name))) {
      // A file there under exactly the name looked up is the one found; a contact file spelled
      // otherwise beside it is a file of its own.
      struct stat status {};
      const std::string exact = Join(other->directory, other->file_name);
      if (contact->file_name == other->file_name ||
          calls_->StatAt(AT_FDCWD, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return true;
      }
    }
    const Result<std::string> found = Resolve(name, Kind::kAny);
    if (!found) return false;
    const std::optional<FileIdentity> contact_file =
        IdentityAt(Join(contact->directory, contact->file_name).c_str());
    return contact_file && contact_file == IdentityAt(found->c_str());
  }

 private:
  enum class Kind { kDirectory, kRegularFile, kAny };

  // Where the contact file of a name goes: the folder's path on disk and the file's own name
  // there, exactly as it will be written.
  struct Placement {
    std::string directory;
    std::string file_name;
  };

  // By the DOS-style rules: the folder resolved like any name, the file's name as given.
  Result<Placement> PlaceByDosRules(std::string_view name) {
    DosName parts = SplitDosName(name, !home_.empty());
    if (parts.components.empty() || parts.components.back() == "." ||
        parts.components.back() == "..") {
      return SystemError(EISDIR);
    }
    const std::string shown_name = std::move(parts.components.back());
    parts.components.pop_back();
    TABVERT_TRY(std::string directory, Resolve(parts, Kind::kDirectory));
    std::optional<std::string> file_name = names_.OnDisk(shown_name);
    if (!file_name) file_name = SpelledAfterTable(directory, shown_name);
    if (!file_name) return SystemError(ENOENT);
    return Placement{std::move(directory), std::move(*file_name)};
  }

  // As written: the folder before the last "/", which must exist as written, and the rest.
  std::optional<Placement> PlaceAsWritten(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    const std::string file_name(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
    std::string directory(slash == std::string_view::npos ? "" : name.substr(0, slash + 1));
    if (!IsKind(directory, Kind::kDirectory)) return std::nullopt;
    return Placement{std::move(directory), file_name};
  }

  // A name the commands give is placed as written where it exists so, or where it has nothing
  // of the DOS-style rules in its own name; else by those rules, and as written again where
  // they find no folder ("back\slash.KRV" beside its table).
  Result<Placement> Place(std::string_view name) {
    if (rule_ == NameRule::kDosStyle) return PlaceByDosRules(name);
    std::optional<Placement> as_written = PlaceAsWritten(name);
    if (as_written) {
      struct stat status {};
      const std::string path = Join(as_written->directory, as_written->file_name);
      const bool exists = calls_->StatAt(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
      if (exists || as_written->file_name.find('\\') == std::string::npos) return *as_written;
    }
    Result<Placement> by_rules = PlaceByDosRules(name);
    if (!by_rules && as_written) return *as_written;
    return by_rules;
  }

  // Removes the temporary files an earlier run for the same contact file left when it was
  // killed outright: those of the stem that carry the program's mark and that no living run
  // holds locked.
  void RemoveStaleTemporaryFiles(int directory, const std::string& stem) {
    const FolderListing* listing = listings_->OfOpen(directory);
    if (listing == nullptr) return;
    for (const std::string& name : listing->StartingWith(stem)) {
      if (name.size() != stem.size() + 6) continue;
      const int fd = calls_->OpenAt(directory, name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
      if (fd < 0) continue;
      struct stat status {};
      if (calls_->StatOpen(fd, &status) == 0 && S_ISREG(status.st_mode) &&
          calls_->FindTemporaryMark(fd) == 0 && calls_->TryLock(fd) == 0 &&
          calls_->UnlinkAt(directory, name.c_str()) == 0) {
        listings_->Removed(directory, name);
      }
      calls_->Close(fd);
    }
  }

  // The entry at the path on disk; links are followed, and one that leads nowhere is kOther.
  Result<Entry> EntryAt(const std::string& path, std::string_view name) {
    struct stat status {};
    if (calls_->StatAt(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return Entry{};
      return Failure(errno, name);
    }
    if (S_ISLNK(status.st_mode) && calls_->StatAt(AT_FDCWD, path.c_str(), &status, 0) != 0) {
      return Entry{EntryKind::kOther, IdentityOf(status)};
    }
    return Entry{KindOf(status), IdentityOf(status)};
  }

  // Which file the path leads to (links followed); none where it leads nowhere.
  std::optional<FileIdentity> IdentityAt(const char* path) {
    struct stat status {};
    if (calls_->Stat(path, &status) != 0) return std::nullopt;
    return IdentityOf(status);
  }

  bool IsKind(const std::string& path, Kind kind) {
    return static_cast<bool>(CheckKind(path, kind));
  }

  // Whether the path is of the kind, and why not (links are followed).
  Result<void> CheckKind(const std::string& path, Kind kind) {
    struct stat status {};
    if (calls_->Stat(ForOpening(path), &status) != 0) return SystemError(errno);
    switch (kind) {
      case Kind::kDirectory:
        if (!S_ISDIR(status.st_mode)) return SystemError(ENOTDIR);
        return {};
      case Kind::kRegularFile:
        if (S_ISDIR(status.st_mode)) return SystemError(EISDIR);
        if (!S_ISREG(status.st_mode)) return NotRegularFile();
        return {};
      case Kind::kAny:
        return {};
    }
    return SystemError(ENOENT);
  }

  // The name on disk of a shown name that holds a stand-in and shares its base (the name without
  // its extension) with a table in the directory: that table's base, then the rest of the shown
  // name. The first such table in byte order is the one the listing's name opens, so a
  // table's contact file and companions take their real base from the table itself.
  std::optional<std::string> SpelledAfterTable(const std::string& directory,
                                               std::string_view shown) {
    const std::string_view base = WithoutExtension(shown);
    const std::string_view rest = shown.substr(base.size());
    const std::optional<std::string> rest_on_disk = names_.OnDisk(rest);
    if (!rest_on_disk || base.find(LocaleNames::kStandIn) == std::string_view::npos) {
      return std::nullopt;
    }
    const FolderListing* listing = listings_->Of(directory);
    if (listing == nullptr) return std::nullopt;
    for (const std::string& table : listing->TablesAlike(base)) {
      if (IsKind(Join(directory, table), Kind::kRegularFile)) {
        return std::string(WithoutExtension(table)) + *rest_on_disk;
      }
    }
    return std::nullopt;
  }

  // The real spelling of one component in the directory: the exact name when it is of the
  // kind, otherwise the first of the names shown alike but for letter case, in byte order. A
  // component with a stand-in takes its spelling from a table where one fits.
  Result<std::string> LookUp(const std::string& directory, const std::string& component,
                             Kind kind) {
    const std::optional<std::string> converted = names_.OnDisk(component);
    const std::optional<std::string> on_disk =
        converted ? converted : SpelledAfterTable(directory, component);
    Error reason = SystemError(ENOENT);
    if (on_disk) {
      const std::string exact = Join(directory, *on_disk);
      const Result<void> checked = CheckKind(exact, kind);
      if (checked) return exact;
      reason = checked.error();
      if (component == "." || component == "..") return reason;
    }

    // Where a table gave the base, only names with that base are the table's companions.
    const auto alike = [&](std::string_view name) {
      if (on_disk && name == *on_disk) return false;
      return converted || !on_disk || WithoutExtension(name) == WithoutExtension(*on_disk);
    };
    const FolderListing* listing = listings_->Of(directory);
    if (listing == nullptr) return reason;
    for (const std::string& candidate : listing->Alike(component)) {
      if (!alike(candidate)) continue;
      const std::string path = Join(directory, candidate);
      const Result<void> checked = CheckKind(path, kind);
      if (checked) return path;
      if (reason.code == ENOENT) reason = checked.error();
    }
    return reason;
  }

  // The regular file of the name, open for reading, and its status. Opened without blocking
  // and without becoming the controlling terminal, and checked before anything is read, so
  // that a name that is (or has just become) a pipe or a terminal is refused, not waited on.
  Result<int> OpenRegularFile(std::string_view name, struct stat& status) {
    const Result<std::string> path = Resolve(name, Kind::kRegularFile);
    if (!path) return Named(path.error(), name);
    int fd;
    do {
      fd = calls_->Open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure(errno, name);
    Error error;
    if (calls_->StatOpen(fd, &status) != 0) {
      error = SystemError(errno);
    } else if (S_ISDIR(status.st_mode)) {
      error = SystemError(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
      error = NotRegularFile();
    } else {
      return fd;
    }
    calls_->Close(fd);
    return Named(std::move(error), name);
  }

  // The whole of what the open descriptor gives, at most limit bytes; the descriptor is closed
  // unless it is standard input. Errors name the file as the caller did.
  Result<std::string> ReadAll(int fd, std::string_view name, std::size_t limit) {
    std::string contents;
    // One byte past the limit tells a file that is too long from one that just fits.
    std::vector<std::uint8_t> piece(std::min(limit + 1, kBufferSize));
    int code = 0;
    for (;;) {
      const ssize_t got = calls_->Read(fd, piece.data(), piece.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        code = errno;
        break;
      }
      if (got == 0) break;
      contents.append(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(got));
      if (contents.size() > limit) break;
    }
    if (fd != STDIN_FILENO) calls_->Close(fd);
    if (code != 0) return Failure(code, name);
    if (contents.size() > limit) {
      return Error{0, "Larger than " + std::to_string(limit) + " bytes", std::string(name)};
    }
    return contents;
  }

  // The path on disk of the name; the error carries the system's reason only.
  Result<std::string> Resolve(const DosName& name, Kind last_kind) {
    std::string path;
    switch (name.start) {
      case DosName::Start::kCurrent:
        break;
      case DosName::Start::kRoot:
        path = "/";
        break;
      case DosName::Start::kHome:
        path = home_;
        break;
    }
    if (name.components.empty()) {
      TABVERT_TRY_VOID(CheckKind(path, last_kind));
      return path;
    }
    for (std::size_t i = 0; i < name.components.size(); ++i) {
      const Kind kind = i + 1 == name.components.size() ? last_kind : Kind::kDirectory;
      TABVERT_TRY(path, LookUp(path, name.components[i], kind));
    }
    return path;
  }

  Result<std::string> Resolve(std::string_view name, Kind last_kind) {
    if (rule_ == NameRule::kAsWrittenFirst && !name.empty()) {
      // A name that is there as written is that name, whatever its kind.
      const std::string path(name);
      struct stat status {};
      if (calls_->StatAt(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        TABVERT_TRY_VOID(CheckKind(path, last_kind));
        return path;
      }
    }
    return Resolve(SplitDosName(name, !home_.empty()), last_kind);
  }

  std::shared_ptr<SystemCalls> calls_;
  std::string home_;
  LocaleNames names_;
  NameRule rule_;
  std::shared_ptr<FolderListings> listings_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(bool utf8, NameRule rule, Listings listings) {
  const char* home = std::getenv("HOME");
  return MakePosixFileSystem(std::make_shared<SystemCalls>(), home != nullptr ? home : "", utf8,
                             rule, listings);
}

std::unique_ptr<FileSystem> MakePosixFileSystem(std::shared_ptr<SystemCalls> calls,
                                                std::string home, bool utf8, NameRule rule,
                                                Listings listings) {
  return std::make_unique<PosixFileSystem>(std::move(calls), std::move(home), utf8, rule, listings);
}

}  // namespace tabvert::platform
