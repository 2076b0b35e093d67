#include "print/print_screen.h"

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace tabvert::print {

// Until printing exists the question is asked and every answer goes on without printing.
void PrintScreen(console::Console& console, PrintContext& print) {
  print.PrintAbandoned = 0;
  console.print.text = " Print screen (Y)? ";
  console.print.row = 24;
  console.print.colour = 112;
  console::PrintCentred(console);
  console::WaitForKey(console);
  console.print.row = 24;
  console::ClearFromRow(console);
  console::BlankRow23(console);
}

void PrintScreenNow(console::Console& console, PrintContext&) {
  console.print.row = 24;
  console::ClearFromRow(console);
  console::BlankRow23(console);
}

}  // namespace tabvert::print
