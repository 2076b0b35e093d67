#include "dbf/table_names.h"

#include <algorithm>

#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::dbf {
namespace {

constexpr std::size_t kLongestPattern = 78;

// The names that match the pattern, in directory order; none for a pattern the listing does
// not take.
std::vector<std::string> ReadMatches(platform::FileSystem& files, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > kLongestPattern) return {};
  return files.ListMatches(pattern);
}

}  // namespace

std::string SearchPatternFor(std::string_view data_path) {
  return std::string(data_path) + "*.DBF";
}

int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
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
    std::string entry = name.substr(0, kListEntryWidth);
    entry.resize(kListEntryWidth, ' ');
    list.push_back({std::move(entry), name});
  }
  std::stable_sort(list.begin(), list.end(), [](const ListedTable& a, const ListedTable& b) {
    const int by_entry = CompareNames(a.entry, b.entry);
    if (by_entry != 0) return by_entry < 0;
    return CompareNames(a.name, b.name) < 0;
  });
  return list;
}

void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table) {
  selection.DataPath = std::move(data_path);
  selection.TableName = selection.DataPath + table.entry;
  selection.TableFile = selection.DataPath + table.name;
  selection.BasePath = selection.DataPath + std::string(platform::WithoutExtension(table.name));
  selection.OutputName = selection.BasePath + ".KRV";
  selection.SelectionState = kTableChosen;
}

Selection SelectionForPath(platform::FileSystem& files, std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string data_path(path.substr(0, name_start));
  std::string name(path.substr(name_start));
  // The name as the directory spells it, found as every name is.
  if (const platform::Result<platform::FileSystem::Found> found = files.Find(path);
      found && found->entry.kind == platform::EntryKind::kRegularFile) {
    const std::size_t found_start = found->path.find_last_of("/\\");
    name = found->path.substr(found_start == std::string::npos ? 0 : found_start + 1);
  }
  Selection selection;
  ChooseTable(selection, std::move(data_path), MakeNameList({name}).front());
  return selection;
}

std::string RefusedName(const Selection& selection) {
  return selection.TableFile.size() > selection.TableName.size() ? selection.TableFile
                                                                 : selection.TableName;
}

std::array<std::string, 2> CompanionNames(std::string_view base_path) {
  return {std::string(base_path) + ".LOG", std::string(base_path) + ".NOT"};
}

std::vector<std::string> ListTables(platform::FileSystem& files, std::string_view data_path) {
  return ReadMatches(files, SearchPatternFor(data_path));
}

}  // namespace tabvert::dbf
