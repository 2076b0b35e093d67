#include "platform/posix_printer.h"

namespace tabvert::platform {
namespace {

class NoPrinter final : public Printer {
 public:
  std::uint8_t SendByte(std::uint8_t) override { return 0x08; }
  void Write(std::span<const std::uint8_t>) override {}
  std::string EndJob() override { return {}; }
};

}  // namespace

std::unique_ptr<Printer> MakeFirstPrinter() { return std::make_unique<NoPrinter>(); }

}  // namespace tabvert::platform
