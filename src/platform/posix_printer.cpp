/*
 * Tries the scheduler's default first and the line-printer device second. JobPrinter is handed the
 * search as a function, not its outcome, so the lookup runs when JobPrinter calls it.
 */
#include "platform/posix_printer.h"

#include <utility>

#include "platform/cups_printer.h"
#include "platform/job_printer.h"
#include "platform/lp_device_printer.h"

namespace tabvert::platform {
namespace {

PrinterFound FindFirstPrinter() {
  if (auto found = FindSchedulerDefault()) {
    return *std::move(found);
  }
  if (auto found = FindLpDevice()) {
    return *std::move(found);
  }
  return PrinterFound{};  // no printer at all: never ready
}

}  // namespace

std::unique_ptr<Printer> MakeFirstPrinter() {
  return std::make_unique<JobPrinter>(FindFirstPrinter);
}

}  // namespace tabvert::platform
