#include "screens/map_fields.h"

#include <string>
#include <string_view>

#include "console/edit_field.h"
#include "console/keys.h"
#include "console/text_screen.h"
#include "contact/contact_record.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::screens {
namespace {

constexpr int kListTop = 5;
constexpr int kListBottom = 20;
constexpr int kListColumn = 5;
constexpr int kListColumnStep = 25;
constexpr int kPromptRow = 24;
constexpr int kPromptColumn = 5;

void DrawList(console::Console& console) {
  console::PrintAt(console, 4, 1, "KRV Field Names:", console::kBlackOnGrey);
  int row = kListTop;
  int column = kListColumn;
  // The fields a table value may be given to, in record order.
  for (const contact::ContactField& field : contact::ContactFields()) {
    if (!contact::IsStorable(field.number)) continue;
    console::PrintAt(console, row, column,
                     format::FormatNumber(format::NumberToText(field.number), "##") + " - " +
                         std::string(field.label),
                     console::kWhiteOnBlack);
    if (++row > kListBottom) {
      row = kListTop;
      column += kListColumnStep;
    }
  }
}

// The typed text as a target number: the low 16 bits of the whole number read from it, and 0
// for anything outside 1 to the highest target.
std::int16_t TargetOf(std::string_view typed) {
  const auto number = static_cast<std::int16_t>(format::ReadWholeNumber(typed));
  return number >= 1 && number <= contact::HighestTarget() ? number : std::int16_t{0};
}

}  // namespace

MapOutcome MapFields(console::Console& console, const dbf::Table& table, contact::FieldMap& map) {
  const int field_count = table.FieldCount > 0 ? table.FieldCount : 0;
  map.assign(static_cast<std::size_t>(field_count) + 1, 0);
  DrawList(console);

  for (int i = 1; i <= field_count; ++i) {
    const auto& descriptor = table.FieldDescriptors[static_cast<std::size_t>(i)];
    const std::string_view name = format::TrimBlanks(std::string_view(
        reinterpret_cast<const char*>(descriptor.name.data()), descriptor.name.size()));
    const std::string prompt = "Enter NUMBER (of Field Name) for " + std::string(name) + ":";
    console::PrintAt(console, kPromptRow, kPromptColumn, prompt, console::kYellowOnBlack);

    console::EditFieldArguments entry;
    entry.text = "  ";
    entry.numbers_only = true;
    entry.capitals = false;
    entry.done_colour = console::kBlackOnGrey;
    entry.editing_colour = console::kBlackOnGrey;
    entry.row = kPromptRow;
    entry.column = static_cast<std::int16_t>(prompt.size() + 7);
    if (console::EditField(console, entry) == terminal::Flow::kQuit) {
      return MapOutcome::kLeaveProgram;
    }
    map[static_cast<std::size_t>(i)] = TargetOf(entry.text);

    console.print.row = kPromptRow;
    console::BlankRow(console);
    console::PrintAt(console, kPromptRow, kPromptColumn, "Working...", console::kGreyOnBlack);
    if (entry.exit_key == console::kKeyEscape) return MapOutcome::kQuit;
  }

  console.print.row = 4;
  console::ClearFromRow(console);
  return MapOutcome::kMapped;
}

}  // namespace tabvert::screens
