// Key codes: a character key by its code, a key without a character by minus its PC scan code.
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

namespace tabvert::console {

inline constexpr std::int16_t kKeyBackspace = 8;
inline constexpr std::int16_t kKeyTab = 9;
inline constexpr std::int16_t kKeyEnter = 13;
inline constexpr std::int16_t kKeyEscape = 27;

inline constexpr std::uint8_t kScanAltR = 19;
inline constexpr std::uint8_t kScanAltC = 46;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;

// The key code of a key pair: the character, or minus the scan code when there is none.
constexpr std::int16_t KeyCode(platform::KeyPair key) {
  return key.character != 0 ? static_cast<std::int16_t>(key.character)
                            : static_cast<std::int16_t>(-key.scan_code);
}

}  // namespace tabvert::console
