#include "platform/locale_names.h"

#include <cstdint>

#include "format/cp437.h"
#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::platform {
namespace {

// The next character of UTF-8 text, with its length; none for a byte that does not start a
// well-formed character, which then counts alone.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& length) {
  const format::Utf8Character next = format::DecodeUtf8(text);
  length = next.status == format::Utf8Character::Status::kComplete ? next.length : 1;
  if (next.status != format::Utf8Character::Status::kComplete) return std::nullopt;
  return next.character;
}

// The byte of a character in a shown name. Only the code page's own characters count, not
// the other spellings a keyboard may send for them, so that two different names on disk never
// show alike; control characters become the stand-in too, as they would act on the terminal.
char ShownByte(char32_t character) {
  if (character < 32 || character == 127) return LocaleNames::kStandIn;
  const std::optional<std::uint8_t> byte = format::UnicodeToCp437(character);
  if (!byte || format::Cp437ToUnicode(*byte) != character) return LocaleNames::kStandIn;
  return static_cast<char>(*byte);
}

std::uint8_t Capital(char c, bool utf8) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (utf8) return format::Cp437Capital(byte);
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
    format::AppendUtf8(on_disk,
                       byte < 32 || byte == 127 ? char32_t{byte} : format::Cp437ToUnicode(byte));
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
