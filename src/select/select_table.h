// Table selection: the path prompt, the listing of the directory's tables, the pick list, and
// the names the rest of the cycle works with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/file_system.h"

namespace tabvert::select {

inline constexpr std::int16_t kTableChosen = 0;
inline constexpr std::int16_t kSelectionPending = 7;
inline constexpr std::int16_t kNoTables = 14;

// The outcome of table selection; lives for the whole run, and a selection without a choice
// leaves the names of the previous one in place.
struct Selection {
  std::int16_t SelectionState = kSelectionPending;
  std::string DataPath;    // empty, or ending in a backslash
  std::string TableName;   // DataPath + the 12-character list entry, trailing blanks included
  std::string BasePath;    // DataPath + the name without its extension
  std::string OutputName;  // BasePath + ".KRV"
  // DataPath + the name as the file system reports it: what is opened. It differs from
  // TableName only for names longer than the 12 characters a list entry holds.
  std::string TableFile;
};

enum class SelectOutcome {
  kFinished,  // look at SelectionState
  kQuit,      // Esc at the prompt or in the list: go to the closing stage
};

SelectOutcome SelectTable(console::Console& console, platform::FileSystem& files,
                          Selection& selection);

// The pure steps of a selection, on their own for tests.

inline constexpr std::size_t kPathFieldWidth = 28;
inline constexpr std::size_t kListEntryWidth = 12;

// The prompt's initial text: DataPath padded with blanks to the field's width. A DataPath one
// longer than the field ends in the backslash that was appended to a full field; the field then
// starts with what was typed, and accepting it appends the backslash again.
std::string InitialFieldText(std::string_view data_path);

// The edited text without its leading and trailing blanks and NULs; unless empty, it ends in
// a backslash (a slash does not count).
std::string NormaliseDataPath(std::string_view edited);

// DataPath + "*.DBF".
std::string SearchPatternFor(std::string_view data_path);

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

// The name without its last extension ("a.b.dbf" gives "a.b"), so that tables whose names
// differ only after the first dot get contact files of their own.
std::string_view BaseName(std::string_view name);

// Makes the table the chosen one: every name of the selection formed from the directory and
// the table as listed, and SelectionState 0.
void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table);

// The selection for a table named by its path, as choosing it from its directory's list would
// make it: the directory part as given, the name as the directory lists it (an exact match
// first, else one that differs only in letter case), or as given when no listed name matches.
Selection SelectionForPath(platform::FileSystem& files, std::string_view path);

// The files of a contact file's base path besides the contact file itself, which go before
// every conversion.
std::array<std::string, 2> CompanionNames(std::string_view base_path);

}  // namespace tabvert::select
