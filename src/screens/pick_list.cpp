#include "screens/pick_list.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/keys.h"
#include "console/text_screen.h"
#include "format/number_mask.h"

namespace tabvert::screens {
namespace {

constexpr int kFirstSlotRow = 10;
constexpr int kFirstSlotColumn = 8;
// Twelve cells of name and two of gap: the columns start at 8, 22, 36, 50 and 64, and the last
// ends at 75, inside the frame's right edge at 77.
constexpr int kSlotColumnStep = 14;
constexpr int kEchoRow = 19;
// The first cell after the 11 characters of "Filename : ", which starts in column 7.
constexpr int kEchoColumn = 18;

constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

// Straight into the cells, so that neither the cursor nor the print variables of the caller's
// page change.
constexpr auto& Put = console::WriteCells;

void DrawStart(console::Console& console, int count, int found, const PickAttributes& attributes) {
  // A found of 0, the default, or one no larger than count gives the plain count line.
  if (found > count) {
    Put(console, 7, 7, std::to_string(count) + " of " + std::to_string(found) + " file(s) found",
        attributes.text);
    const std::string shown =
        format::GroupedCount(count) + " of " + format::GroupedCount(found) + " tables shown";
    Put(console, 18, console::CentredColumn(shown), shown, attributes.highlight);
  } else {
    Put(console, 7, 7, std::to_string(count) + " file(s) found", attributes.text);
  }
  Put(console, 19, 7, "Filename : ", attributes.text);
  Put(console, 24, 5, "Use cursor keys to select file then press <ENTER>", attributes.text);

  const std::string rule(70, kHorizontal);
  Put(console, 9, 6, kTopLeft + rule + kTopRight, attributes.frame);
  Put(console, 17, 6, kBottomLeft + rule + kBottomRight, attributes.frame);
  const std::string inside(70, ' ');
  for (int row = 10; row <= 16; ++row) {
    Put(console, row, 6, std::string_view(&kVertical, 1), attributes.frame);
    Put(console, row, 7, inside, attributes.entry);
    Put(console, row, 77, std::string_view(&kVertical, 1), attributes.frame);
  }
}

void DrawPage(console::Console& console, std::span<const std::string> entries,
              PickPosition position, const PickAttributes& attributes) {
  const int count = static_cast<int>(entries.size());
  for (int k = 0; k < kPickSlots; ++k) {
    const int row = kFirstSlotRow + k % kPickColumnHeight;
    const int column = kFirstSlotColumn + kSlotColumnStep * (k / kPickColumnHeight);
    const int number = position.top + k;
    if (number > count) {
      Put(console, row, column, std::string(kPickEntryWidth, ' '), attributes.entry);
      continue;
    }
    const std::string text = PickEntry(entries[static_cast<std::size_t>(number - 1)]);
    if (number == position.current) {
      Put(console, kEchoRow, kEchoColumn, text, attributes.text);
      Put(console, row, column, text, attributes.highlight);
    } else {
      Put(console, row, column, text, attributes.entry);
    }
  }
}

}  // namespace

std::string PickEntry(std::string_view text) {
  std::string entry(text.substr(0, kPickEntryWidth));
  entry.resize(kPickEntryWidth, ' ');
  return entry;
}

// Works on its own copy of the position. The list scrolls by whole columns, and one step of 7 is
// enough because no move is longer than that. An arrow that can go no further still returns a
// position, so it does not end the list.
std::optional<PickPosition> MoveHighlight(PickPosition position, int count,
                                          std::uint8_t scan_code) {
  int& top = position.top;
  int& current = position.current;
  switch (scan_code) {
    case console::kScanDown:
      if (current < count) ++current;
      // From entry 35 with top 1, Down gives 36; the distance of 35 is one slot too many, so top
      // becomes 8.
      if (current - top >= kPickSlots) top += kPickColumnHeight;
      break;
    case console::kScanUp:
      if (current > 1) --current;
      if (current < top) top -= kPickColumnHeight;
      break;
    case console::kScanRight:
      // Stops at the last entry when there is none 7 further on: from 33 in a list of 38 it goes
      // to 38, and top 1 becomes 8.
      current = std::min(current + kPickColumnHeight, count);
      if (current - top >= kPickSlots) top += kPickColumnHeight;
      break;
    case console::kScanLeft:
      // From the first seven entries Left goes to entry 1, not to the same row. Beyond them
      // current stays at least 1 after the step, and so does top.
      if (current <= kPickColumnHeight) {
        current = 1;
        top = 1;
      } else {
        current -= kPickColumnHeight;
        if (current < top) top -= kPickColumnHeight;
      }
      break;
    default:
      return std::nullopt;
  }
  // An empty list has nothing to move.
  if (count < 1) return PickPosition{.top = 1, .current = 0};
  return position;
}

std::optional<std::int16_t> PickFromList(console::Console& console,
                                         std::span<const std::string> entries, std::int16_t& count,
                                         PickAttributes attributes, int found) {
  // Never reads past the entries given, whatever count says.
  const auto available = static_cast<std::size_t>(
      std::clamp(static_cast<int>(count), 0, static_cast<int>(entries.size())));
  const std::span<const std::string> shown = entries.first(available);

  DrawStart(console, static_cast<int>(available), found, attributes);
  PickPosition position{.top = 1, .current = available > 0 ? 1 : 0};
  DrawPage(console, shown, position, attributes);

  for (;;) {
    const terminal::KeyWait wait = console::ReadKey(console);
    // A quit leaves count as the caller passed it.
    if (wait.quit) return std::nullopt;
    const terminal::KeyPair key = *wait.key;
    const std::optional<PickPosition> moved =
        key.character == 0 ? MoveHighlight(position, static_cast<int>(available), key.scan_code)
                           : std::nullopt;
    if (!moved) {
      // Fits 16 bits, since current never exceeds the count passed in; it is 0 for an empty list.
      count = static_cast<std::int16_t>(position.current);
      return console::KeyCode(key);
    }
    position = *moved;
    DrawPage(console, shown, position, attributes);
  }
}

}  // namespace tabvert::screens
