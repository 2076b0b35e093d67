#include "screens/problem_screen.h"

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace tabvert::screens {

// Keeps the end of the text: "CUSTOMERS.DBF" in 10 cells becomes "...ERS.DBF".
std::string FitWidth(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  // No room for dots and text here, and width - 3 would wrap around below 3; a width of 0 gives an
  // empty string.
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

std::string CannotText(Doing doing, std::string_view name) {
  std::string_view verb;
  switch (doing) {
    case Doing::kOpening:
      verb = "open";
      break;
    case Doing::kReading:
      verb = "read";
      break;
    case Doing::kCreating:
      verb = "create";
      break;
    case Doing::kWriting:
      verb = "write";
      break;
    case Doing::kDeleting:
      verb = "delete";
      break;
  }
  return "Cannot " + std::string(verb) + " " + std::string(name);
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

std::string NamedReasonText(const platform::Error& error) {
  if (error.name.empty()) return ReasonText(error);
  return error.name + ": " + ReasonText(error);
}

std::string FailureText(const contact::Conversion::Failure& failure) {
  Doing doing = Doing::kReading;
  switch (failure.step) {
    case contact::Conversion::Failure::Step::kCreating:
      doing = Doing::kCreating;
      break;
    case contact::Conversion::Failure::Step::kWriting:
      doing = Doing::kWriting;
      break;
    case contact::Conversion::Failure::Step::kReading:
      doing = Doing::kReading;
      break;
  }
  const std::string& name = failure.error.name;
  return CannotText(doing, name.empty() ? std::string_view("the table") : std::string_view(name)) +
         ": " + ReasonText(failure.error);
}

terminal::Flow ShowFailure(console::Console& console, Doing doing, std::string_view name,
                           const platform::Error& error) {
  return ShowProblem(console, CannotText(doing, name), ReasonText(error));
}

}  // namespace tabvert::screens
