// The folder of real tables written by other programs. It lives outside the project, so the
// tests that read it are skipped, saying why, where it is not.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tabvert::testing {

// "" when the folder is there, else the reason to skip.
inline std::string MissingCorpus() {
  std::error_code ignored;
  if (std::filesystem::is_directory(TABVERT_CORPUS_DIR, ignored)) return {};
  return std::string("no folder of real tables at ") + TABVERT_CORPUS_DIR +
         " (the CMake cache variable TABVERT_CORPUS_DIR names it)";
}

}  // namespace tabvert::testing
