#include "terminal/screen_renderer.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "format/cp437.h"
#include "format/utf8.h"
#include "terminal/sequences.h"

namespace tabvert::terminal {
namespace {

namespace seq = sequences;

// PC colour numbers to ANSI ones: the PC counts blue, green, red as bits 0, 1, 2; ANSI counts
// red, green, blue.
constexpr std::array<char, 8> kAnsiColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

// How light each PC colour looks, to tell dark-on-light attributes without colours.
constexpr std::array<int, 8> kLightness = {0, 1, 6, 7, 3, 4, 8, 10};

int Lightness(int colour) {
  return kLightness[static_cast<std::size_t>(colour & 7)] + (colour >= 8 ? 5 : 0);
}

void AppendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

// The VT100 line-drawing character of each code page 437 frame character from 0xB3 to 0xDA,
// by the directions its lines go; double lines are drawn single, as the set has no others.
constexpr std::uint8_t kFirstFrameCharacter = 0xB3;
constexpr std::string_view kVt100FrameCharacters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";

void AppendMove(std::string& out, int row, int column) {
  out += seq::kCsi;
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

}  // namespace

RenderOptions OptionsForTerminal(const TerminalCapabilities& capabilities, bool utf8) {
  RenderOptions options;
  options.utf8 = utf8;
  if (capabilities.described) {
    options.colours = capabilities.colours >= 16  ? ColourDepth::kSixteen
                      : capabilities.colours >= 8 ? ColourDepth::kEight
                                                  : ColourDepth::kMonochrome;
  }
  options.hide_cursor = capabilities.can_hide_cursor;
  options.cursor_dialect = capabilities.linux_console         ? CursorShapeDialect::kLinuxConsole
                           : !capabilities.shapes_by_decscusr ? CursorShapeDialect::kNone
                                                              : CursorShapeDialect::kDecscusr;
  options.cursor_reset = capabilities.cursor_reset;
  if (capabilities.latin1_display) {
    options.utf8 = false;
    const std::string_view pairs = capabilities.line_drawing_pairs;
    std::array<char, 128> drawn{};  // the terminal's character for each VT100 one
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      drawn[static_cast<unsigned char>(pairs[at]) & 0x7F] = pairs[at + 1];
    }
    for (std::size_t index = 0; index < kVt100FrameCharacters.size(); ++index) {
      const char letter = drawn[static_cast<unsigned char>(kVt100FrameCharacters[index])];
      options.line_drawing[kFirstFrameCharacter + index] = letter;
    }
    options.line_drawing_on = capabilities.line_drawing_on;
    options.line_drawing_off = capabilities.line_drawing_off;
  }
  // Without colour, attribute 7 is the terminal's plain rendition, which clearing gives anyway.
  options.erase_with_colour =
      capabilities.erase_with_colour || options.colours == ColourDepth::kMonochrome;
  return options;
}

std::string CursorShapeSequence(const RenderOptions& options, CursorShape shape) {
  switch (options.cursor_dialect) {
    case CursorShapeDialect::kNone:
      break;
    case CursorShapeDialect::kLinuxConsole:
      switch (shape) {
        case CursorShape::kDefault:
          return std::string(seq::kConsoleCursorDefault);
        case CursorShape::kUnderline:
          return std::string(seq::kConsoleCursorUnderline);
        case CursorShape::kLowerHalf:
          return std::string(seq::kConsoleCursorLowerHalf);
      }
      break;
    case CursorShapeDialect::kDecscusr:
      // Steady shapes: a block is the nearest these terminals have to the lower half.
      switch (shape) {
        case CursorShape::kDefault:
          return options.cursor_reset;
        case CursorShape::kUnderline:
          return std::string(seq::kSteadyUnderlineCursor);
        case CursorShape::kLowerHalf:
          return std::string(seq::kSteadyBlockCursor);
      }
      break;
  }
  return {};
}

void ScreenRenderer::UseCursorReset(std::string reset) {
  if (options_.cursor_dialect == CursorShapeDialect::kNone) {
    options_.cursor_dialect = CursorShapeDialect::kDecscusr;
  }
  if (options_.cursor_dialect == CursorShapeDialect::kDecscusr) {
    options_.cursor_reset = std::move(reset);
  }
}

void ScreenRenderer::Invalidate() {
  whole_ = true;
  shown_shape_.reset();
  shown_visible_.reset();
  shown_row_ = 0;
  shown_column_ = 0;
}

void ScreenRenderer::AppendPen(std::string& out, int attribute) const {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = foreground >= 8;
  out += seq::kCsi;
  out.push_back('0');
  switch (options_.colours) {
    case ColourDepth::kMonochrome:
      if (bright) out += ";1";
      if (Lightness(background) > Lightness(foreground)) out += ";7";
      break;
    case ColourDepth::kEight:
    case ColourDepth::kSixteen: {
      const bool bold = bright && options_.colours == ColourDepth::kEight;
      if (bold) out += ";1";
      out += bright && !bold ? ";9" : ";3";
      out.push_back(kAnsiColour[static_cast<std::size_t>(foreground & 7)]);
      out += ";4";
      out.push_back(kAnsiColour[static_cast<std::size_t>(background)]);
      break;
    }
  }
  out.push_back('m');
}

void ScreenRenderer::AppendCell(std::string& out, Cell cell) {
  const int foreground = cell.attribute & 0x0F;
  const int background = (cell.attribute >> 4) & 0x07;  // bit 7, blink, is not shown
  // Foreground equal to background hides the text on a PC; a terminal might still show it
  // (bold, minimum contrast), so a blank goes out instead.
  const std::uint8_t byte = foreground == background ? std::uint8_t{' '} : cell.character;
  if (options_.utf8) {
    format::AppendUtf8(out, format::Cp437ToUnicode(byte));
    return;
  }
  const char drawn = options_.line_drawing[byte];
  if ((drawn != 0) != line_drawing_) {
    line_drawing_ = drawn != 0;
    out += line_drawing_ ? options_.line_drawing_on : options_.line_drawing_off;
  }
  out.push_back(drawn != 0 ? drawn : format::AsciiStandIn(byte));
}

std::string ScreenRenderer::Render(const CellGrid& cells, const Cursor& cursor) {
  std::string out;
  bool drew = false;
  const auto start_drawing = [&] {
    if (drew) return;
    drew = true;
    // No cursor flickering across the screen.
    if (shown_visible_ != false && options_.hide_cursor) out += seq::kHideCursor;
    shown_visible_ = false;
  };
  constexpr Cell kBlank{};
  int pen = -1;  // the attribute the terminal writes with; -1 when not known
  if (whole_) {
    start_drawing();
    if (options_.erase_with_colour) {
      pen = kBlank.attribute;
      AppendPen(out, pen);
      out += seq::kHomeAndClear;
    } else {
      out += seq::kPlainPen;
      out += seq::kHomeAndClear;
    }
  }
  int at_row = 0;  // where the terminal's cursor stands; 0 when not known
  int at_column = 0;
  for (int index = 0; index < kScreenCells; ++index) {
    const Cell cell = cells[static_cast<std::size_t>(index)];
    if (whole_ ? options_.erase_with_colour && cell == kBlank
               : cell == shown_[static_cast<std::size_t>(index)]) {
      continue;
    }
    start_drawing();
    const int row = index / kScreenColumns + 1;
    const int column = index % kScreenColumns + 1;
    if (row != at_row || column != at_column) AppendMove(out, row, column);
    if (cell.attribute != pen) {
      pen = cell.attribute;
      AppendPen(out, pen);
    }
    AppendCell(out, cell);
    // With autowrap off the cursor stays on column 80 after writing there.
    at_row = column < kScreenColumns ? row : 0;
    at_column = column + 1;
  }
  // Whatever is sent next, by the program or by the shell after it, is in the usual set.
  if (line_drawing_) out += options_.line_drawing_off;
  line_drawing_ = false;
  shown_ = cells;
  whole_ = false;

  if (shown_shape_ != cursor.shape) {
    out += CursorShapeSequence(options_, cursor.shape);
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
    if (options_.hide_cursor) out += cursor.visible ? seq::kShowCursor : seq::kHideCursor;
    shown_visible_ = cursor.visible;
  }
  return out;
}

}  // namespace tabvert::terminal
