// The screen print: rows 1 to 24 of the screen to the first printer, with a readiness test
// and a trailer naming the program and its maker.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/printer.h"

namespace tabvert::print {

struct PrintContext {
  explicit PrintContext(platform::Printer& first_printer) : printer(first_printer) {}

  platform::Printer& printer;
  std::string NoticeLine;
  std::array<std::string, 3> MakerLines;
  // 1 when the last print gave up on a printer that was not ready.
  std::int16_t PrintAbandoned = 0;
};

// Asks " Print screen (Y)? " on row 24 and prints on Y.
void PrintScreen(console::Console& console, PrintContext& print);
// Prints without asking.
void PrintScreenNow(console::Console& console, PrintContext& print);

}  // namespace tabvert::print
