// A temporary directory and the file helpers of the end-to-end tests.
#include "temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tabvert::e2e {

// mkdtemp overwrites the six X characters in place and creates the folder, so the pattern is a
// writable string and afterwards holds the path to keep.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code a failed removal is dropped; an exception leaving a destructor would end
  // the whole test run.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  // For an empty file this sets the output stream's fail bit, yet str() still gives an empty
  // string, distinct from the none of an unopened file.
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tabvert::e2e
