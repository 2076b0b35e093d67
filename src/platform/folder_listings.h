// The names of folders as the file system read them, for the lookups that ignore letter case:
// each folder read once and indexed by the names' case keys, or read afresh for every lookup.
// The file system's own changes (a file created, renamed or deleted) are told to the kept
// listings, so that later lookups in the same run see them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/locale_names.h"
#include "platform/system_calls.h"

namespace tabvert::platform {

// One folder's names, in byte order, by the key of their shown form.
class FolderListing {
 public:
  explicit FolderListing(const LocaleNames& names) : names_(&names) {}

  void Add(const std::string& name);
  void Remove(const std::string& name);

  // The names whose shown form is the shown name but for letter case.
  const std::set<std::string>& Alike(std::string_view shown) const;
  // The tables (names ending in ".dbf") whose shown base is the shown base but for letter case.
  const std::set<std::string>& TablesAlike(std::string_view shown_base) const;
  // The names that start with the prefix.
  std::vector<std::string> StartingWith(std::string_view prefix) const;

 private:
  using Index = std::unordered_map<std::u32string, std::set<std::string>>;
  static const std::set<std::string>& Find(const Index& index, const std::u32string& key);
  static void Drop(Index& index, const std::u32string& key, const std::string& name);

  const LocaleNames* names_;
  std::set<std::string> all_;
  Index alike_;
  Index tables_;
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
