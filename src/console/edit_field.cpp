#include "console/edit_field.h"

#include <algorithm>
#include <cstddef>

#include "console/keyboard.h"
#include "console/keys.h"
#include "console/text_screen.h"
#include "format/text.h"

namespace tabvert::console {
namespace {

std::uint8_t Attribute(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour & 0xFF);
}

std::uint8_t Capital(std::uint8_t character, bool capitals) {
  return capitals ? format::AsciiUpper(character) : character;
}

bool AcceptedInNumber(std::uint8_t character) {
  return (character >= '0' && character <= '9') || character == '+' || character == '-' ||
         character == '.' || character == 'E' || character == 'e';
}

// The field's cells on the screen, numbered from 0. The editor works on these cells directly;
// they are the text being edited.
class FieldCells {
 public:
  FieldCells(terminal::CellGrid& cells, int row, int column, int width)
      : cells_(cells),
        first_(static_cast<std::size_t>((row - 1) * terminal::kScreenColumns + (column - 1))),
        width_(width) {}

  int width() const { return width_; }
  terminal::Cell& operator[](int i) { return cells_[first_ + static_cast<std::size_t>(i)]; }

  // The position, counted from 1, of the last cell that is not a blank; 0 when all are blank.
  int LastNonBlank() {
    for (int i = width_; i > 0; --i) {
      if ((*this)[i - 1].character != ' ') return i;
    }
    return 0;
  }

  void Paint(std::uint8_t attribute) {
    for (int i = 0; i < width_; ++i) (*this)[i].attribute = attribute;
  }

  // Puts the text (blanks where it is shorter than the field) into the cells.
  void Fill(const std::string& text, bool capitals, std::uint8_t attribute) {
    for (int i = 0; i < width_; ++i) {
      const auto index = static_cast<std::size_t>(i);
      const std::uint8_t character =
          index < text.size() ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{' '};
      (*this)[i] = {Capital(character, capitals), attribute};
    }
  }

  // Moves the characters right of cell i one cell to the left and blanks the last cell.
  void DeleteAt(int i) {
    for (int j = i; j < width_ - 1; ++j) (*this)[j].character = (*this)[j + 1].character;
    (*this)[width_ - 1].character = ' ';
  }

  // Moves the characters from cell i on one cell to the right; the last one is lost.
  void OpenAt(int i) {
    for (int j = width_ - 1; j > i; --j) (*this)[j].character = (*this)[j - 1].character;
  }

  std::string Text() {
    std::string text;
    for (int i = 0; i < width_; ++i) text.push_back(static_cast<char>((*this)[i].character));
    return text;
  }

 private:
  terminal::CellGrid& cells_;
  std::size_t first_;
  int width_;
};

// Sets up a new field from the arguments. Returns false when there is nothing to edit: an
// empty text, or a place off the screen.
bool SetUpField(Console& console, const EditFieldArguments& field) {
  if (field.text.empty() || field.row < 1 || field.row > terminal::kScreenRows ||
      field.column < 1 || field.column > terminal::kScreenColumns) {
    return false;
  }
  const terminal::Cursor& cursor = console.screen.cursor;
  const terminal::CursorShape found = cursor.shape;
  // A text longer than the rest of the row is edited only as far as the row goes.
  const int width =
      std::min(static_cast<int>(field.text.size()), terminal::kScreenColumns + 1 - field.column);
  console.editor = LineEditorMemory{
      .set_up = true,
      .row = field.row,
      .column = field.column,
      .width = static_cast<std::int16_t>(width),
      .cursor_column = field.column,
      .insert = found == terminal::CursorShape::kLowerHalf && cursor.visible,
      .capitals = field.capitals,
      .editing_colour = Attribute(field.editing_colour),
      .found_shape = found,
  };
  FieldCells cells(console.screen.cells, field.row, field.column, width);
  cells.Fill(field.text, field.capitals, Attribute(field.editing_colour));
  return true;
}

}  // namespace

terminal::Flow EditField(Console& console, EditFieldArguments& field) {
  LineEditorMemory& memory = console.editor;
  // Resuming needs a field set up earlier in this run; without one the call starts a new field.
  const bool resume = field.start != EditStart::kNew && memory.set_up;
  if (!resume && !SetUpField(console, field)) return terminal::Flow::kGoOn;

  FieldCells cells(console.screen.cells, memory.row, memory.column, memory.width);
  const int last = cells.width() - 1;
  int at = std::clamp(memory.cursor_column - memory.column, 0, last);
  if (resume) {
    memory.editing_colour = Attribute(field.editing_colour);
    cells.Paint(memory.editing_colour);
    if (field.start == EditStart::kResumeAtColumn)
      at = std::clamp(field.column - memory.column, 0, last);
  }
  const bool numbers_only = field.numbers_only;
  bool insert = memory.insert;
  bool shape_due = true;

  const auto finish = [&](int exit_key) {
    memory.cursor_column = static_cast<std::int16_t>(memory.column + at);
    memory.insert = insert;
    field.exit_key = static_cast<std::int16_t>(exit_key);
    field.length = static_cast<std::int16_t>(cells.LastNonBlank());
    // Characters of the text beyond the field (when it was cut at the row's end) stay as given.
    std::string text = cells.Text();
    if (field.text.size() > text.size()) text.append(field.text, text.size());
    field.text = std::move(text);
    cells.Paint(Attribute(field.done_colour));
    SetCursorShape(console, memory.found_shape);
    return terminal::Flow::kGoOn;
  };

  for (;;) {
    if (shape_due) {
      SetCursorShape(
          console, insert ? terminal::CursorShape::kLowerHalf : terminal::CursorShape::kUnderline);
      ShowCursor(console);
      shape_due = false;
    }
    SetCursorPosition(console, memory.row, memory.column + at);
    const terminal::KeyWait wait = ReadKey(console);
    if (wait.quit) return terminal::Flow::kQuit;
    const terminal::KeyPair key = *wait.key;

    if (key.character >= 32) {
      if (numbers_only && !AcceptedInNumber(key.character)) continue;
      const std::uint8_t character = Capital(key.character, memory.capitals);
      if (insert) cells.OpenAt(at);
      cells[at].character = character;
      if (at == last) return finish(character);
      ++at;
      continue;
    }
    if (key.character == kKeyBackspace) {
      if (at == 0) return finish(kKeyBackspace);
      --at;
      cells.DeleteAt(at);
      continue;
    }
    if (key.character != 0) return finish(key.character);

    switch (key.scan_code) {
      case kScanLeft:
        if (at == 0) return finish(-kScanLeft);
        --at;
        break;
      case kScanRight:
        if (at == last) return finish(-kScanRight);
        ++at;
        break;
      case kScanDelete:
        cells.DeleteAt(at);
        break;
      case kScanHome:
        at = 0;
        break;
      case kScanEnd:
        at = std::min(cells.LastNonBlank(), last);
        break;
      case kScanInsert:
        insert = !insert;
        shape_due = true;
        break;
      case kScanAltC:
        cells.Fill("", false, memory.editing_colour);
        at = 0;
        break;
      case kScanAltR:
        cells.Fill(field.text, memory.capitals, memory.editing_colour);
        break;
      default:
        return finish(-key.scan_code);
    }
  }
}

}  // namespace tabvert::console
