// The screen print: rows 1 to 24 of the screen to the first printer, with a readiness test
// and a trailer naming the program and its maker.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/printer.h"

namespace tabvert::screens {

struct PrintContext {
  explicit PrintContext(platform::Printer& first_printer) : printer(first_printer) {}

  platform::Printer& printer;
  std::string NoticeLine;
  std::array<std::string, 3> MakerLines;
  // 1 when the last print gave up on a printer that was not ready.
  std::int16_t PrintAbandoned = 0;
};

// Asks " Print screen (Y)? " on row 24 and prints on Y. A printer that is not ready at three
// tests is given up on (PrintAbandoned 1); a job the printer refuses is reported on row 24.
// kQuit when the user quit at the terminal's size notice.
terminal::Flow PrintScreen(console::Console& console, PrintContext& print);
// Prints without asking, as above.
terminal::Flow PrintScreenNow(console::Console& console, PrintContext& print);

// Whether printer number printer_number (1 is the first printer, the only one there is) takes
// a blank and a backspace and reports itself selected and free of errors both times.
bool PrinterReady(PrintContext& print, int printer_number);

// Sends the text centred on an 82-column line: max(0, 41 - length / 2) blanks, the text, CR LF.
void PrinterCentredLine(PrintContext& print, std::string_view text);

}  // namespace tabvert::screens
