#include "screens/closing_screens.h"

#include <cstddef>

#include "console/keyboard.h"
#include "console/program_title.h"
#include "console/text_screen.h"

namespace tabvert::screens {

ClosingAnswer AskForAnotherTable(console::Console& console) {
  console.print.text = " Convert another dB file to KRV format (Y/N)? ";
  console.print.colour = console::kBlackOnGrey;
  console::PrintCentredOnRow23(console);
  const console::Answer answer = console::WaitForKey(console);
  if (answer.quit) return ClosingAnswer::kLeaveProgram;
  if (answer.key == 'Y') return ClosingAnswer::kAnotherTable;
  console::BlankRow23(console);
  return ClosingAnswer::kNoMore;
}

terminal::Flow ShowExitBanner(console::Console& console, const std::string& notice_line,
                              const std::array<std::string, 3>& maker_lines) {
  console::PrintCentred(console, 5, console::kProgramTitle, console::kYellowOnBlack);
  console::PrintCentred(console, 7, notice_line, console::kYellowOnBlack);
  for (std::size_t i = 0; i < maker_lines.size(); ++i) {
    console::PrintCentred(console, 13 + static_cast<int>(i), maker_lines[i],
                          console::kWhiteOnBlack);
  }
  console.print.row = 25;
  console::BlankRow(console);
  console::SetCursorPosition(console, 23, 1);
  console::ShowCursor(console);
  return console::Present(console);
}

}  // namespace tabvert::screens
