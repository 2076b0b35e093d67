#include "platform/dos_names.h"

namespace tabvert::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

DosName SplitDosName(std::string_view name, bool home_known) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);

  DosName result;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
    result.start = DosName::Start::kRoot;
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
    begin = end + 1;
  }
  return result;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Capital(a[i]) != Capital(b[i])) return false;
  }
  return true;
}

bool HasDbfExtension(std::string_view name) {
  return name.size() >= 4 && EqualIgnoringCase(name.substr(name.size() - 4), ".dbf");
}

}  // namespace tabvert::platform
