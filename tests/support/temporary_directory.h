// A real directory for tests that need files: made fresh under $TMPDIR (or /tmp) and removed
// with everything in it when the test ends.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabvert::testing {

// Gives a test its own directory on disk and small helpers that take names relative to it. The
// constructor creates the directory, and the helpers join their argument to its path through
// operator/. The destructor deletes the whole tree, so a path handed out is of use only while the
// object lives.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string name = (base != nullptr && *base != '\0' ? std::string(base) : "/tmp");
    name += "/tabvert-test-XXXXXX";
    // mkdtemp replaces the six X in place, so the name has to be a writable string and is stored
    // only afterwards.
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TemporaryDirectory() {
    // A destructor must not throw, so the calls below report into this and the cleanup goes on as
    // far as it can.
    std::error_code ignored;
    // Directories a test made read-only must be writable again before they can be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      // is_directory follows links; without the second test, a link's target outside the tree
      // would have its permissions changed.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  void WriteFile(std::string_view relative, std::string_view content) const {
    const std::filesystem::path file = *this / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // A file that cannot be opened reads as an empty string; Holds tells a missing file from an
  // empty one.
  std::string ReadFile(std::string_view relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Looks at the link itself, so a dangling link counts as held.
  bool Holds(std::string_view relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(*this / relative));
  }
  void MakeDirectory(std::string_view relative) const {
    std::filesystem::create_directories(*this / relative);
  }
  void Link(std::string_view target, std::string_view relative) const {
    std::filesystem::create_symlink(std::string(target), *this / relative);
  }
  // The names in a sub-directory ("" for the directory itself), in directory order.
  std::vector<std::string> Names(std::string_view relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*this / relative)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace tabvert::testing
