#include "platform/folder_listings.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "platform/dos_names.h"

namespace tabvert::platform {
namespace {

// A full block is cut in two before a name goes in, so each holds half as many to as many.
constexpr std::size_t kBlockSize = 512;
// The bytes of removed names go once they are most of the listing, and more than a few.
constexpr std::size_t kFewBytes = std::size_t{64} * 1024;
// The positions of the index's slots that are no name's: never used, and a name's removed.
constexpr std::uint32_t kEmpty = UINT32_MAX;
constexpr std::uint32_t kErased = kEmpty - 1;

}  // namespace

void FolderListing::Add(std::string_view name) {
  Place place = Find(name);
  if (place.found) return;
  // A folder's names stay far below 4 GiB (each is at most 255 bytes); a position that did
  // not fit its slot would find another name.
  if (bytes_.size() + name.size() + 1 > kErased) throw std::length_error("folder listing");
  const auto position = static_cast<Position>(bytes_.size());
  bytes_.append(name);
  bytes_.push_back('\0');
  if (order_.empty()) order_.emplace_back();
  if (order_[place.block].size() == kBlockSize) {
    Block& full = order_[place.block];
    Block upper(full.begin() + kBlockSize / 2, full.end());
    full.resize(kBlockSize / 2);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(upper));
    if (place.index > kBlockSize / 2) {
      ++place.block;
      place.index -= kBlockSize / 2;
    }
  }
  Block& block = order_[place.block];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(place.index), position);
  ++count_;
  Index(HashOf(CaseKeyOf(name)), position);
}

void FolderListing::Remove(std::string_view name) {
  const Place place = Find(name);
  if (!place.found) return;
  Block& block = order_[place.block];
  const Position position = block[place.index];
  block.erase(block.begin() + static_cast<std::ptrdiff_t>(place.index));
  if (block.empty()) order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place.block));
  --count_;
  Unindex(HashOf(CaseKeyOf(name)), position);
  removed_bytes_ += name.size() + 1;
  if (removed_bytes_ > kFewBytes && removed_bytes_ > bytes_.size() / 2) Compact();
}

std::vector<std::string> FolderListing::Alike(std::string_view shown) const {
  const std::string key = names_->CaseKeys(shown);
  const std::uint32_t hash = HashOf(key);
  std::vector<std::string> found;
  if (slots_.empty()) return found;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at].position != kEmpty; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash || slot.position == kErased) continue;
    const std::string_view name = NameAt(slot.position);
    // Names of other keys can share the hash.
    if (CaseKeyOf(name) == key) found.emplace_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> FolderListing::TablesAlike(std::string_view shown_base) const {
  // Keys go character by character, so a table's key is its base's and then its extension's.
  std::vector<std::string> tables = Alike(std::string(shown_base) + ".DBF");
  std::erase_if(tables, [](const std::string& name) { return !HasDbfExtension(name); });
  return tables;
}

std::vector<std::string> FolderListing::StartingWith(std::string_view prefix) const {
  std::vector<std::string> found;
  for (Place place = Find(prefix); place.block < order_.size(); ++place.block, place.index = 0) {
    const Block& block = order_[place.block];
    for (; place.index < block.size(); ++place.index) {
      const std::string_view name = NameAt(block[place.index]);
      if (!name.starts_with(prefix)) return found;
      found.emplace_back(name);
    }
  }
  return found;
}

std::string FolderListing::CaseKeyOf(std::string_view name) const {
  return names_->CaseKeys(names_->Shown(name));
}

std::uint32_t FolderListing::HashOf(const std::string& key) {
  return static_cast<std::uint32_t>(std::hash<std::string>{}(key));
}

// The block of the name is the first whose last name is not below it, or else the last block.
FolderListing::Place FolderListing::Find(std::string_view name) const {
  if (order_.empty()) return Place{0, 0, false};
  const auto after = std::partition_point(order_.begin(), order_.end(), [&](const Block& block) {
    return NameAt(block.back()) < name;
  });
  const std::size_t index =
      std::min(static_cast<std::size_t>(after - order_.begin()), order_.size() - 1);
  const Block& block = order_[index];
  const auto at = std::partition_point(block.begin(), block.end(),
                                       [&](Position position) { return NameAt(position) < name; });
  return Place{index, static_cast<std::size_t>(at - block.begin()),
               at != block.end() && NameAt(*at) == name};
}

// Linear probing: the names of a hash follow its slot up to the first slot never used. A
// quarter of the slots stays unused, so that a name that is not there is soon known not to be.
void FolderListing::Index(std::uint32_t hash, Position position) {
  if ((filled_ + 1) * 4 > slots_.size() * 3) Rehash(count_);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].position != kEmpty && slots_[at].position != kErased) at = (at + 1) & mask;
  if (slots_[at].position == kEmpty) ++filled_;
  slots_[at] = Slot{hash, position};
}

void FolderListing::Unindex(std::uint32_t hash, Position position) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at].position != kEmpty; at = (at + 1) & mask) {
    if (slots_[at].position == position) {
      slots_[at].position = kErased;
      return;
    }
  }
}

// Room for as many names again, so that rehashing stays rare whatever comes and goes.
void FolderListing::Rehash(std::size_t names) {
  const std::vector<Slot> old = std::exchange(
      slots_,
      std::vector<Slot>(std::max<std::size_t>(16, std::bit_ceil(2 * names + 2)), Slot{0, kEmpty}));
  filled_ = 0;
  for (const Slot& slot : old) {
    if (slot.position != kEmpty && slot.position != kErased) Index(slot.hash, slot.position);
  }
}

// The names kept, in their order, without the bytes of those removed.
void FolderListing::Compact() {
  std::string bytes;
  bytes.reserve(bytes_.size() - removed_bytes_);
  slots_ = {};
  filled_ = 0;
  for (Block& block : order_) {
    for (Position& position : block) {
      const std::string_view name = NameAt(position);
      position = static_cast<Position>(bytes.size());
      bytes.append(name);
      bytes.push_back('\0');
      Index(HashOf(CaseKeyOf(name)), position);
    }
  }
  bytes_ = std::move(bytes);
  removed_bytes_ = 0;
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
