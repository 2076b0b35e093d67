// File names between the disk and the screen: on disk they are in the locale's encoding, on the
// screen and everywhere in the program they are code page 437, one byte to a cell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabvert::platform {

// What a name on disk becomes on the screen and back. In a UTF-8 locale every character that
// code page 437 has converts both ways without loss; any other character (and any byte that is
// not UTF-8) is shown as kStandIn, which is never converted back: a name holding it is found
// by comparing shown forms instead. In any other locale the bytes are taken as they are, both
// ways, and the terminal shows those above 127 as it shows any such byte.
class LocaleNames {
 public:
  static constexpr char kStandIn = '\xFE';  // a small square

  explicit LocaleNames(bool utf8) : utf8_(utf8) {}

  bool Utf8() const { return utf8_; }

  // The name as the screen shows it.
  std::string Shown(std::string_view on_disk) const;

  // The name on disk a shown name converts to; none when it holds a stand-in.
  std::optional<std::string> OnDisk(std::string_view shown) const;

  // Equal shown names, the letter case aside wherever code page 437 has both cases (in a
  // UTF-8 locale; elsewhere only ASCII letters have a case).
  bool SameIgnoringCase(std::string_view a, std::string_view b) const;

 private:
  bool utf8_;
};

}  // namespace tabvert::platform
