// The pick list's state and entries: how a directory's tables are listed, sorted and shown, and
// the selection the rest of a cycle works with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/table_names.h"

namespace tabvert::screens {

// Where the selection of a table stands.
enum class Choice {
  kTableChosen,
  kSelectionPending,  // nothing chosen yet, or nothing chosen this time
  kNoTables,          // the directory held no table to choose
};

// The outcome of table selection; lives for the whole run, and a selection without a choice
// leaves the names of the previous one in place. The names of the table's files are the
// model's; TableFile differs from TableName only for names longer than a list entry holds.
struct Selection : dbf::TableNames {
  Choice SelectionState = Choice::kSelectionPending;
  std::string DataPath;   // empty, or ending in a backslash
  std::string TableName;  // DataPath + the 12-character list entry, trailing blanks included
};

// The name the refusal sentence shows: TableName, so that blanks pad a short name as the list
// entry does, or the whole name where the entry cut it, so that the sentence names a file
// that exists.
std::string RefusedName(const Selection& selection);

// A table found in the directory: its list entry (the name as the pick list shows it) and its
// full name as the file system reports it.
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
// the table as listed, and SelectionState kTableChosen.
void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table);

}  // namespace tabvert::screens
