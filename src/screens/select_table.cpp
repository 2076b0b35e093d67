#include "screens/select_table.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "console/edit_field.h"
#include "console/keys.h"
#include "console/program_title.h"
#include "console/text_screen.h"
#include "format/text.h"
#include "screens/pick_list.h"

namespace tabvert::screens {
namespace {

constexpr std::string_view kPathPrompt = "Type PATH (e.g. C:\\DB) or <Enter> for current:";
constexpr std::string_view kListHelp =
    "Use Cursor Keys to select FILENAME, press <Enter> \xFE <Esc> to Quit";
constexpr int kFieldRow = 6;
// The prompt fills columns 1 to 46, column 47 stays blank and the field starts at 48, so its 28
// characters end at 75.
constexpr int kFieldColumn = static_cast<int>(kPathPrompt.size()) + 2;

// A 16-bit count numbers the entries of the list.
constexpr auto kMostEntries = static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());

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
  // An empty path must stay empty: a backslash alone would name the root, not the current
  // directory.
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path;
}

SelectOutcome SelectTable(console::Console& console, platform::FileSystem& files,
                          Selection& selection) {
  console::PrintCentred(console, 2, console::kProgramTitle, console::kWhiteOnBlack);
  console::PrintAt(console, kFieldRow, 1, kPathPrompt, console::kWhiteOnBlack);
  console::ShowCursor(console);

  console::EditFieldArguments field;
  field.text = InitialFieldText(selection.DataPath);
  field.numbers_only = false;
  field.capitals = true;
  field.done_colour = console::kBlackOnGrey;
  field.editing_colour = console::kBlackOnGrey;
  field.row = kFieldRow;
  field.column = kFieldColumn;
  if (console::EditField(console, field) == terminal::Flow::kQuit) {
    return SelectOutcome::kLeaveProgram;
  }
  if (field.exit_key == console::kKeyEscape) return SelectOutcome::kQuit;

  console::HideCursor(console);
  selection.DataPath = NormaliseDataPath(field.text);

  // Sorted before the cut, so that the names kept are the first ones, not any in the directory.
  // A directory that cannot be found or read holds no tables to pick: the screens have no
  // other words for it.
  const platform::Result<std::vector<std::string>> names =
      dbf::ListTables(files, selection.DataPath);
  std::vector<ListedTable> list = MakeNameList(names ? *names : std::vector<std::string>());
  const int found = static_cast<int>(list.size());
  if (list.size() > kMostEntries) list.resize(kMostEntries);
  if (list.empty()) {
    selection.SelectionState = Choice::kNoTables;
    return SelectOutcome::kFinished;
  }

  console::PrintCentred(console, 23, kListHelp, console::kYellowOnBlack);
  std::vector<std::string> entries;
  entries.reserve(list.size());
  for (const ListedTable& table : list) entries.push_back(table.entry);
  std::int16_t count = static_cast<std::int16_t>(entries.size());
  const std::optional<std::int16_t> picked =
      PickFromList(console, entries, count,
                   PickAttributes{.text = console::kBlackOnBlack,
                                  .entry = console::kBlackOnGrey,
                                  .highlight = console::kWhiteOnBlack,
                                  .frame = console::kBlackOnGrey},
                   found);
  if (!picked) return SelectOutcome::kLeaveProgram;
  const std::int16_t exit_code = *picked;

  if (exit_code == console::kKeyEscape) return SelectOutcome::kQuit;
  if (exit_code == console::kKeyEnter) {
    const auto chosen = static_cast<std::size_t>(
        std::clamp<std::int16_t>(count, 1, static_cast<std::int16_t>(list.size())) - 1);
    ChooseTable(selection, selection.DataPath, list[chosen]);
  }

  console::PrintAt(console, 1, 1, std::string(terminal::kScreenCells, ' '), 0);
  return SelectOutcome::kFinished;
}

}  // namespace tabvert::screens
