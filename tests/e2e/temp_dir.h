// A temporary directory for a test's tables and contact files, and the helpers that write, read
// and list files there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabvert::e2e {

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::optional<std::string> ReadFile(const std::string& path);
// The names in the directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace tabvert::e2e
