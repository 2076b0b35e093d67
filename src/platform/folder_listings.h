// The names of folders as the file system read them, for the lookups that ignore letter case:
// each folder read once and indexed by the names' case keys, or read afresh for every lookup.
// The file system's own changes (a file created, renamed or deleted) are told to the kept
// listings, so that later lookups in the same run see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/locale_names.h"
#include "platform/system_calls.h"

namespace tabvert::platform {

// One folder's names, in byte order, by the key of their shown form. A folder may hold many
// thousands of tables, so each name is kept once, in one run of bytes, and the order and the
// index hold its position there.
class FolderListing {
 public:
  explicit FolderListing(const LocaleNames& names) : names_(&names) {}

  void Add(std::string_view name);
  void Remove(std::string_view name);

  // The names whose shown form is the shown name but for letter case, in byte order.
  std::vector<std::string> Alike(std::string_view shown) const;
  // The tables (names ending in ".dbf") whose shown base is the shown base but for letter case.
  std::vector<std::string> TablesAlike(std::string_view shown_base) const;
  // The names that start with the prefix, in byte order.
  std::vector<std::string> StartingWith(std::string_view prefix) const;

 private:
  // Where a name starts in bytes_; each name there ends in a null byte, as no name can hold one.
  using Position = std::uint32_t;
  using Block = std::vector<Position>;
  struct Place {
    std::size_t block;
    std::size_t index;  // within the block: the name's, or where it would go
    bool found;
  };
  // A slot of the index: a name's position and the hash of its case key.
  struct Slot {
    std::uint32_t hash;
    Position position;
  };

  std::string_view NameAt(Position position) const { return bytes_.c_str() + position; }
  // The case key of the shown form of a name on disk, and its hash.
  std::string CaseKeyOf(std::string_view name) const;
  static std::uint32_t HashOf(const std::string& key);
  Place Find(std::string_view name) const;
  void Index(std::uint32_t hash, Position position);
  void Unindex(std::uint32_t hash, Position position);
  void Rehash(std::size_t names);
  void Compact();

  const LocaleNames* names_;
  std::string bytes_;
  std::size_t removed_bytes_ = 0;
  // The positions in the byte order of their names, cut into blocks so that a name added or
  // removed moves only the positions of its block.
  std::vector<Block> order_;
  std::size_t count_ = 0;
  // The positions by the hash of their names' keys, open addressed: a key nearly always has
  // one name, and a slot takes 8 bytes where a node of a standard map takes 40.
  std::vector<Slot> slots_;
  std::size_t filled_ = 0;  // the slots that hold a name or once did
};

// Whether a folder is read once for the run or for every lookup.
enum class Listings { kReadEachTime, kKeptForTheRun };

class FolderListings {
 public:
  FolderListings(std::shared_ptr<SystemCalls> calls, LocaleNames names, Listings kind)
      : calls_(std::move(calls)), names_(names), kept_(kind == Listings::kKeptForTheRun) {}
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // The listing of the folder at the path (empty for the current one), or of the open folder;
  // null when it cannot be read. Valid until the next call.
  const FolderListing* Of(const std::string& directory);
  const FolderListing* OfOpen(int directory);

  // A change the file system made in the folder at the path, or in the open folder.
  void Added(int directory, const std::string& name);
  void Removed(int directory, const std::string& name);
  void RemovedAt(const std::string& directory, const std::string& name);

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // the folder's device and inode
  const FolderListing* Read(DIR* listing, const std::optional<Key>& key);
  FolderListing* Kept(const std::optional<Key>& key);
  std::optional<Key> KeyOf(const char* path);
  std::optional<Key> KeyOfOpen(int directory);

  std::shared_ptr<SystemCalls> calls_;
  LocaleNames names_;
  bool kept_;
  std::map<Key, FolderListing> listings_;
  FolderListing fresh_{names_};  // the one listing when none is kept
};

}  // namespace tabvert::platform
