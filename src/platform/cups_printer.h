// The print scheduler's default destination as the first printer: its state as a status byte,
// and raw jobs that carry exactly the bytes of a screen print.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/job_printer.h"
#include "platform/result.h"

namespace tabvert::platform {

// The scheduler's default destination (which honours LPDEST, PRINTER and the user's
// lpoptions), asked afresh: ready when it accepts jobs and is not stopped. No value when the
// scheduler cannot be reached or names no default.
std::optional<PrinterFound> FindSchedulerDefault();

// Sends the bytes to the destination as one raw job, so that the scheduler hands them to the
// device untouched, or says why the scheduler did not take them.
Result<void> SubmitRawJob(const std::string& destination, std::span<const std::uint8_t> job);

}  // namespace tabvert::platform
