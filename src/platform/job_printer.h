// The first printer as one job per screen print: the bytes of a print are gathered and handed
// over at its end, so a spooler sees the readiness test and the page as one job, and a print
// given up before its page leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/printer.h"

namespace tabvert::platform {

// Status bytes in the PC printer-port layout.
inline constexpr std::uint8_t kPrinterReadyStatus = 0x90;     // not busy, selected
inline constexpr std::uint8_t kPrinterNotReadyStatus = 0x08;  // I/O error, not selected

// Hands one whole job to a printer, or says why it was not delivered.
using DeliverJob = std::function<Result<void>(std::span<const std::uint8_t> job)>;

// What the first printer is at one moment: its status and how to reach it.
struct PrinterFound {
  std::uint8_t status = kPrinterNotReadyStatus;
  DeliverJob deliver;  // empty when there is no printer at all
};

// Looks for the first printer afresh, so a printer switched on between two tests is seen.
using FindPrinter = std::function<PrinterFound()>;

class JobPrinter final : public Printer {
 public:
  explicit JobPrinter(FindPrinter find) : find_(std::move(find)) {}

  // A byte sent to a printer that is not ready is lost, as it would be on a printer port.
  std::uint8_t SendByte(std::uint8_t byte) override;
  void Write(std::span<const std::uint8_t> bytes) override;
  // Delivers the job to the printer that last reported itself ready. A job that holds no page
  // (only readiness tests) is dropped without being delivered.
  Result<void> EndJob() override;

 private:
  FindPrinter find_;
  std::vector<std::uint8_t> job_;
  DeliverJob deliver_;
  bool page_written_ = false;
};

}  // namespace tabvert::platform
