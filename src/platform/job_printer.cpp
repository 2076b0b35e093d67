/*
 * Gathers bytes in memory and hands them over in one call at EndJob, through the deliver function
 * SendByte last kept.
 */
#include "platform/job_printer.h"

#include <utility>

namespace tabvert::platform {

std::uint8_t JobPrinter::SendByte(std::uint8_t byte) {
  PrinterFound found = find_();
  if (TakesBytes(found.status) && found.deliver) {
    job_.push_back(byte);
    deliver_ = std::move(found.deliver);
  }
  return found.status;
}

void JobPrinter::Write(std::span<const std::uint8_t> bytes) {
  job_.insert(job_.end(), bytes.begin(), bytes.end());
  page_written_ = true;
}

Result<void> JobPrinter::EndJob() {
  // All three members are reset before any return, so a dropped or failed job leaves nothing to
  // the next.
  const std::vector<std::uint8_t> job = std::exchange(job_, {});
  DeliverJob deliver = std::exchange(deliver_, {});
  const bool page_written = std::exchange(page_written_, false);
  if (!page_written) {
    return {};
  }
  // Write never looks for a printer, so a page without an accepted SendByte ends here.
  if (!deliver) {
    return Error{0, "no printer is ready", {}};
  }
  return deliver(job);
}

}  // namespace tabvert::platform
