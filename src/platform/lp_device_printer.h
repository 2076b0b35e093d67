// A line-printer device of the kernel as the first printer: the status lines it reports and
// raw writes of a whole job.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/job_printer.h"
#include "platform/result.h"

namespace tabvert::platform {

// The status byte the kernel reports for a printer port (the port's status register: bit 7
// not busy, 6 acknowledge low-active, 5 paper out, 4 selected, 3 error low-active) in the
// layout of the PC's printer services, where acknowledge and I/O error read 1 when active and
// the low bits are the time-out flag and two reserved bits, all clear.
std::uint8_t PcStatusFromLpStatus(int kernel_status);

// The device's status, asked afresh; a device that cannot be opened or asked is not ready.
PrinterFound ProbeLpDevice(const std::string& path);

// Writes the job to the device, or says why it could not.
Result<void> WriteToLpDevice(const std::string& path, std::span<const std::uint8_t> job);

// The first line-printer device that exists (/dev/usb/lp0, then /dev/lp0), probed.
std::optional<PrinterFound> FindLpDevice();

}  // namespace tabvert::platform
