/*
 * Converts between code points and UTF-8 bytes one character at a time, keeping no state between
 * calls; decoding also reports a length by which the caller can advance, even on bad input.
 */
#include "format/utf8.h"

#include <cstdint>

namespace tabvert::format {

// The value is not checked: a surrogate becomes three bytes that DecodeUtf8 reports as malformed.
void AppendUtf8(std::string& text, char32_t character) {
  const auto unit = [](char32_t bits) { return static_cast<char>(bits); };
  if (character < 0x80) {
    text.push_back(unit(character));
  } else if (character < 0x800) {
    text.push_back(unit(0xC0 | (character >> 6)));
    text.push_back(unit(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    text.push_back(unit(0xE0 | (character >> 12)));
    text.push_back(unit(0x80 | ((character >> 6) & 0x3F)));
    text.push_back(unit(0x80 | (character & 0x3F)));
  } else {
    text.push_back(unit(0xF0 | (character >> 18)));
    text.push_back(unit(0x80 | ((character >> 12) & 0x3F)));
    text.push_back(unit(0x80 | ((character >> 6) & 0x3F)));
    text.push_back(unit(0x80 | (character & 0x3F)));
  }
}

// Needs at least one byte, since the lead is read before any size check.
Utf8Character DecodeUtf8(std::string_view bytes) {
  using Status = Utf8Character::Status;
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Status::kComplete, lead, 1};
  std::size_t length = 0;
  char32_t character = 0;
  // C0 and C1 could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07u;
  } else {
    return {Status::kMalformed, 0, 1};
  }
  for (std::size_t index = 1; index < length; ++index) {
    // The bytes so far all fit, so more input could still complete the character.
    if (index == bytes.size()) return {Status::kIncomplete, 0, index};
    const auto next = static_cast<std::uint8_t>(bytes[index]);
    // The second byte's range also rules out overlong forms, surrogates and values past
    // U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (index == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The offending byte is not counted, so decoding can resume at it: E2 41 gives 1.
    if (next < low || next > high) return {Status::kMalformed, 0, index};
    // E2 82 AC builds 0x2, 0x82, then 0x20AC.
    character = (character << 6) | (next & 0x3Fu);
  }
  return {Status::kComplete, character, length};
}

}  // namespace tabvert::format
