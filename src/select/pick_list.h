// The pick list: names in a frame, five columns of seven, one highlighted, moved with the
// arrow keys; any other key ends the list.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/console.h"

namespace tabvert::select {

struct PickAttributes {
  std::uint8_t text = 0;  // count line, label, echo, help line
  std::uint8_t entry = 112;
  std::uint8_t highlight = 15;
  std::uint8_t frame = 112;
};

// entries are texts of 12 characters, entry 1 first. count is in the number of entries, out
// the number of the entry highlighted at the end. Returns the exit code: the character code of
// the key that ended the list, or minus its scan code.
std::int16_t PickFromList(console::Console& console, std::span<const std::string> entries,
                          std::int16_t& count, PickAttributes attributes);

}  // namespace tabvert::select
