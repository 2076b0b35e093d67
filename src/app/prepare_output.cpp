#include "app/prepare_output.h"

#include <string>

#include "screens/delete_question.h"
#include "screens/problem_screen.h"

namespace tabvert::app {
namespace {

// The user has been told that the file could not be deleted, and has answered.
PrepareOutcome Told(terminal::Flow flow) {
  return flow == terminal::Flow::kQuit ? PrepareOutcome::kLeaveProgram : PrepareOutcome::kFailed;
}

// Whether a regular file of the name is there. One that cannot be looked up is taken for none:
// the screens have no words for it, and creating the contact file then says what is wrong.
bool IsThere(platform::FileSystem& files, const std::string& name) {
  const platform::Result<bool> exists = files.Exists(name);
  return exists && *exists;
}

// Deletes the file when it exists; kFailed, after telling the user, when it cannot be deleted.
PrepareOutcome DeleteIfPresent(console::Console& console, platform::FileSystem& files,
                               const std::string& name) {
  if (!IsThere(files, name)) return PrepareOutcome::kGoOn;
  const platform::Result<void> deleted = files.Delete(name);
  if (deleted) return PrepareOutcome::kGoOn;
  return Told(screens::ShowFailure(console, screens::Doing::kDeleting, name, deleted.error()));
}

}  // namespace

PrepareOutcome PrepareOutput(console::Console& console, platform::FileSystem& files,
                             const dbf::TableNames& names) {
  const std::string& output = names.OutputName;
  if (IsThere(files, output)) {
    switch (screens::AskToDelete(console, output)) {
      case screens::DeleteAnswer::kDelete:
        break;
      case screens::DeleteAnswer::kKeep:
        return PrepareOutcome::kRefused;
      case screens::DeleteAnswer::kLeaveProgram:
        return PrepareOutcome::kLeaveProgram;
    }
    if (const platform::Result<void> deleted = files.Delete(output); !deleted) {
      return Told(
          screens::ShowFailure(console, screens::Doing::kDeleting, output, deleted.error()));
    }
  }
  for (const std::string& companion : dbf::CompanionNames(names.BasePath)) {
    if (const PrepareOutcome deleted = DeleteIfPresent(console, files, companion);
        deleted != PrepareOutcome::kGoOn) {
      return deleted;
    }
  }
  return PrepareOutcome::kGoOn;
}

}  // namespace tabvert::app
