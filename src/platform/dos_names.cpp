#include "platform/dos_names.h"

#include "format/text.h"

namespace tabvert::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

DosName SplitDosName(std::string_view name, bool home_known) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);

  DosName result;
  if (name.size() >= 2 && format::IsAsciiLetter(name[0]) && name[1] == ':') {
    result.start = DosName::Start::kRoot;
    // "C:A.DBF" therefore gives the same result as "C:\A.DBF": the root and "A.DBF".
    name.remove_prefix(2);
  } else if (!name.empty() && IsSeparator(name[0])) {
    result.start = DosName::Start::kRoot;
  } else if (home_known && !name.empty() && name[0] == '~' &&
             (name.size() == 1 || IsSeparator(name[1]))) {
    result.start = DosName::Start::kHome;
    name.remove_prefix(1);
  }

  std::size_t begin = 0;
  while (begin <= name.size()) {
    std::size_t end = begin;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > begin) result.components.emplace_back(name.substr(begin, end - begin));
    // Skips the separator, or passes the end and stops the loop.
    begin = end + 1;
  }
  return result;
}

std::string_view WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos && separator > dot) return name;
  return name.substr(0, dot);
}

bool HasDbfExtension(std::string_view name) {
  // The size test keeps the subtraction from wrapping; a bare ".dbf" passes.
  return name.size() >= 4 && format::EqualIgnoringAsciiCase(name.substr(name.size() - 4), ".dbf");
}

}  // namespace tabvert::platform
