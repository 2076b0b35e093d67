// The control sequences the screen is drawn with, each named once: the renderer's, and the
// same ones where the terminal's set-up, notice and leaving send them. CSI is ESC [.
#pragma once

#include <string_view>

namespace tabvert::terminal::sequences {

// Starts a cursor move (CSI row ; column H) and a pen (CSI 0 ; ... m).
inline constexpr std::string_view kCsi = "\x1b[";
// The terminal's plain rendition, default colours.
inline constexpr std::string_view kPlainPen = "\x1b[0m";
// The cursor to the top left, and the whole screen cleared in the current pen.
inline constexpr std::string_view kHomeAndClear = "\x1b[H\x1b[2J";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";

// Cursor shapes of the Linux console (CSI ? n c), whose shapes are the PC's own.
inline constexpr std::string_view kConsoleCursorDefault = "\x1b[?0c";
inline constexpr std::string_view kConsoleCursorUnderline = "\x1b[?2c";
inline constexpr std::string_view kConsoleCursorLowerHalf = "\x1b[?4c";

// Cursor shapes by DECSCUSR (CSI n SP q): the terminal's own shape, and the steady ones.
inline constexpr std::string_view kCursorShapeReset = "\x1b[0 q";
inline constexpr std::string_view kSteadyBlockCursor = "\x1b[2 q";
inline constexpr std::string_view kSteadyUnderlineCursor = "\x1b[4 q";

}  // namespace tabvert::terminal::sequences
