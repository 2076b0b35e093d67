// A terminal that shows nothing and has no keys: the commands run the screens' own code on
// it, so that a conversion or a structure is worked out once for both.
#pragma once

#include <optional>

#include "terminal/terminal.h"

namespace tabvert::cli {

class HeadlessTerminal : public terminal::Terminal {
 public:
  void Present(const terminal::CellGrid&, const terminal::Cursor&) override { ++presents; }
  std::optional<terminal::KeyPair> NextKey(int) override { return std::nullopt; }
  terminal::LockStates Locks() override { return {}; }
  void Bell() override {}

  int presents = 0;
};

}  // namespace tabvert::cli
