// Text in another code page made code page 437 (or UTF-8, to be shown), through the C
// library's iconv.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/result.h"

namespace tabvert::platform {

class TextRecoder {
 public:
  enum class Target {
    kCp437,  // the contact file's code page
    kUtf8,   // the terminal's, for text that is only shown
  };

  // A recoder from the code page iconv knows by this name; an error for a name it does not.
  static Result<TextRecoder> Open(const std::string& from, Target target = Target::kCp437);

  // Appends the text in the target code page to out. A character 437 lacks becomes its closest
  // plain form (r for r caron) where there is one and '?' otherwise, as does a byte that is no
  // character of the code page (a sequence cut short at the end included). Returns how many
  // characters did not go over exactly.
  std::size_t Recode(std::string_view text, std::string& out);

  // Whether the text goes over as it stands, nothing replaced, told without recoding it: ASCII
  // text does from a code page whose every ASCII byte the target keeps as it is. A no does not
  // say that the text would change.
  bool KeepsAsItStands(std::string_view text);

  // The same through iconv alone, the whole value at once: what Recode gives, more slowly.
  std::size_t RecodeThroughIconv(std::string_view text, std::string& out);

 private:
  // What one character of the source gives, found by iconv the first time it comes: where it
  // gives the same alone as inside any text (a byte of a single-byte code page, a whole UTF-8
  // character, a byte that is no character), the text is recoded a character at a time from
  // these, and iconv is left for the rest of a value from the first character that does not.
  struct Piece {
    enum class Kind : std::uint8_t { kUnknown, kAlone, kInContext };
    Kind kind = Kind::kUnknown;
    bool itself = false;  // the byte goes over as it is
    std::uint8_t inexact = 0;
    std::uint8_t length = 0;
    std::array<char, 12> bytes{};
  };

  Piece Probe(std::string_view character);
  bool AsciiGoesOverItself();
  const Piece& PieceOfByte(std::uint8_t byte);
  const Piece& PieceOfSequence(std::string_view character);

  struct Closer {
    void operator()(void* descriptor) const;
  };
  struct LocaleFreer {
    void operator()(void* locale) const;
  };
  TextRecoder(void* descriptor, void* locale, bool from_utf8)
      : descriptor_(descriptor), locale_(locale), from_utf8_(from_utf8) {}
  std::unique_ptr<void, Closer> descriptor_;
  // The plain forms come from a locale's tables: a UTF-8 one of the recoder's own, whatever
  // the process's locale, or none where the host has none.
  std::unique_ptr<void, LocaleFreer> locale_;
  std::string buffer_;
  std::string recount_;

  // How many characters of a part of a text that recodes without fault go over inexactly,
  // recoded from the initial shift state.
  std::size_t RecountedInexact(char* text, std::size_t length);
  std::size_t GiveHeldCharacter(std::string& out);

  bool from_utf8_;
  bool ascii_known_ = false;
  bool ascii_itself_ = false;  // every ASCII byte goes over as it is
  std::array<Piece, 256> bytes_{};
  std::unordered_map<std::uint32_t, Piece> sequences_;  // UTF-8 characters, by their bytes
};

}  // namespace tabvert::platform
