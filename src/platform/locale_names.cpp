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

// The character that stands for a character of a name when letter case does not count: the
// capital where code page 437 has both forms of the letter, else the character itself.
char32_t CaseKey(char32_t character) {
  const std::optional<std::uint8_t> byte = format::UnicodeToCp437(character);
  if (!byte || format::Cp437ToUnicode(*byte) != character) return character;
  return format::Cp437ToUnicode(format::Cp437Capital(*byte));
}

// A byte that is no character of the name (not UTF-8, or above ASCII in another locale)
// matches only itself, never a character: in a key, whose characters are UTF-8, it follows
// 0xFF, which no UTF-8 holds.
void AppendOnlyItself(std::string& keys, std::uint8_t byte) {
  keys.push_back('\xFF');
  keys.push_back(static_cast<char>(byte));
}

}  // namespace

std::string LocaleNames::Shown(std::string_view on_disk) const {
  if (!Converted()) return std::string(on_disk);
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
  if (!Converted()) return std::string(shown);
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

std::string LocaleNames::CaseKeys(std::string_view name) const {
  std::string keys;
  keys.reserve(name.size());
  while (!name.empty()) {
    const auto byte = static_cast<std::uint8_t>(name.front());
    std::size_t length = 1;
    if (!utf8_) {
      if (byte < 128) {
        format::AppendUtf8(keys, CaseKey(byte));
      } else {
        AppendOnlyItself(keys, byte);
      }
    } else if (Converted()) {
      // Control bytes stand for themselves, not for the glyphs the screen shows for them.
      format::AppendUtf8(
          keys, byte < 32 || byte == 127 ? char32_t{byte} : CaseKey(format::Cp437ToUnicode(byte)));
    } else if (const std::optional<char32_t> character = NextCharacter(name, length)) {
      format::AppendUtf8(keys, CaseKey(*character));
    } else {
      AppendOnlyItself(keys, byte);
    }
    name.remove_prefix(length);
  }
  return keys;
}

bool LocaleNames::SameIgnoringCase(std::string_view a, std::string_view b) const {
  if (Converted() && a.size() != b.size()) return false;
  return CaseKeys(a) == CaseKeys(b);
}

}  // namespace tabvert::platform
