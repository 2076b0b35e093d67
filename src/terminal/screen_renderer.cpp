#include "terminal/screen_renderer.h"

#include <algorithm>
#include <array>

#include "terminal/cp437.h"

namespace tabvert::platform {
namespace {

// PC colour numbers to ANSI ones: the PC counts blue, green, red as bits 0, 1, 2; ANSI counts
// red, green, blue.
constexpr std::array<char, 8> kAnsiColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void AppendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

void AppendUtf8(std::string& out, char32_t character) {
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  const auto code = static_cast<unsigned>(character);
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

}  // namespace

RenderOptions OptionsForTerminal(std::string_view term, bool utf8) {
  RenderOptions options;
  options.utf8 = utf8;
  const bool linux_console = StartsWith(term, "linux");
  const bool old_hardware =
      (StartsWith(term, "vt") && term.size() > 2 && term[2] >= '0' && term[2] <= '9') ||
      StartsWith(term, "ansi") || StartsWith(term, "cons25");
  options.bold_for_bright = linux_console || old_hardware;
  options.cursor_dialect =
      linux_console ? CursorShapeDialect::kLinuxConsole : CursorShapeDialect::kDecscusr;
  return options;
}

std::string CursorShapeSequence(CursorShapeDialect dialect, CursorShape shape) {
  switch (dialect) {
    case CursorShapeDialect::kLinuxConsole:
      switch (shape) {
        case CursorShape::kDefault:
          return "\x1b[?0c";
        case CursorShape::kUnderline:
          return "\x1b[?2c";
        case CursorShape::kLowerHalf:
          return "\x1b[?4c";
      }
      break;
    case CursorShapeDialect::kDecscusr:
      // Steady shapes: a block is the nearest these terminals have to the lower half.
      switch (shape) {
        case CursorShape::kDefault:
          return "\x1b[0 q";
        case CursorShape::kUnderline:
          return "\x1b[4 q";
        case CursorShape::kLowerHalf:
          return "\x1b[2 q";
      }
      break;
  }
  return {};
}

void ScreenRenderer::Invalidate() {
  whole_ = true;
  shown_shape_.reset();
  shown_visible_.reset();
  shown_row_ = 0;
  shown_column_ = 0;
}

void ScreenRenderer::AppendCell(std::string& out, Cell cell) {
  const int foreground = cell.attribute & 0x0F;
  const int background = (cell.attribute >> 4) & 0x07;  // bit 7, blink, is not shown
  // Foreground equal to background hides the text on a PC; a terminal might still show it
  // (bold, minimum contrast), so a blank goes out instead.
  const std::uint8_t byte = foreground == background ? std::uint8_t{' '} : cell.character;
  if (options_.utf8) {
    AppendUtf8(out, Cp437ToUnicode(byte));
  } else {
    out.push_back(AsciiStandIn(byte));
  }
}

std::string ScreenRenderer::Render(const CellGrid& cells, const Cursor& cursor) {
  std::string out;
  bool drew = false;
  const auto start_drawing = [&] {
    if (drew) return;
    drew = true;
    if (shown_visible_ != false) out += "\x1b[?25l";  // no cursor flickering across the screen
    shown_visible_ = false;
  };
  if (whole_) {
    start_drawing();
    out += "\x1b[0m\x1b[H\x1b[2J";
  }
  int at_row = 0;  // where the terminal's cursor stands; 0 when not known
  int at_column = 0;
  int pen = -1;  // the attribute the terminal writes with; -1 when not known
  for (int index = 0; index < kScreenCells; ++index) {
    const Cell cell = cells[static_cast<std::size_t>(index)];
    if (!whole_ && cell == shown_[static_cast<std::size_t>(index)]) continue;
    start_drawing();
    const int row = index / kScreenColumns + 1;
    const int column = index % kScreenColumns + 1;
    if (row != at_row || column != at_column) AppendMove(out, row, column);
    if (cell.attribute != pen) {
      pen = cell.attribute;
      const int foreground = pen & 0x0F;
      out += "\x1b[0;";
      if (foreground >= 8 && options_.bold_for_bright) out += "1;";
      out.push_back(foreground >= 8 && !options_.bold_for_bright ? '9' : '3');
      out.push_back(kAnsiColour[static_cast<std::size_t>(foreground & 7)]);
      out += ";4";
      out.push_back(kAnsiColour[static_cast<std::size_t>((pen >> 4) & 7)]);
      out.push_back('m');
    }
    AppendCell(out, cell);
    // With autowrap off the cursor stays on column 80 after writing there.
    at_row = column < kScreenColumns ? row : 0;
    at_column = column + 1;
  }
  shown_ = cells;
  whole_ = false;

  if (shown_shape_ != cursor.shape) {
    out += CursorShapeSequence(options_.cursor_dialect, cursor.shape);
    shown_shape_ = cursor.shape;
  }
  const int row = std::clamp(cursor.row, 1, kScreenRows);
  const int column = std::clamp(cursor.column, 1, kScreenColumns);
  if (drew || row != shown_row_ || column != shown_column_) {
    AppendMove(out, row, column);
    shown_row_ = row;
    shown_column_ = column;
  }
  if (shown_visible_ != cursor.visible) {
    out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
    shown_visible_ = cursor.visible;
  }
  return out;
}

}  // namespace tabvert::platform
