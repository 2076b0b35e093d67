#include "platform/locale_names.h"

#include <cstdint>

#include "format/text.h"
#include "platform/cp437.h"

namespace tabvert::platform {
namespace {

// The next character of UTF-8 text, with its length; none for a byte that does not start a
// well-formed character (overlong forms and surrogates included), which then counts alone.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& length) {
  const auto first = static_cast<std::uint8_t>(text[0]);
  length = 1;
  if (first < 0x80) return first;
  std::size_t extra;
  char32_t character;
  char32_t least;
  if (first >= 0xC2 && first <= 0xDF) {
    extra = 1, character = first & 0x1Fu, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    extra = 2, character = first & 0x0Fu, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    extra = 3, character = first & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0u) != 0x80) return std::nullopt;
    character = (character << 6) | (next & 0x3Fu);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return std::nullopt;
  }
  length = extra + 1;
  return character;
}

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

// The byte of a character in a shown name. Only the code page's own characters count, not
// the other spellings a keyboard may send for them, so that two different names on disk never
// show alike; control characters become the stand-in too, as they would act on the terminal.
char ShownByte(char32_t character) {
  if (character < 32 || character == 127) return LocaleNames::kStandIn;
  const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
  if (!byte || Cp437ToUnicode(*byte) != character) return LocaleNames::kStandIn;
  return static_cast<char>(*byte);
}

std::uint8_t Capital(char c, bool utf8) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (utf8) return Cp437Capital(byte);
  return format::AsciiUpper(byte);
}

}  // namespace

std::string LocaleNames::Shown(std::string_view on_disk) const {
  if (!utf8_) return std::string(on_disk);
  std::string shown;
  shown.reserve(on_disk.size());
  while (!on_disk.empty()) {
    std::size_t length;
    const std::optional<char32_t> character = NextCharacter(on_disk, length);
    shown.push_back(character ? ShownByte(*character) : kStandIn);
    on_disk.remove_prefix(length);
  }
  return shown;
}

std::optional<std::string> LocaleNames::OnDisk(std::string_view shown) const {
  if (!utf8_) return std::string(shown);
  std::string on_disk;
  on_disk.reserve(shown.size() * 2);
  for (const char c : shown) {
    if (c == kStandIn) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(c);
    // Control bytes never come from a listing; they stand for themselves.
    AppendUtf8(on_disk, byte < 32 || byte == 127 ? char32_t{byte} : Cp437ToUnicode(byte));
  }
  return on_disk;
}

bool LocaleNames::SameIgnoringCase(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Capital(a[i], utf8_) != Capital(b[i], utf8_)) return false;
  }
  return true;
}

}  // namespace tabvert::platform
