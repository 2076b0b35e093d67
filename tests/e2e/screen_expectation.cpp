/*
 * Builds an expected screen by chained calls and compares it with what a session's emulator shows
 * at that moment. The builder calls only record text, colour runs, hidden cells and cursor wishes;
 * nothing is checked until MatchScreen goes through rows, attributes, cursor and bells, gathering
 * differences from all of them instead of stopping at the first. WaitForScreen repeats that
 * comparison while the session reads output, so one expectation can be tested against many passing
 * states of the screen.
 */
#include "screen_expectation.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cp437.h"

namespace tabvert::e2e {

// Later text overwrites earlier text in the same cells. Text(3, 5, "abc") on an empty row grows it
// to 7 bytes: four blanks, then abc at indexes 4 to 6.
ExpectedScreen& ExpectedScreen::Text(int row, int column, std::string_view text) {
  std::string& line = rows[row];
  const auto start = static_cast<std::size_t>(column - 1);
  if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
  line.replace(start, text.size(), text);
  return *this;
}

ExpectedScreen& ExpectedScreen::Centred(int row, std::string_view text) {
  return Text(row, CentredColumn(text), text);
}

// Runs are kept side by side, not merged: where two overlap with different attributes, no screen
// can match both.
ExpectedScreen& ExpectedScreen::Colour(int row, int first, int last, int attribute) {
  attributes.push_back({row, first, last, attribute});
  return *this;
}

// An empty text gives a run that ends before it starts, so no cell is checked.
ExpectedScreen& ExpectedScreen::Text(int row, int column, std::string_view text, int attribute) {
  Text(row, column, text);
  return Colour(row, column, column + static_cast<int>(text.size()) - 1, attribute);
}

ExpectedScreen& ExpectedScreen::Centred(int row, std::string_view text, int attribute) {
  return Text(row, CentredColumn(text), text, attribute);
}

ExpectedScreen& ExpectedScreen::Hidden(int row, int column, std::string_view text) {
  Text(row, column, text, 0);
  std::vector<bool>& cells = hidden[row];
  // Indexed by column, so 0 stays unused and 80 is the last; marks from earlier calls on the row
  // survive.
  cells.resize(81, false);
  for (std::size_t i = 0; i < text.size(); ++i) cells[static_cast<std::size_t>(column) + i] = true;
  return *this;
}

ExpectedScreen& ExpectedScreen::CursorAt(int row, int column) {
  cursor_row = row;
  cursor_column = column;
  return *this;
}

ExpectedScreen& ExpectedScreen::CursorVisible(bool visible) {
  cursor_visible = visible;
  return *this;
}

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Compares one row; stand_ins keeps the ASCII character chosen for each byte above 127.
bool RowMatches(const std::string& want, const std::string& shown, bool ascii_locale,
                const std::vector<bool>& hidden, std::map<unsigned char, char>& stand_ins) {
  // The shorter side counts as padded with blanks, so trailing blanks make no difference.
  const std::size_t length = std::max(want.size(), shown.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char wanted = i < want.size() ? want[i] : ' ';
    const char got = i < shown.size() ? shown[i] : ' ';
    const std::size_t column = i + 1;
    if (column < hidden.size() && hidden[column] && got == ' ') continue;
    const auto byte = static_cast<unsigned char>(wanted);
    if (ascii_locale && byte >= 0x80) {
      if (got <= ' ' || got > '~') return false;
      const auto [entry, added] = stand_ins.emplace(byte, got);
      if (!added && entry->second != got) return false;
      continue;
    }
    if (wanted != got) return false;
  }
  return true;
}

}  // namespace

ScreenMatch MatchScreen(const PtySession& session, const ExpectedScreen& expected,
                        bool ascii_locale) {
  ScreenMatch result;
  std::ostringstream diff;
  bool all = true;
  // Shared by all rows of one comparison, and new for each, so a half-drawn screen leaves no
  // choices behind.
  std::map<unsigned char, char> stand_ins;
  diff << "screen (= same, - expected, + shown):\n";
  for (int row = 1; row <= session.Rows(); ++row) {
    const auto found = expected.rows.find(row);
    const std::string want = found == expected.rows.end() ? std::string() : found->second;
    const std::string shown = session.RowCp437(row);
    char number[16];
    std::snprintf(number, sizeof number, "%3d", row);
    const auto hidden = expected.hidden.find(row);
    if (RowMatches(want, shown, ascii_locale,
                   hidden == expected.hidden.end() ? std::vector<bool>() : hidden->second,
                   stand_ins)) {
      diff << number << " = " << session.Row(row) << "\n";
    } else {
      all = false;
      diff << number << " - " << Cp437ToUtf8(TrimRight(want)) << "\n";
      diff << number << " + " << session.Row(row) << "\n";
    }
  }
  for (const AttributeRun& run : expected.attributes) {
    for (int column = run.first; column <= run.last; ++column) {
      const int shown = session.Attribute(run.row, column);
      if (shown != run.attribute) {
        all = false;
        diff << "attribute at row " << run.row << ", column " << column << ": expected "
             << run.attribute << ", shown " << shown << "\n";
        // One report a run is enough; the rest of its cells would mostly repeat it.
        break;
      }
    }
  }
  const CursorView cursor = session.Cursor();
  if ((expected.cursor_row && *expected.cursor_row != cursor.row) ||
      (expected.cursor_column && *expected.cursor_column != cursor.column)) {
    all = false;
    // A coordinate that is not expected prints as the actual one, so only the real difference
    // stands out.
    diff << "cursor at row " << cursor.row << ", column " << cursor.column << "; expected row "
         << expected.cursor_row.value_or(cursor.row) << ", column "
         << expected.cursor_column.value_or(cursor.column) << "\n";
  }
  if (expected.cursor_visible && *expected.cursor_visible != cursor.visible) {
    all = false;
    diff << "cursor " << (cursor.visible ? "visible" : "hidden") << "; expected "
         << (*expected.cursor_visible ? "visible" : "hidden") << "\n";
  }
  if (expected.bells && *expected.bells != session.Bells()) {
    all = false;
    diff << "bells rung: " << session.Bells() << "; expected " << *expected.bells << "\n";
  }
  result.matches = all;
  result.diff = diff.str();
  return result;
}

std::string WaitForScreen(PtySession& session, const ExpectedScreen& expected, bool ascii_locale,
                          milliseconds timeout) {
  if (session.WaitFor([&] { return MatchScreen(session, expected, ascii_locale).matches; },
                      timeout)) {
    return {};
  }
  // Compared afresh, so the diff and the dump describe the same final screen.
  return MatchScreen(session, expected, ascii_locale).diff + "\n" + session.Dump();
}

}  // namespace tabvert::e2e
