#include "screens/delete_question.h"

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "screens/problem_screen.h"

namespace tabvert::screens {
namespace {

constexpr std::string_view kExists = " exists!";
constexpr std::string_view kMustDelete = "You MUST delete the current ";
constexpr std::string_view kBeforeContinuing = " before you continue";

// A long line of the warning runs on into the rows around its own, as every centred text
// does. Only a name of more than 132 characters (a long file name) would make the lines on
// rows 5 and 7 run into each other; such a name is shown cut from the left.
constexpr std::size_t kLongestShownName = 132;

}  // namespace

DeleteAnswer AskToDelete(console::Console& console, std::string_view name) {
  console::ClearScreen(console);
  const std::string shown = FitWidth(name, kLongestShownName);
  console::PrintCentred(console, 5, shown + std::string(kExists), console::kYellowOnBlack);
  console::PrintCentred(console, 7,
                        std::string(kMustDelete) + shown + std::string(kBeforeContinuing),
                        console::kYellowOnBlack);
  console::PrintCentred(console, 23, " Delete this file (Y/N)? ", console::kBlackOnGrey);
  // The warning is on the screen when the bell sounds.
  if (console::Present(console) == terminal::Flow::kQuit ||
      console::Beep(console) == terminal::Flow::kQuit) {
    return DeleteAnswer::kLeaveProgram;
  }
  const console::Answer answer = console::WaitForKey(console);
  if (answer.quit) return DeleteAnswer::kLeaveProgram;
  console::ClearScreen(console);
  return answer.key == 'Y' ? DeleteAnswer::kDelete : DeleteAnswer::kKeep;
}

}  // namespace tabvert::screens
