#include "platform/folder_listings.h"

#include <cerrno>

#include "platform/dos_names.h"

namespace tabvert::platform {

void FolderListing::Add(const std::string& name) {
  if (!all_.insert(name).second) return;
  alike_[names_->CaseKeys(names_->Shown(name))].insert(name);
  if (HasDbfExtension(name)) {
    tables_[names_->CaseKeys(names_->Shown(WithoutExtension(name)))].insert(name);
  }
}

void FolderListing::Remove(const std::string& name) {
  if (all_.erase(name) == 0) return;
  Drop(alike_, names_->CaseKeys(names_->Shown(name)), name);
  if (HasDbfExtension(name)) {
    Drop(tables_, names_->CaseKeys(names_->Shown(WithoutExtension(name))), name);
  }
}

const std::set<std::string>& FolderListing::Alike(std::string_view shown) const {
  return Find(alike_, names_->CaseKeys(shown));
}

const std::set<std::string>& FolderListing::TablesAlike(std::string_view shown_base) const {
  return Find(tables_, names_->CaseKeys(shown_base));
}

std::vector<std::string> FolderListing::StartingWith(std::string_view prefix) const {
  std::vector<std::string> found;
  for (auto it = all_.lower_bound(std::string(prefix));
       it != all_.end() && std::string_view(*it).starts_with(prefix); ++it) {
    found.push_back(*it);
  }
  return found;
}

const std::set<std::string>& FolderListing::Find(const Index& index, const std::u32string& key) {
  static const std::set<std::string> kNone;
  const auto found = index.find(key);
  return found == index.end() ? kNone : found->second;
}

void FolderListing::Drop(Index& index, const std::u32string& key, const std::string& name) {
  const auto found = index.find(key);
  if (found == index.end()) return;
  found->second.erase(name);
  if (found->second.empty()) index.erase(found);
}

const FolderListing* FolderListings::Of(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  const std::optional<Key> key = kept_ ? KeyOf(path) : std::nullopt;
  if (const FolderListing* kept = Kept(key)) return kept;
  return Read(calls_->OpenDirectory(path), key);
}

const FolderListing* FolderListings::OfOpen(int directory) {
  const std::optional<Key> key = kept_ ? KeyOfOpen(directory) : std::nullopt;
  if (const FolderListing* kept = Kept(key)) return kept;
  return Read(calls_->OpenDirectoryAt(directory), key);
}

void FolderListings::Added(int directory, const std::string& name) {
  if (!kept_) return;
  if (FolderListing* listing = Kept(KeyOfOpen(directory))) listing->Add(name);
}

void FolderListings::Removed(int directory, const std::string& name) {
  if (!kept_) return;
  if (FolderListing* listing = Kept(KeyOfOpen(directory))) listing->Remove(name);
}

void FolderListings::RemovedAt(const std::string& directory, const std::string& name) {
  if (!kept_) return;
  if (FolderListing* listing = Kept(KeyOf(directory.empty() ? "." : directory.c_str()))) {
    listing->Remove(name);
  }
}

// A listing cut short by an error serves the lookup at hand, as it always has, but is not kept.
const FolderListing* FolderListings::Read(DIR* listing, const std::optional<Key>& key) {
  if (listing == nullptr) return nullptr;
  FolderListing read(names_);
  for (;;) {
    errno = 0;
    const struct dirent* entry = calls_->ReadDirectory(listing);
    if (entry == nullptr) break;
    read.Add(entry->d_name);
  }
  const bool whole = errno == 0;
  calls_->CloseDirectory(listing);
  if (key && whole) return &(listings_.insert_or_assign(*key, std::move(read)).first->second);
  fresh_ = std::move(read);
  return &fresh_;
}

FolderListing* FolderListings::Kept(const std::optional<Key>& key) {
  if (!key) return nullptr;
  const auto found = listings_.find(*key);
  return found == listings_.end() ? nullptr : &found->second;
}

std::optional<FolderListings::Key> FolderListings::KeyOf(const char* path) {
  struct stat status {};
  if (calls_->Stat(path, &status) != 0) return std::nullopt;
  return Key{status.st_dev, status.st_ino};
}

std::optional<FolderListings::Key> FolderListings::KeyOfOpen(int directory) {
  struct stat status {};
  if (calls_->StatOpen(directory, &status) != 0) return std::nullopt;
  return Key{status.st_dev, status.st_ino};
}

}  // namespace tabvert::platform
