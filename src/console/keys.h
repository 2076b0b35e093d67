// Key codes: a character key by its code, a key without a character by minus its PC scan code.
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

namespace tabvert::console {

inline constexpr std::int16_t kKeyBackspace = 8;
inline constexpr std::int16_t kKeyTab = 9;
inline constexpr std::int16_t kKeyEnter = 13;
inline constexpr std::int16_t kKeyEscape = 27;

// The scan codes are the terminal port's own.
using terminal::kScanAltC;
using terminal::kScanAltR;
using terminal::kScanDelete;
using terminal::kScanDown;
using terminal::kScanEnd;
using terminal::kScanF1;
using terminal::kScanHome;
using terminal::kScanInsert;
using terminal::kScanLeft;
using terminal::kScanPageDown;
using terminal::kScanPageUp;
using terminal::kScanRight;
using terminal::kScanUp;

// The key code of a key pair: the character, or minus the scan code when there is none.
constexpr std::int16_t KeyCode(terminal::KeyPair key) {
  return key.character != 0 ? static_cast<std::int16_t>(key.character)
                            : static_cast<std::int16_t>(-key.scan_code);
}

}  // namespace tabvert::console
