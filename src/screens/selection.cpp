#include "screens/selection.h"

#include <algorithm>

#include "format/text.h"
#include "screens/pick_list.h"

namespace tabvert::screens {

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
  for (const std::string& name : names) list.push_back({PickEntry(name), name});
  std::stable_sort(list.begin(), list.end(), [](const ListedTable& a, const ListedTable& b) {
    const int by_entry = CompareNames(a.entry, b.entry);
    if (by_entry != 0) return by_entry < 0;
    return CompareNames(a.name, b.name) < 0;
  });
  return list;
}

void ChooseTable(Selection& selection, std::string data_path, const ListedTable& table) {
  static_cast<dbf::TableNames&>(selection) = dbf::NamesOf(data_path, table.name);
  selection.DataPath = std::move(data_path);
  selection.TableName = selection.DataPath + table.entry;
  selection.SelectionState = Choice::kTableChosen;
}

std::string RefusedName(const Selection& selection) {
  return selection.TableFile.size() > selection.TableName.size() ? selection.TableFile
                                                                 : selection.TableName;
}

}  // namespace tabvert::screens
