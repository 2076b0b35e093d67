// How a fuzz target reports a broken promise: a line naming it, then abort(), which libFuzzer
// and the replay both treat as a crash of the input at hand.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tabvert::fuzz {

inline void Require(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

}  // namespace tabvert::fuzz
