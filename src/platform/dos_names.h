// The program's DOS-style names taken apart for POSIX: where a name starts (the current
// directory, the root, the home directory) and its components. Pure functions; the lookups
// that give each component its real spelling are the file system's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabvert::platform {

struct DosName {
  enum class Start { kCurrent, kRoot, kHome };
  Start start = Start::kCurrent;
  // Empty components are dropped; "." and ".." are kept for the lookup to handle.
  std::vector<std::string> components;
  friend bool operator==(const DosName&, const DosName&) = default;
};

// Trailing blanks do not count; "\" and "/" both separate; a leading drive letter ("C:") and a
// leading separator stand for the root; a leading "~" alone or before a separator stands for
// the home directory when there is one (home_known), and is an ordinary name otherwise.
DosName SplitDosName(std::string_view name, bool home_known);

// The name without the extension of its last component: up to the last dot after the last
// "\" or "/" ("dir.d/OUT" stays whole, "a.b.dbf" gives "a.b"). Every file named after a
// table (its contact file, memo file, code-page file, .LOG and .NOT) takes this base.
std::string_view WithoutExtension(std::string_view name);

// True for a name ending in ".dbf", in any letter case.
bool HasDbfExtension(std::string_view name);

}  // namespace tabvert::platform
