#include <gtest/gtest.h>

#include <string>

#include "format/cp437.h"
#include "terminal/screen_renderer.h"

namespace tabvert::terminal {
namespace {

CellGrid Blank(std::uint8_t attribute = 7) {
  CellGrid cells;
  cells.fill(Cell{' ', attribute});
  return cells;
}

// Rows and columns count from 1, as in the escape sequences, while the array counts from 0: row
// 25, column 80 gives 24 * 80 + 79 = 1999, the last cell. Nothing checks the range, so row 0 or
// column 81 would reach a wrong cell or leave the array.
Cell& At(CellGrid& cells, int row, int column) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// A renderer that has sent its first frame of blanks, cursor at 1,1.
ScreenRenderer Started(RenderOptions options, const CellGrid& cells, const Cursor& cursor) {
  // The returned renderer carries the memory of this frame, so the next Render gives only what
  // differs from these cells and this cursor.
  ScreenRenderer renderer(options);
  renderer.Render(cells, cursor);
  return renderer;
}

// Escape is let through because the renderer's own sequences start with it. A cell holding 0x1B
// therefore has to be checked by the glyph that replaces it. The cast keeps UTF-8 bytes, negative
// where char is signed, from counting as below 0x20.
bool HasRawControlBytes(const std::string& bytes) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if ((code < 0x20 && code != 0x1B) || code == 0x7F) return true;
  }
  return false;
}

TEST(ScreenRenderer, FirstFrameClearsAndSendsEveryCell) {
  ScreenRenderer renderer({});
  CellGrid cells = Blank();
  At(cells, 25, 80).character = 'Z';
  const std::string bytes = renderer.Render(cells, Cursor{});
  // rfind with position 0 can match only at the start, so this is a prefix test. It fails
  // separately from the full comparison below, which shows whether the opening or the cells went
  // wrong.
  EXPECT_EQ(bytes.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // One colour for all 2000 cells and a move to the start of every row, since nothing wraps;
  // then the cursor put back and shown.
  std::string expected = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  for (int row = 1; row <= kScreenRows; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H";
    // The colour is expected once, because Z changed only its character and still has attribute 7.
    if (row == 1) expected += "\x1b[0;37;40m";
    expected += row < kScreenRows ? std::string(80, ' ') : std::string(79, ' ') + "Z";
  }
  EXPECT_EQ(bytes, expected + "\x1b[1;1H\x1b[?25h");
}

TEST(ScreenRenderer, SendsOnlyTheCellsThatChanged) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({}, blank, Cursor{});
  // An unchanged frame is empty: not even the cursor is hidden or moved.
  EXPECT_EQ(renderer.Render(blank, Cursor{}), "");

  CellGrid cells = blank;
  // 0x1E is background 1 and foreground 14, sent as 44 and 93. A and B are neighbours with one
  // attribute, so they share a move and a colour. C needs only a new colour, D both. Writing moved
  // the terminal's cursor, hence the final return to 1,1.
  At(cells, 3, 5) = Cell{'A', 0x1E};
  At(cells, 3, 6) = Cell{'B', 0x1E};
  At(cells, 3, 7) = Cell{'C', 0x70};
  At(cells, 10, 1) = Cell{'D', 0x1E};
  EXPECT_EQ(renderer.Render(cells, Cursor{}),
            "\x1b[?25l"
            "\x1b[3;5H\x1b[0;93;44mAB\x1b[0;30;47mC"
            "\x1b[10;1H\x1b[0;93;44mD"
            "\x1b[1;1H\x1b[?25h");
  EXPECT_EQ(renderer.Render(cells, Cursor{}), "");
}

