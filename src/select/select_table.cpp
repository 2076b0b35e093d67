/*
 * Turns a directory and a table's file name into the set of names held in Selection. SelectTable
 * takes the directory from the edit field, sends the matches of its search pattern through
 * MakeNameList to PickFromList, and gives the entry picked to ChooseTable. SelectionForPath
 * reaches the same ChooseTable from a path, without the screen, so both ways form the names alike.
 * Sorting and the lookup of a given name share CompareNames, so they agree on which names differ
 * only in case.
 */
#include "select/select_table.h"

#include <algorithm>
#include <limits>

#include "console/edit_field.h"
#include "console/keys.h"
#include "console/program_title.h"
#include "console/text_screen.h"
#include "format/text.h"
#include "select/pick_list.h"

namespace tabvert::select {
namespace {

constexpr std::string_view kPathPrompt = "Type PATH (e.g. C:\\DB) or <Enter> for current:";
constexpr std::string_view kListHelp =
    "Use Cursor Keys to select FILENAME, press <Enter> \xFE <Esc> to Quit";
constexpr std::size_t kLongestPattern = 78;
constexpr int kFieldRow = 6;
constexpr int kFieldColumn = static_cast<int>(kPathPrompt.size()) + 2;

// A 16-bit count numbers the entries of the list.
constexpr auto kMostEntries = static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());

// The names that match the pattern, in directory order; none for a pattern the listing does
// not take.
std::vector<std::string> ReadMatches(platform::FileSystem& files, std::string_view pattern) {
  // Refused patterns look to the callers like a directory without tables. "*.DBF" adds 5
  // characters, so a directory part of 73 still passes and one of 74 does not.
  if (pattern.empty() || pattern.size() > kLongestPattern) return {};
  return files.ListMatches(pattern);
}

}  // namespace

std::string InitialFieldText(std::string_view data_path) {
  if (data_path.size() == kPathFieldWidth + 1 && data_path.back() == '\\') {
    data_path.remove_suffix(1);
  }
  std::string text(data_path.substr(0, kPathFieldWidth));
  text.resize(kPathFieldWidth, ' ');
  return text;
}

std::string NormaliseDataPath(std::string_view edited) {
  std::string path(format::TrimBlanks(edited));
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path;
}

std::string SearchPatternFor(std::string_view data_path) {
  return std::string(data_path) + "*.DBF";
}

int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Folding to capitals decides where the bytes between Z and a go: "_" (95) sorts after "a",
    // which counts as 65. Unsigned codes keep bytes from 128 up behind ASCII even where char is
    // signed.
    const unsigned char left = format::AsciiUpper(static_cast<unsigned char>(a[i]));
    const unsigned char right = format::AsciiUpper(static_cast<unsigned char>(b[i]));
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::vector<ListedTable> MakeNameList(const std::vector<std::string>& names) {
  std::vector<ListedTable> list;
  list.reserve(names.size());
  for (const std::string& name : names) {
    // "CUSTOMERLIST.DBF" becomes the entry "CUSTOMERLIST", and "A.DBF" gets seven blanks. The full
    // name is kept beside it because a cut entry no longer names the file.
    std::string entry = name.substr(0, kListEntryWidth);
    entry.resize(kListEntryWidth, ' ');
    list.push_back({std::move(entry), name});
  }
  // "CUSTOMERLIST1.DBF" and "CUSTOMERLIST2.DBF" share one entry, so the full name settles their
  // order. The sort must be stable for names that differ only in case.
  std::stable_sort(list.begin(), list.end(), [](const ListedTable& a, const ListedTable& b) {
    const int by_entry = CompareNames(a.entry, b.entry);
    if (by_entry != 0) return by_entry < 0;
    return CompareNames(a.name, b.name) < 0;
  });
  return list;
}

std::string_view BaseName(std::string_view name) {
  // A name without a dot is returned whole; ".DBF" gives an empty one.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The directory is taken by value, so a caller may pass selection.DataPath itself. It is stored
// first because the other names are built on it, and BasePath must precede OutputName: "C:\DB\"
// with "A.DBF" gives "C:\DB\A.KRV".
void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table) {
  selection.DataPath = std::move(data_path);
  selection.TableName = selection.DataPath + table.entry;
  selection.TableFile = selection.DataPath + table.name;
  selection.BasePath = selection.DataPath + std::string(BaseName(table.name));
  selection.OutputName = selection.BasePath + ".KRV";
  selection.SelectionState = kTableChosen;
}

