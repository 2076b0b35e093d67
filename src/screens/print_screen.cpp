#include "screens/print_screen.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/keyboard.h"
#include "console/program_title.h"
#include "console/text_screen.h"
#include "format/text.h"
#include "screens/problem_screen.h"

namespace tabvert::screens {
namespace {

constexpr std::string_view kPrinterOff = " Turn Printer ON! \xFE Press <Enter> ";
constexpr std::string_view kFailedBefore = " Printing failed: ";
constexpr std::string_view kFailedAfter = " \xFE Press <Enter> ";
constexpr int kReadinessTests = 3;
constexpr int kPrintedRows = 24;  // row 25 holds the lock indicators

void Send(platform::Printer& printer, std::string_view bytes) {
  printer.Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void PromptOnRow24(console::Console& console, std::string text) {
  console.print.text = std::move(text);
  console.print.row = 24;
  console.print.colour = console::kBlackOnGrey;
  console::PrintCentred(console);
}

void BlankRow24(console::Console& console) {
  console.print.row = 24;
  console::BlankRow(console);
}

enum class Readiness { kReady, kNotReady, kQuit };

// Up to three tests, with the request to switch the printer on after each failed one.
Readiness WaitUntilReady(console::Console& console, PrintContext& print) {
  for (int tries = 1;; ++tries) {
    if (PrinterReady(print, 1)) return Readiness::kReady;
    PromptOnRow24(console, std::string(kPrinterOff));
    if (console::Beep(console) == terminal::Flow::kQuit || console::WaitForKey(console).quit) {
      return Readiness::kQuit;
    }
    BlankRow24(console);
    if (tries >= kReadinessTests) {
      return Readiness::kNotReady;
    }
  }
}

void SendPage(console::Console& console, PrintContext& print) {
  PrinterCentredLine(print, " ");
  PrinterCentredLine(print, " ");
  for (int row = 1; row <= kPrintedRows; ++row) {
    std::string line;
    for (int column = 1; column <= terminal::kScreenColumns; ++column) {
      line.push_back(static_cast<char>(console::ReadScreenChar(console, row, column, 0)));
    }
    line.resize(format::TrimEnd(line, std::string_view(" \0", 2)).size());
    line += "\r\n";
    Send(print.printer, line);
  }
  PrinterCentredLine(print, " ");
  PrinterCentredLine(print, " ");
  PrinterCentredLine(print, std::string(console::kProgramTitle) + " - " + print.NoticeLine);
  PrinterCentredLine(print, " ");
  for (const std::string& line : print.MakerLines) {
    PrinterCentredLine(print, line);
  }
  Send(print.printer, "\f");
}

// The system's reason for a job that did not go out, fitted into the row-24 message so that
// the centred message still starts in column 1; bytes that are not printable ASCII would show
// as stray code page 437 glyphs.
std::string FailureMessage(const platform::Error& error) {
  const std::string reason = NamedReasonText(error);
  const std::size_t room =
      terminal::kScreenColumns - 1 - kFailedBefore.size() - kFailedAfter.size();
  std::string shown;
  for (const char c : reason) {
    shown.push_back(c >= 32 && c <= 126 ? c : '?');
  }
  if (shown.size() > room) {
    shown = shown.substr(0, room - 3) + "...";
  }
  return std::string(kFailedBefore) + shown + std::string(kFailedAfter);
}

terminal::Flow PrintWithAnswer(console::Console& console, PrintContext& print,
                               std::int16_t answer) {
  console.print.row = 24;
  console::ClearFromRow(console);
  if (answer == 'Y') {
    const Readiness readiness = WaitUntilReady(console, print);
    if (readiness == Readiness::kQuit) {
      // The program ends; what was sent goes no further than a job without a page.
      (void)print.printer.EndJob();
      return terminal::Flow::kQuit;
    }
    if (readiness == Readiness::kReady) {
      SendPage(console, print);
      const platform::Result<void> delivered = print.printer.EndJob();
      if (!delivered) {
        PromptOnRow24(console, FailureMessage(delivered.error()));
        if (console::WaitForKey(console).quit) return terminal::Flow::kQuit;
        BlankRow24(console);
      }
    } else {
      print.PrintAbandoned = 1;
      // Only the readiness bytes were sent; the port drops a job without a page.
      (void)print.printer.EndJob();
    }
  }
  console::BlankRow23(console);
  return terminal::Flow::kGoOn;
}

}  // namespace

terminal::Flow PrintScreen(console::Console& console, PrintContext& print) {
  print.PrintAbandoned = 0;
  PromptOnRow24(console, " Print screen (Y)? ");
  const console::Answer answer = console::WaitForKey(console);
  if (answer.quit) return terminal::Flow::kQuit;
  return PrintWithAnswer(console, print, answer.key);
}

terminal::Flow PrintScreenNow(console::Console& console, PrintContext& print) {
  return PrintWithAnswer(console, print, 'Y');
}

bool PrinterReady(PrintContext& print, int printer_number) {
  if (printer_number != 1) return false;
  if (!platform::TakesBytes(print.printer.SendByte(' '))) return false;
  // The backspace takes the blank back, so a ready printer prints nothing of the test.
  return platform::TakesBytes(print.printer.SendByte(8));
}

void PrinterCentredLine(PrintContext& print, std::string_view text) {
  const long blanks = 41 - static_cast<long>(text.size() / 2);
  std::string line(blanks > 0 ? static_cast<std::size_t>(blanks) : 0, ' ');
  line += text;
  line += "\r\n";
  Send(print.printer, line);
}

}  // namespace tabvert::screens