TEST(ScreenRenderer, AttributesAsExplicitColoursInAnsiOrder) {
  // Without colours, dark on light is reverse video and a bright foreground is bold.
  struct Case {
    std::uint8_t attribute;
    std::string sixteen_colours;
    std::string eight_colours;
    std::string no_colours;
  };
  // The low four bits are the foreground and the next three the background, with red and blue
  // swapped against the ANSI numbers: 0x4C has foreground 12 and background 4, giving 91 and 41.
  // Bit 7 is dropped, so 0x9E has background 1, giving 44. With eight colours, foregrounds from 8
  // up become bold plus the dark colour, so 12 is 1;31.
  const Case cases[] = {
      {0x07, "0;37;40", "0;37;40", "0"},     {0x0F, "0;97;40", "0;1;37;40", "0;1"},
      {0x0E, "0;93;40", "0;1;33;40", "0;1"}, {0x70, "0;30;47", "0;30;47", "0;7"},
      {0x01, "0;34;40", "0;34;40", "0"},     {0x04, "0;31;40", "0;31;40", "0"},
      {0x03, "0;36;40", "0;36;40", "0"},     {0x06, "0;33;40", "0;33;40", "0"},
      {0x1F, "0;97;44", "0;1;37;44", "0;1"}, {0x4C, "0;91;41", "0;1;31;41", "0;1"},
      {0x36, "0;33;46", "0;33;46", "0"},     {0x62, "0;32;43", "0;32;43", "0;7"},
      {0x08, "0;90;40", "0;1;30;40", "0;1"}, {0x9E, "0;93;44", "0;1;33;44", "0;1"},  // no blink
      {0xF1, "0;34;47", "0;34;47", "0;7"},
  };
  for (const Case& c : cases) {
    for (const ColourDepth depth :
         {ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kMonochrome}) {
      const std::string& sgr = depth == ColourDepth::kSixteen ? c.sixteen_colours
                               : depth == ColourDepth::kEight ? c.eight_colours
                                                              : c.no_colours;
      const CellGrid blank = Blank(c.attribute == 0x07 ? 0x70 : 0x07);
      ScreenRenderer renderer = Started({.utf8 = true, .colours = depth}, blank, Cursor{});
      CellGrid cells = blank;
      At(cells, 2, 2) = Cell{'x', c.attribute};
      // Only the start of the frame is compared, up to the character itself. The leading 0 in each
      // colour sequence clears bold or reverse left by an earlier cell.
      const std::string expected = "\x1b[?25l\x1b[2;2H\x1b[" + sgr + "mx";
      EXPECT_EQ(renderer.Render(cells, Cursor{}).rfind(expected, 0), 0u)
          << "attribute " << int{c.attribute} << ", depth " << static_cast<int>(depth);
    }
  }
}

TEST(ScreenRenderer, EqualForegroundAndBackgroundHideTheText) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({}, blank, Cursor{});
  CellGrid cells = blank;
  // A character in its own background colour goes out as a space, so the letters X and Y never
  // reach the terminal. 0x08 differs from its background by the bright bit alone, which is enough
  // to keep Z.
  At(cells, 1, 1) = Cell{'X', 0x00};
  At(cells, 1, 2) = Cell{'Y', 0x77};
  At(cells, 1, 3) = Cell{'Z', 0x08};  // dark grey on black can be seen
  EXPECT_EQ(renderer.Render(cells, Cursor{.row = 5}),
            "\x1b[?25l\x1b[1;1H\x1b[0;30;40m \x1b[0;37;47m \x1b[0;90;40mZ\x1b[5;1H\x1b[?25h");
}

TEST(ScreenRenderer, CharactersAsUtf8AndNeverRawControlBytes) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({}, blank, Cursor{});
  CellGrid cells = blank;
  const std::uint8_t bytes[] = {0x00, 0x01, 0x07, 0x08, 0x0A, 0x0D, 0x1B, 0x7F, 0xFE, 0xC9, 0x82};
  int column = 1;
  for (const std::uint8_t byte : bytes) At(cells, 4, column++) = Cell{byte, 7};
  const std::string out = renderer.Render(cells, Cursor{});
  EXPECT_FALSE(HasRawControlBytes(out));
  // The cells sit side by side with one attribute, so their glyphs must come out as one unbroken
  // run. 0x00 becomes a space and 0x1B a left arrow.
  EXPECT_NE(out.find(" \u263A\u2022\u25D8\u25D9\u266A\u2190\u2302\u25A0\u2554\u00E9"),
            std::string::npos);
}