Selection SelectionForPath(platform::FileSystem& files, std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string data_path(path.substr(0, name_start));
  std::string name(path.substr(name_start));
  std::string listed_name;
  for (const std::string& candidate : ReadMatches(files, SearchPatternFor(data_path))) {
    // An exact match ends the search, but it may come late, so a match by letters alone is just
    // remembered. For "a.dbf" with "a.DBF" and "A.DBF" listed, "A.DBF" wins, as A (65) is below a
    // (97).
    if (candidate == name) {
      listed_name = candidate;
      break;
    }
    // Of the names that differ only in case, the first in byte order, as names are resolved.
    if (CompareNames(candidate, name) == 0 && (listed_name.empty() || candidate < listed_name)) {
      listed_name = candidate;
    }
  }
  // Without a match the name stays as given and the state still becomes kTableChosen, so that
  // state does not prove that the file exists.
  if (!listed_name.empty()) name = std::move(listed_name);
  Selection selection;
  ChooseTable(selection, std::move(data_path), MakeNameList({name}).front());
  return selection;
}

std::array<std::string, 2> CompanionNames(std::string_view base_path) {
  return {std::string(base_path) + ".LOG", std::string(base_path) + ".NOT"};
}

SelectOutcome SelectTable(console::Console& console, platform::FileSystem& files,
                          Selection& selection) {
  console::PrintCentred(console, 2, console::kProgramTitle, 15);
  console::PrintAt(console, kFieldRow, 1, kPathPrompt, 15);
  console::ShowCursor(console);

  console::EditFieldArguments field;
  field.text = InitialFieldText(selection.DataPath);
  field.numbers_only = false;
  field.capitals = true;
  field.done_colour = 112;
  field.editing_colour = 112;
  field.row = kFieldRow;
  field.column = kFieldColumn;
  console::EditField(console, field);
  if (field.exit_key == console::kKeyEscape) return SelectOutcome::kQuit;

  console::HideCursor(console);
  selection.DataPath = NormaliseDataPath(field.text);
  const std::string pattern = SearchPatternFor(selection.DataPath);

  // Sorted before the cut, so that the names kept are the first ones, not any in the directory.
  std::vector<ListedTable> list = MakeNameList(ReadMatches(files, pattern));
  const int found = static_cast<int>(list.size());
  if (list.size() > kMostEntries) list.resize(kMostEntries);
  if (list.empty()) {
    // DataPath already names the new directory here, while the table names are still those of the
    // previous choice.
    selection.SelectionState = kNoTables;
    return SelectOutcome::kFinished;
  }

  console::PrintCentred(console, 23, kListHelp, 14);
  std::vector<std::string> entries;
  entries.reserve(list.size());
  for (const ListedTable& table : list) entries.push_back(table.entry);
  std::int16_t count = static_cast<std::int16_t>(entries.size());
  const std::int16_t exit_code =
      PickFromList(console, entries, count,
                   PickAttributes{.text = 0, .entry = 112, .highlight = 15, .frame = 112}, found);

  if (exit_code == console::kKeyEscape) return SelectOutcome::kQuit;
  if (exit_code == console::kKeyEnter) {
    // Entry numbers start at 1 and the list at 0. With 5 tables a count of 0 gives index 0 and one
    // of 9 gives index 4; the list is not empty here, so the bounds are in order.
    const auto chosen = static_cast<std::size_t>(
        std::clamp<std::int16_t>(count, 1, static_cast<std::int16_t>(list.size())) - 1);
    ChooseTable(selection, selection.DataPath, list[chosen]);
  }

  // Esc and an empty list return earlier, with the screen as it stands.
  console::PrintAt(console, 1, 1, std::string(terminal::kScreenCells, ' '), 0);
  return SelectOutcome::kFinished;
}

}  // namespace tabvert::select
