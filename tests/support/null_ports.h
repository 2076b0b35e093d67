// Ports that hold nothing: a file system without files and a printer that is never ready.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/printer.h"

namespace tabvert::testing {

class EmptyFileSystem : public platform::FileSystem {
 public:
  std::vector<std::string> ListMatches(std::string_view) override { return {}; }
  bool Exists(std::string_view) override { return false; }
  std::string Delete(std::string_view) override { return "No such file or directory"; }
  std::unique_ptr<platform::InputFile> OpenForReading(std::string_view,
                                                      std::string& error) override {
    error = "No such file or directory";
    return nullptr;
  }
  std::unique_ptr<platform::OutputFile> CreateContactFile(std::string_view,
                                                          std::string& error) override {
    error = "Read-only file system";
    return nullptr;
  }
};

class OffPrinter : public platform::Printer {
 public:
  std::uint8_t SendByte(std::uint8_t) override { return 0x08; }  // I/O error, not selected
  void Write(std::span<const std::uint8_t>) override {}
  platform::Result<void> EndJob() override { return {}; }
};

}  // namespace tabvert::testing
