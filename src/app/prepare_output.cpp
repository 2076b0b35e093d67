#include "app/prepare_output.h"

#include <string>
#include <string_view>

#include "app/messages.h"
#include "console/keyboard.h"
#include "console/text_screen.h"

namespace tabvert::app {
namespace {

constexpr std::string_view kExists = " exists!";
constexpr std::string_view kMustDelete = "You MUST delete the current ";
constexpr std::string_view kBeforeContinuing = " before you continue";

// A centred line of more than 78 characters would run into the rows beside it; a name that
// would make it longer is shown cut from the left.
constexpr std::size_t kWidestLine = 78;

std::string Fitted(std::string_view name, std::size_t words) {
  return FitWidth(name, kWidestLine - words);
}

// Deletes the file when it exists; false, after telling the user, when it cannot be deleted.
bool DeleteIfPresent(console::Console& console, platform::FileSystem& files,
                     const std::string& name) {
  if (!files.Exists(name)) return true;
  const std::string reason = files.Delete(name);
  if (reason.empty()) return true;
  ShowProblem(console, "Cannot delete " + name, reason);
  return false;
}

}  // namespace

PrepareOutcome PrepareOutput(console::Console& console, platform::FileSystem& files,
                             const select::Selection& selection) {
  const std::string& output = selection.OutputName;
  if (files.Exists(output)) {
    console::ClearScreen(console);
    console::PrintCentred(console, 5, Fitted(output, kExists.size()) + std::string(kExists), 14);
    console::PrintCentred(console, 7,
                          std::string(kMustDelete) +
                              Fitted(output, kMustDelete.size() + kBeforeContinuing.size()) +
                              std::string(kBeforeContinuing),
                          14);
    console::PrintCentred(console, 23, " Delete this file (Y/N)? ", 112);
    console::Present(console);  // the warning is on the screen when the bell sounds
    console::Beep(console);
    const std::int16_t key = console::WaitForKey(console);
    console::ClearScreen(console);
    if (key != 'Y') return PrepareOutcome::kRefused;
    const std::string reason = files.Delete(output);
    if (!reason.empty()) {
      ShowProblem(console, "Cannot delete " + output, reason);
      return PrepareOutcome::kFailed;
    }
  }
  for (const std::string_view extension : {".LOG", ".NOT"}) {
    if (!DeleteIfPresent(console, files, selection.BasePath + std::string(extension))) {
      return PrepareOutcome::kFailed;
    }
  }
  return PrepareOutcome::kGoOn;
}

}  // namespace tabvert::app
