#include "app/prepare_output.h"

#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "screens/problem_screen.h"

namespace tabvert::app {
namespace {

constexpr std::string_view kExists = " exists!";
constexpr std::string_view kMustDelete = "You MUST delete the current ";
constexpr std::string_view kBeforeContinuing = " before you continue";

// A long line of the warning runs on into the rows around its own, as every centred text
// does. Only a name of more than 132 characters (a long file name) would make the lines on
// rows 5 and 7 run into each other; such a name is shown cut from the left.
constexpr std::size_t kLongestShownName = 132;

std::string Fitted(std::string_view name) {
  return screens::FitWidth(name, kLongestShownName);
}

// The user has been told that the file could not be deleted, and has answered.
PrepareOutcome Told(terminal::Flow flow) {
  return flow == terminal::Flow::kQuit ? PrepareOutcome::kLeaveProgram : PrepareOutcome::kFailed;
}

// Deletes the file when it exists; kFailed, after telling the user, when it cannot be deleted.
PrepareOutcome DeleteIfPresent(console::Console& console, platform::FileSystem& files,
                               const std::string& name) {
  if (!files.Exists(name)) return PrepareOutcome::kGoOn;
  const platform::Result<void> deleted = files.Delete(name);
  if (deleted) return PrepareOutcome::kGoOn;
  return Told(screens::ShowProblem(console, "Cannot delete " + name, deleted.error()));
}

}  // namespace

PrepareOutcome PrepareOutput(console::Console& console, platform::FileSystem& files,
                             const dbf::Selection& selection) {
  const std::string& output = selection.OutputName;
  if (files.Exists(output)) {
    console::ClearScreen(console);
    const std::string shown = Fitted(output);
    console::PrintCentred(console, 5, shown + std::string(kExists), console::kYellowOnBlack);
    console::PrintCentred(console, 7,
                          std::string(kMustDelete) + shown + std::string(kBeforeContinuing),
                          console::kYellowOnBlack);
    console::PrintCentred(console, 23, " Delete this file (Y/N)? ", console::kBlackOnGrey);
    // The warning is on the screen when the bell sounds.
    if (console::Present(console) == terminal::Flow::kQuit ||
        console::Beep(console) == terminal::Flow::kQuit) {
      return PrepareOutcome::kLeaveProgram;
    }
    const console::Answer answer = console::WaitForKey(console);
    if (answer.quit) return PrepareOutcome::kLeaveProgram;
    console::ClearScreen(console);
    if (answer.key != 'Y') return PrepareOutcome::kRefused;
    if (const platform::Result<void> deleted = files.Delete(output); !deleted) {
      return Told(screens::ShowProblem(console, "Cannot delete " + output, deleted.error()));
    }
  }
  for (const std::string& companion : dbf::CompanionNames(selection.BasePath)) {
    if (const PrepareOutcome deleted = DeleteIfPresent(console, files, companion);
        deleted != PrepareOutcome::kGoOn) {
      return deleted;
    }
  }
  return PrepareOutcome::kGoOn;
}

}  // namespace tabvert::app