TEST(ScreenRenderer, OtherLocaleGetsAsciiStandIns) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({.utf8 = false}, blank, Cursor{});
  CellGrid cells = blank;
  const std::uint8_t bytes[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xDB, 0xB2, 0xFE, 0x82, 0x01, 0x7F};
  int column = 1;
  for (const std::uint8_t byte : bytes) At(cells, 4, column++) = Cell{byte, 7};
  const std::string out = renderer.Render(cells, Cursor{});
  EXPECT_FALSE(HasRawControlBytes(out));
  for (const char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_NE(out.find("+-+|#"), std::string::npos);
}

// A terminal that shows every byte as a Latin-1 character draws the frames from its
// line-drawing set, double lines as single ones, and has the usual set back after each frame.
TEST(ScreenRenderer, LineDrawingSetForFramesWhereUtf8CannotBeShown) {
  TerminalCapabilities eterm;
  eterm.latin1_display = true;
  eterm.line_drawing_pairs = "jjkkllmmnnqqttuuvvwwxx";
  eterm.line_drawing_on = "\x0e";
  eterm.line_drawing_off = "\x0f";
  const RenderOptions options = OptionsForTerminal(eterm, true);
  EXPECT_FALSE(options.utf8);
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started(options, blank, Cursor{});
  CellGrid cells = blank;
  const std::uint8_t bytes[] = {0xDA, 0xC4, 0xBF, 'A', 0xC9, 0xCD, 0xBB, 0xB3, 0xC5, 0xDB, 0x82};
  int column = 1;
  for (const std::uint8_t byte : bytes) At(cells, 4, column++) = Cell{byte, 7};
  const std::string out = renderer.Render(cells, Cursor{});
  EXPECT_NE(out.find("\x0elqk\x0f"
                     "A\x0elqkxn\x0f#e"),
            std::string::npos)
      << testing::PrintToString(out);
  EXPECT_EQ(out.rfind('\x0f'), out.size() - std::string("#e\x1b[1;1H\x1b[?25h").size() - 1);
  for (const char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);

  // Without a line-drawing set in the description: the stand-ins.
  eterm.line_drawing_pairs.clear();
  ScreenRenderer plain = Started(OptionsForTerminal(eterm, true), blank, Cursor{});
  std::string stand_ins;
  for (const std::uint8_t byte : bytes) stand_ins.push_back(format::AsciiStandIn(byte));
  const std::string plain_out = plain.Render(cells, Cursor{});
  EXPECT_NE(plain_out.find(stand_ins), std::string::npos);
  EXPECT_EQ(plain_out.find('\x0e'), std::string::npos);
}

TEST(ScreenRenderer, LastColumnIsFollowedByAMoveNotByWrapping) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({}, blank, Cursor{});
  CellGrid cells = blank;
  // After column 80 the terminal's cursor may stay or wrap, so B gets its own move although it is
  // the next cell in the array. The colour carries over, since a move does not change it.
  At(cells, 1, 80).character = 'A';
  At(cells, 2, 1).character = 'B';
  At(cells, 25, 80).character = 'C';
  EXPECT_EQ(renderer.Render(cells, Cursor{}),
            "\x1b[?25l\x1b[1;80H\x1b[0;37;40mA\x1b[2;1HB\x1b[25;80HC\x1b[1;1H\x1b[?25h");
}

TEST(ScreenRenderer, CursorPositionAndVisibilityAlone) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({}, blank, Cursor{});
  // Each call differs from the previous one in position or visibility, and only that property is
  // sent. A hidden cursor is still moved, so showing it later needs no move.
  EXPECT_EQ(renderer.Render(blank, Cursor{.row = 23, .column = 1}), "\x1b[23;1H");
  EXPECT_EQ(renderer.Render(blank, Cursor{.row = 23, .column = 1, .visible = false}), "\x1b[?25l");
  EXPECT_EQ(renderer.Render(blank, Cursor{.row = 6, .column = 48, .visible = false}), "\x1b[6;48H");
  EXPECT_EQ(renderer.Render(blank, Cursor{.row = 6, .column = 48}), "\x1b[?25h");
  // Out of the grid: kept on it.
  EXPECT_EQ(renderer.Render(blank, Cursor{.row = 40, .column = 0}), "\x1b[25;1H");
}

