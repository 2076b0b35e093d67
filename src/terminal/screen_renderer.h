// Turns frames of the cell grid into the bytes that make a terminal show them, sending only
// what changed since the frame before. Pure: grid in, bytes out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace tabvert::platform {

enum class CursorShapeDialect {
  kLinuxConsole,  // CSI ? n c, whose shapes are the PC's own
  kDecscusr,      // CSI n SP q, as xterm, VTE, kitty and tmux have it
};

struct RenderOptions {
  bool utf8 = true;              // else every byte above 127 is sent as an ASCII stand-in
  bool bold_for_bright = false;  // bright foregrounds as bold, on terminals of 8 colours
  CursorShapeDialect cursor_dialect = CursorShapeDialect::kDecscusr;
};

// What a terminal of this TERM value takes: the Linux console and the old hardware terminals
// have 8 colours and brighten with bold; every other terminal gets the bright colours 90-97.
RenderOptions OptionsForTerminal(std::string_view term, bool utf8);

// The cursor shape sequence of the dialect.
std::string CursorShapeSequence(CursorShapeDialect dialect, CursorShape shape);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(RenderOptions options) : options_(options) {}

  // The bytes that bring the terminal from the last frame to this one; empty when nothing
  // changed. The first frame, and the first after Invalidate, clears the terminal and sends
  // every cell.
  std::string Render(const CellGrid& cells, const Cursor& cursor);

  // Forgets what the terminal shows, so that the next frame is sent whole.
  void Invalidate();

  const RenderOptions& options() const { return options_; }

 private:
  void AppendCell(std::string& out, Cell cell);

  RenderOptions options_;
  CellGrid shown_{};
  bool whole_ = true;
  // The cursor as the terminal has it; unknown after Invalidate.
  std::optional<CursorShape> shown_shape_ = CursorShape::kDefault;
  std::optional<bool> shown_visible_ = true;
  int shown_row_ = 0;
  int shown_column_ = 0;
};

}  // namespace tabvert::platform
