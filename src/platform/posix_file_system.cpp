#include "platform/posix_file_system.h"

namespace tabvert::platform {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  std::vector<std::string> ListMatches(std::string_view) override { return {}; }
  bool Exists(std::string_view) override { return false; }
  std::string Delete(std::string_view) override { return "not supported"; }
  std::unique_ptr<InputFile> OpenForReading(std::string_view, std::string& error) override {
    error = "not supported";
    return nullptr;
  }
  std::unique_ptr<OutputFile> CreateContactFile(std::string_view, std::string& error) override {
    error = "not supported";
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tabvert::platform
