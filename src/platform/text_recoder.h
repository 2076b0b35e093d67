// Text in another code page made code page 437 (or UTF-8, to be shown), through the C
// library's iconv.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

 private:
  struct Closer {
    void operator()(void* descriptor) const;
  };
  struct LocaleFreer {
    void operator()(void* locale) const;
  };
  TextRecoder(void* descriptor, void* locale) : descriptor_(descriptor), locale_(locale) {}
  std::unique_ptr<void, Closer> descriptor_;
  // The plain forms come from a locale's tables: a UTF-8 one of the recoder's own, whatever
  // the process's locale, or none where the host has none.
  std::unique_ptr<void, LocaleFreer> locale_;
  std::string buffer_;
  std::string recount_;

  // How many characters of a part of a text that recodes without fault go over inexactly,
  // recoded from the initial shift state.
  std::size_t RecountedInexact(char* text, std::size_t length);
};

}  // namespace tabvert::platform
