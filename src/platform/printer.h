// The printer port: "the first printer" of the machine, as a PC program saw it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/result.h"

namespace tabvert::platform {

// Whether a printer with this status takes a byte: selected, no time-out, no I/O error, paper
// in; busy and acknowledge do not matter.
constexpr bool TakesBytes(std::uint8_t status) {
  return ((status | 0x80) & ~0x40) == 0x90;
}

class Printer {
 public:
  virtual ~Printer() = default;

  // Sends one byte to the printer and returns its status in the PC printer-port layout
  // (bit 0 time-out, 3 I/O error, 4 selected, 5 out of paper, 6 acknowledge, 7 not busy).
  virtual std::uint8_t SendByte(std::uint8_t byte) = 0;

  // Sends bytes to the printer.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;

  // Ends one screen print: everything sent since the last call goes out as one job, or the
  // error says why it was not delivered.
  virtual Result<void> EndJob() = 0;
};

}  // namespace tabvert::platform
