// The names of a table's files: the table as the file system spells it, its contact file and
// the companions made beside it, and how a directory's tables are found.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::dbf {

struct TableNames {
  // The directory part + the name as the file system reports it: what is opened.
  std::string TableFile;
  // The directory part + the name without its last extension, so that tables whose names
  // differ only after the first dot get contact files of their own.
  std::string BasePath;
  std::string OutputName;  // BasePath + ".KRV"
};

// The names of the table name in the directory data_path (empty, or ending in a separator).
TableNames NamesOf(std::string_view data_path, std::string_view name);

// The names of a table named by its path: the directory part as given, the name as the
// directory spells it (an exact match first, else one that differs only in letter case, as the
// file system finds names), or as given when no file matches.
TableNames NamesForPath(platform::FileSystem& files, std::string_view path);

// DataPath + "*.DBF".
std::string SearchPatternFor(std::string_view data_path);

// The tables of the directory DataPath names, in directory order; none for a path the listing
// does not take. The error says why the directory could not be found or read.
platform::Result<std::vector<std::string>> ListTables(platform::FileSystem& files,
                                                      std::string_view data_path);

// The path with its last component as the directory spells it (an exact match first, else one
// that differs only in letter case), or as given when no regular file matches.
std::string SpelledAsOnDisk(platform::FileSystem& files, std::string_view path);

// The files of a contact file's base path besides the contact file itself, which go before
// every conversion.
std::array<std::string, 2> CompanionNames(std::string_view base_path);

}  // namespace tabvert::dbf
