// Turns frames of the cell grid into the bytes that make a terminal show them, sending only
// what changed since the frame before. Pure: grid in, bytes out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terminal/capabilities.h"
#include "terminal/sequences.h"
#include "terminal/terminal.h"

namespace tabvert::terminal {

enum class CursorShapeDialect {
  kNone,          // the terminal's cursor is left as it is
  kLinuxConsole,  // CSI ? n c, whose shapes are the PC's own
  kDecscusr,      // CSI n SP q, as xterm, VTE, kitty and tmux have it
};

enum class ColourDepth {
  kSixteen,     // bright foregrounds as 90-97
  kEight,       // bright foregrounds as bold with 30-37
  kMonochrome,  // no colour: dark on light as reverse video, bright as bold
};

struct RenderOptions {
  bool utf8 = true;  // else every byte above 127 is sent as an ASCII stand-in
  ColourDepth colours = ColourDepth::kSixteen;
  bool hide_cursor = true;  // the terminal hides and shows its cursor on request
  CursorShapeDialect cursor_dialect = CursorShapeDialect::kDecscusr;
  // DECSCUSR's way back to the shape the terminal had before the program.
  std::string cursor_reset{sequences::kCursorShapeReset};
  // For a terminal that cannot show UTF-8: the terminal's character in its line-drawing set
  // for each code page 437 byte it can draw there (0 for the others, which get stand-ins), and
  // how to switch to that set and back. Empty where there is none.
  std::array<char, 256> line_drawing{};
  std::string line_drawing_on{};
  std::string line_drawing_off{};
  // Clearing fills with the current background, so a cleared screen already shows the blanks
  // of attribute 7 and they need not be sent.
  bool erase_with_colour = false;
};

// How to draw on a terminal with these capabilities.
RenderOptions OptionsForTerminal(const TerminalCapabilities& capabilities, bool utf8);

// The cursor shape sequence of the options' dialect.
std::string CursorShapeSequence(const RenderOptions& options, CursorShape shape);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(RenderOptions options) : options_(std::move(options)) {}

  // The bytes that bring the terminal from the last frame to this one; empty when nothing
  // changed. The first frame, and the first after Invalidate, clears the terminal and sends
  // every cell.
  std::string Render(const CellGrid& cells, const Cursor& cursor);

  // Forgets what the terminal shows, so that the next frame is sent whole.
  void Invalidate();

  const RenderOptions& options() const { return options_; }

  // The terminal has told its cursor shape: DECSCUSR is what it speaks, and these bytes give
  // its shape back.
  void UseCursorReset(std::string reset);

 private:
  void AppendPen(std::string& out, int attribute) const;
  void AppendCell(std::string& out, Cell cell);

  RenderOptions options_;
  CellGrid shown_{};
  bool whole_ = true;
  bool line_drawing_ = false;  // within the frame being made, the line-drawing set is on
  // The cursor as the terminal has it; unknown after Invalidate.
  std::optional<CursorShape> shown_shape_ = CursorShape::kDefault;
  std::optional<bool> shown_visible_ = true;
  int shown_row_ = 0;
  int shown_column_ = 0;
};

}  // namespace tabvert::terminal
