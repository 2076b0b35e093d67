// Ports that hold nothing: a file system without files and a printer that is never ready.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/printer.h"

namespace tabvert::testing {

class EmptyFileSystem : public platform::FileSystem {
 public:
  platform::Result<std::vector<std::string>> ListMatches(std::string_view) override {
    return std::vector<std::string>();
  }
  platform::Result<bool> Exists(std::string_view) override { return false; }
  platform::Result<platform::Entry> EntryOf(std::string_view) override { return platform::Entry{}; }
  platform::Result<Found> Find(std::string_view) override { return Found{}; }
  platform::Result<std::string> ReadSmallFile(std::string_view name, std::size_t) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<std::string> ReadNamedInput(std::string_view name, std::size_t) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<void> Delete(std::string_view name) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(
      std::string_view name) override {
    return platform::SystemError(ENOENT, std::string(name));
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> CreateContactFile(
      std::string_view name) override {
    return platform::SystemError(EROFS, std::string(name));
  }
  bool NamesOneFile(std::string_view, std::string_view) override { return false; }
};

class OffPrinter : public platform::Printer {
 public:
  // The same value as RecordingPrinter::kOff, whatever the byte, so retrying never finds the
  // printer ready.
  std::uint8_t SendByte(std::uint8_t) override { return 0x08; }  // I/O error, not selected
  void Write(std::span<const std::uint8_t>) override {}
  // Ending a job succeeds, so only SendByte's status shows that the printer is off.
  platform::Result<void> EndJob() override { return {}; }
};

}  // namespace tabvert::testing
