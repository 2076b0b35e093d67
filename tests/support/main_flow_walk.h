// The keys that walk the main flow, on a scripted terminal, from its path prompt to the first
// mapping prompt of the one table it lists, for the scenario tests that start past that walk.
#pragma once

#include <cstddef>
#include <string>

namespace tabvert::testing {

// Enter at the path prompt, Enter on the pick list, and at each structure page's print question
// a key other than Y.
inline std::string KeysToTheMapping(int structure_pages = 1) {
  return "\r\r" + std::string(static_cast<std::size_t>(structure_pages), '\r');
}

}  // namespace tabvert::testing
