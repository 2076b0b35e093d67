#include "app/prepare_output.h"

namespace tabvert::app {

PrepareOutcome PrepareOutput(console::Console&, platform::FileSystem&, const select::Selection&) {
  return PrepareOutcome::kGoOn;
}

}  // namespace tabvert::app
