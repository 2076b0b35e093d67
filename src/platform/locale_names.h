// File names between the disk and the program: on disk they are in the locale's encoding; the
// screens spell them in code page 437, one byte to a cell, the commands as they are on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabvert::platform {

// How the program spells names: the screens in code page 437; the commands in the locale's own
// bytes, as a command line gives them and as messages give them back.
enum class Spelling { kCodePage437, kAsOnDisk };

// What a name on disk becomes on the screen and back. In a UTF-8 locale every character that
// code page 437 has converts both ways without loss; any other character (and any byte that is
// not UTF-8) is shown as kStandIn, which is never converted back: a name holding it is found
// by comparing shown forms instead. In any other locale the bytes are taken as they are, both
// ways, and the terminal shows those above 127 as it shows any such byte.
class LocaleNames {
 public:
  static constexpr char kStandIn = '\xFE';  // a small square

  explicit LocaleNames(bool utf8, Spelling spelling = Spelling::kCodePage437)
      : utf8_(utf8), spelling_(spelling) {}

  bool Utf8() const { return utf8_; }

  // The name as the program spells it.
  std::string Shown(std::string_view on_disk) const;

  // The name on disk a name spelled by the program converts to; none when it holds a stand-in.
  std::optional<std::string> OnDisk(std::string_view shown) const;

  // Equal names as the program spells them, the letter case aside wherever code page 437 has
  // both cases of a letter, in either spelling: e acute and E acute match, Cyrillic letters
  // only themselves. In a locale that is not UTF-8 only ASCII letters have a case.
  bool SameIgnoringCase(std::string_view a, std::string_view b) const;

  // What SameIgnoringCase compares: two names are the same but for letter case exactly when
  // their keys are equal, so that names can be looked up by key. The keys go character by
  // character, as bytes: a name's key is the keys of its parts one after the other.
  std::string CaseKeys(std::string_view name) const;

 private:
  bool Converted() const { return utf8_ && spelling_ == Spelling::kCodePage437; }

  bool utf8_;
  Spelling spelling_;
};

}  // namespace tabvert::platform
