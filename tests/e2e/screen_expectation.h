// Screens the end-to-end cases expect, written as data: the text of every row that is not
// blank, the attributes of runs of cells, and the cursor; with a row-by-row diff on failure.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"

namespace tabvert::e2e {

// Attribute of the cells first..last of a row (all counted from 1).
struct AttributeRun {
  int row;
  int first;
  int last;
  int attribute;
};

struct ExpectedScreen {
  // Row texts in code page 437, the program's own bytes ("\xFE" for the small square), placed
  // from column 1 with their leading blanks; trailing blanks do not count. Rows not listed
  // must be blank.
  std::map<int, std::string> rows;
  std::vector<AttributeRun> attributes;
  // Cells written black on black: they must have attribute 0, and may show the text or blanks,
  // which look the same.
  std::map<int, std::vector<bool>> hidden;
  std::optional<int> cursor_row;
  std::optional<int> cursor_column;
  std::optional<bool> cursor_visible;
  std::optional<int> bells;  // rung since the program started

  ExpectedScreen& Text(int row, int column, std::string_view text);
  // Centred as the program centres: from column 40 - length / 2.
  ExpectedScreen& Centred(int row, std::string_view text);
  ExpectedScreen& Colour(int row, int first, int last, int attribute);
  // Text and its colour in one.
  ExpectedScreen& Text(int row, int column, std::string_view text, int attribute);
  ExpectedScreen& Centred(int row, std::string_view text, int attribute);
  ExpectedScreen& Hidden(int row, int column, std::string_view text);
  ExpectedScreen& CursorAt(int row, int column);
  ExpectedScreen& CursorVisible(bool visible);
};

inline int CentredColumn(std::string_view text) {
  return 40 - static_cast<int>(text.size() / 2);
}

// Whether the screen shows what is expected. In a locale that is not UTF-8 each character
// above 127 of an expected text may be shown by any printable ASCII stand-in (the same one
// wherever the same character stands), which the program chooses.
struct ScreenMatch {
  bool matches = false;
  std::string diff;  // row by row, for the failure message
};
ScreenMatch MatchScreen(const PtySession& session, const ExpectedScreen& expected,
                        bool ascii_locale);

// Waits until the screen matches; on failure returns the diff and the session's dump.
std::string WaitForScreen(PtySession& session, const ExpectedScreen& expected, bool ascii_locale,
                          milliseconds timeout = kScreenTimeout);

}  // namespace tabvert::e2e
