// The pick list: names in a frame, five columns of seven, one highlighted, moved with the
// arrow keys; any other key ends the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tabvert::screens {

struct PickAttributes {
  std::uint8_t text = console::kBlackOnBlack;  // count line, label, echo, help line
  std::uint8_t entry = console::kBlackOnGrey;
  std::uint8_t highlight = console::kWhiteOnBlack;
  std::uint8_t frame = console::kBlackOnGrey;
};

inline constexpr int kPickSlots = 35;  // five columns of seven
inline constexpr int kPickColumnHeight = 7;

// top is the entry in the first slot (1 plus a multiple of 7); current the highlighted entry,
// always within the 35 slots from top.
struct PickPosition {
  int top = 1;
  int current = 1;
  friend bool operator==(const PickPosition&, const PickPosition&) = default;
};

// Where Down, Up, Right or Left (by scan code) move the highlight in a list of count entries;
// no value for any other key.
std::optional<PickPosition> MoveHighlight(PickPosition position, int count, std::uint8_t scan_code);

inline constexpr std::size_t kPickEntryWidth = 12;

// A text as an entry of the list shows it: its first 12 characters, blanks after a shorter one.
std::string PickEntry(std::string_view text);

// entries are texts of 12 characters, entry 1 first; each is shown as PickEntry makes it. count is
// in the number of entries, out the number of the entry highlighted at the end. Returns the exit
// code: the character code of the key that ended the list, or minus its scan code. Neither
// moves nor shows the cursor, and leaves the print variables alone. found, when more than the
// entries shown, is how many there were: the count line and a line under the frame say so. No
// exit code when the user quit at the terminal's size notice.
std::optional<std::int16_t> PickFromList(console::Console& console,
                                         std::span<const std::string> entries, std::int16_t& count,
                                         PickAttributes attributes, int found = 0);

}  // namespace tabvert::screens
