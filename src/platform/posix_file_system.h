// The real file system, with DOS-style names resolved on POSIX.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/folder_listings.h"
#include "platform/system_calls.h"

namespace tabvert::platform {

// How names are read. The screens take every name by the DOS-style rules, spelled in code page
// 437. The commands take a name that exists as written as that file, and the DOS-style rules
// only for the others, so that a name those rules cannot express ("back\slash.DBF",
// "C:drive.DBF") is still reachable; a new file goes where its folder exists as written. Their
// names are the locale's own bytes, and letter case counts as it does on the screens.
enum class NameRule { kDosStyle, kAsWrittenFirst };

// The file system of this machine; "~" stands for $HOME. Names on disk are UTF-8 when utf8
// is set (a UTF-8 locale) and taken byte for byte otherwise. A command, over many tables in
// one folder, keeps the folder's listing for its run; the screens, where the user may change
// a folder between any two lookups, read it for each.
std::unique_ptr<FileSystem> MakePosixFileSystem(bool utf8 = true,
                                                NameRule rule = NameRule::kDosStyle,
                                                Listings listings = Listings::kReadEachTime);

// The same over the given system calls, with "~" standing for home (no home when empty).
std::unique_ptr<FileSystem> MakePosixFileSystem(std::shared_ptr<SystemCalls> calls,
                                                std::string home, bool utf8 = true,
                                                NameRule rule = NameRule::kDosStyle,
                                                Listings listings = Listings::kReadEachTime);

}  // namespace tabvert::platform
