#include "screens/problem_screen.h"

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace tabvert::screens {

std::string FitWidth(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

terminal::Flow ShowProblem(console::Console& console, std::string_view what, std::string_view why) {
  console::ClearScreen(console);
  console.print.text = FitWidth(what, 78);
  console.print.row = 5;
  console.print.colour = console::kYellowOnBlack;
  console::PrintCentred(console);
  console.print.text = FitWidth(why, 78);
  console.print.row = 7;
  console.print.colour = console::kWhiteOnBlack;
  console::PrintCentred(console);
  console.print.text = "Press <Enter> to Continue";
  console.print.row = 24;
  console.print.colour = console::kWhiteOnBlack;
  console::PrintCentred(console);
  return console::WaitForKey(console).quit ? terminal::Flow::kQuit : terminal::Flow::kGoOn;
}

std::string ReasonText(const platform::Error& error) {
  switch (error.kind) {
    case platform::Error::Kind::kSystem:
      break;
    case platform::Error::Kind::kFileShortened:
      return "the file became shorter while it was read";
  }
  return error.reason;
}

terminal::Flow ShowProblem(console::Console& console, std::string_view what,
                           const platform::Error& error) {
  return ShowProblem(console, what, ReasonText(error));
}

}  // namespace tabvert::screens
