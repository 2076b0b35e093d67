// A terminal that shows nothing and has no keys, for running conversions without a screen.
#pragma once

#include <optional>

#include "terminal/terminal.h"

namespace tabvert::bench {

class HeadlessTerminal : public platform::Terminal {
 public:
  void Present(const platform::CellGrid&, const platform::Cursor&) override { ++presents; }
  std::optional<platform::KeyPair> NextKey(int) override { return std::nullopt; }
  platform::LockStates Locks() override { return {}; }
  void Bell() override {}

  int presents = 0;
};

}  // namespace tabvert::bench
