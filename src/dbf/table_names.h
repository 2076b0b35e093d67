// The names of a chosen table and of the files made from it: the selection the rest of a
// cycle works with, and how a directory's tables are listed, sorted and named.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::dbf {

inline constexpr std::int16_t kTableChosen = 0;
inline constexpr std::int16_t kSelectionPending = 7;
inline constexpr std::int16_t kNoTables = 14;

// The outcome of table selection; lives for the whole run, and a selection without a choice
// leaves the names of the previous one in place.
struct Selection {
  std::int16_t SelectionState = kSelectionPending;
  std::string DataPath;   // empty, or ending in a backslash
  std::string TableName;  // DataPath + the 12-character list entry, trailing blanks included
  // DataPath + the name without its last extension, so that tables whose names differ only
  // after the first dot get contact files of their own.
  std::string BasePath;
  std::string OutputName;  // BasePath + ".KRV"
  // DataPath + the name as the file system reports it: what is opened. It differs from
  // TableName only for names longer than the 12 characters a list entry holds.
  std::string TableFile;
};

inline constexpr std::size_t kListEntryWidth = 12;

// The name the refusal sentence shows: TableName, so that blanks pad a short name as the list
// entry does, or the whole name where the entry cut it, so that the sentence names a file
// that exists.
std::string RefusedName(const Selection& selection);

// DataPath + "*.DBF".
std::string SearchPatternFor(std::string_view data_path);

// The tables of the directory DataPath names, in directory order; none for a path the listing
// does not take.
std::vector<std::string> ListTables(platform::FileSystem& files, std::string_view data_path);

// A table found in the directory: its list entry (the name cut or padded to 12 characters)
// and its full name as the file system reports it.
struct ListedTable {
  std::string entry;
  std::string name;
};

// Negative, zero or positive as a sorts before, with or after b: byte by byte, letters a to z
// as their capitals, other bytes by their unsigned code, a prefix before the longer text.
int CompareNames(std::string_view a, std::string_view b);

// The names in directory order made into list entries and sorted; entries that compare equal
// are ordered by full name, then keep directory order.
std::vector<ListedTable> MakeNameList(const std::vector<std::string>& names);

// Makes the table the chosen one: every name of the selection formed from the directory and
// the table as listed, and SelectionState 0.
void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table);

// The selection for a table named by its path, as choosing it from its directory's list would
// make it: the directory part as given, the name as the directory spells it (an exact match
// first, else one that differs only in letter case, as the file system finds names), or as
// given when no file matches.
Selection SelectionForPath(platform::FileSystem& files, std::string_view path);

// The files of a contact file's base path besides the contact file itself, which go before
// every conversion.
std::array<std::string, 2> CompanionNames(std::string_view base_path);

}  // namespace tabvert::dbf
