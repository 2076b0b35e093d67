#include "select/select_table.h"

namespace tabvert::select {

// Until tables can be listed no table is ever chosen.
SelectOutcome SelectTable(console::Console&, platform::FileSystem&, Selection& selection) {
  selection.SelectionState = kNoTables;
  return SelectOutcome::kFinished;
}

}  // namespace tabvert::select