TEST(ScreenRenderer, CursorShapesPerDialect) {
  struct Case {
    CursorShapeDialect dialect;
    std::string reset;  // the terminal's own shape, as its description or its answer gives it
    std::string underline;
    std::string lower_half;
    std::string standard;
  };
  const Case cases[] = {
      {CursorShapeDialect::kDecscusr, "\x1b[0 q", "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {CursorShapeDialect::kDecscusr, "\x1b[6 q", "\x1b[4 q", "\x1b[2 q", "\x1b[6 q"},
      {CursorShapeDialect::kLinuxConsole, "\x1b[2 q", "\x1b[?2c", "\x1b[?4c", "\x1b[?0c"},
      {CursorShapeDialect::kNone, "\x1b[2 q", "", "", ""},
  };
  for (const Case& c : cases) {
    const CellGrid blank = Blank();
    ScreenRenderer renderer =
        Started({.cursor_dialect = c.dialect, .cursor_reset = c.reset}, blank, Cursor{});
    const auto dialect = static_cast<int>(c.dialect);
    EXPECT_EQ(renderer.Render(blank, Cursor{.shape = CursorShape::kUnderline}), c.underline)
        << dialect;
    EXPECT_EQ(renderer.Render(blank, Cursor{.shape = CursorShape::kLowerHalf}), c.lower_half)
        << dialect;
    EXPECT_EQ(renderer.Render(blank, Cursor{.shape = CursorShape::kLowerHalf}), "") << dialect;
    EXPECT_EQ(renderer.Render(blank, Cursor{}), c.standard) << dialect;
  }
}

TEST(ScreenRenderer, NoCursorHidingWhereTheTerminalCannot) {
  const CellGrid blank = Blank();
  ScreenRenderer renderer = Started({.hide_cursor = false}, blank, Cursor{});
  CellGrid cells = blank;
  At(cells, 3, 3).character = 'h';
  // Neither the hiding around the cell changes nor the request for an invisible cursor produces a
  // sequence. The next call, changing visibility alone, is therefore empty.
  EXPECT_EQ(renderer.Render(cells, Cursor{.visible = false}), "\x1b[3;3H\x1b[0;37;40mh\x1b[1;1H");
  EXPECT_EQ(renderer.Render(cells, Cursor{}), "");
}

TEST(ScreenRenderer, ClearingInTheBlanksColourSendsNoBlanks) {
  ScreenRenderer renderer({.erase_with_colour = true});
  CellGrid cells = Blank();
  // The colour is set before the clear because the terminal erases with the current background.
  // Cells that equal the erased blank are then skipped. The space at 1,2 has another background
  // and must still be sent, and Z follows in the same colour with only a move.
  At(cells, 25, 80) = Cell{'Z', 0x70};
  At(cells, 1, 2) = Cell{' ', 0x70};
  EXPECT_EQ(renderer.Render(cells, Cursor{}),
            "\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J\x1b[1;2H\x1b[0;30;47m \x1b[25;80HZ"
            "\x1b[1;1H\x1b[?25h");
}

TEST(ScreenRenderer, InvalidateSendsEverythingAgain) {
  CellGrid cells = Blank();
  At(cells, 12, 40) = Cell{'Q', 0x0F};
  // Shape, position and visibility all differ from the defaults, so a renderer that fell back to
  // defaults after Invalidate would be noticed.
  const Cursor cursor{.row = 24, .column = 7, .shape = CursorShape::kUnderline, .visible = false};
  ScreenRenderer renderer = Started({}, cells, cursor);
  EXPECT_EQ(renderer.Render(cells, cursor), "");
  renderer.Invalidate();
  const std::string again = renderer.Render(cells, cursor);
  EXPECT_EQ(again.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[1;1H", 0), 0u);
  EXPECT_NE(again.find("\x1b[0;97;40mQ"), std::string::npos);
  // Shape and visibility are sent again too: the terminal may have lost them.
  const std::string_view cursor_part = "\x1b[4 q\x1b[24;7H";
  // Comparing the very end also shows that no sequence showing the cursor follows, as this cursor
  // is hidden.
  EXPECT_EQ(again.substr(again.size() - cursor_part.size()), cursor_part);
}

}  // namespace
}  // namespace tabvert::terminal
