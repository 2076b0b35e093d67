// Table selection: the path prompt, the listing of the directory's tables, the pick list, and
// the names the rest of the cycle works with.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/file_system.h"

namespace tabvert::select {

inline constexpr std::int16_t kTableChosen = 0;
inline constexpr std::int16_t kSelectionPending = 7;
inline constexpr std::int16_t kNoTables = 14;

// The outcome of table selection; lives for the whole run, and a selection without a choice
// leaves the names of the previous one in place.
struct Selection {
  std::int16_t SelectionState = kSelectionPending;
  std::string DataPath;    // empty, or ending in a backslash
  std::string TableName;   // DataPath + the 12-character list entry, trailing blanks included
  std::string BasePath;    // DataPath + the name without its extension
  std::string OutputName;  // BasePath + ".KRV"
  // DataPath + the name as the file system reports it: what is opened. It differs from
  // TableName only for names longer than the 12 characters a list entry holds.
  std::string TableFile;
};

enum class SelectOutcome {
  kFinished,  // look at SelectionState
  kQuit,      // Esc at the prompt or in the list: go to the closing stage
};

SelectOutcome SelectTable(console::Console& console, platform::FileSystem& files,
                          Selection& selection);

}  // namespace tabvert::select
