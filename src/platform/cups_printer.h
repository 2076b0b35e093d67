// The print scheduler's default destination as the first printer: its state as a status byte,
// and raw jobs that carry exactly the bytes of a screen print.
#pragma once

#include <optional>

#include "platform/job_printer.h"

namespace tabvert::platform {

// The scheduler's default destination (which honours LPDEST, PRINTER and the user's
// lpoptions), asked afresh: ready when it accepts jobs and is not stopped. No value when the
// scheduler cannot be reached or names no default.
std::optional<PrinterFound> FindSchedulerDefault();

}  // namespace tabvert::platform
