#include "screen_expectation.h"

#include <cstdio>
#include <sstream>

#include "cp437.h"

namespace tabvert::e2e {

ExpectedScreen& ExpectedScreen::Text(int row, int column, std::string_view text) {
  std::string& line = rows[row];
  const auto start = static_cast<std::size_t>(column - 1);
  if (line.size() < start + text.size())
    line.resize(start + text.size(), ' ');
  line.replace(start, text.size(), text);
  return *this;
}

ExpectedScreen& ExpectedScreen::Centred(int row, std::string_view text) {
  return Text(row, CentredColumn(text), text);
}

ExpectedScreen& ExpectedScreen::Colour(int row, int first, int last, int attribute) {
  attributes.push_back({row, first, last, attribute});
  return *this;
}

ExpectedScreen& ExpectedScreen::Text(int row, int column, std::string_view text, int attribute) {
  Text(row, column, text);
  return Colour(row, column, column + static_cast<int>(text.size()) - 1, attribute);
}

ExpectedScreen& ExpectedScreen::Centred(int row, std::string_view text, int attribute) {
  return Text(row, CentredColumn(text), text, attribute);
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
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// Compares one row; stand_ins keeps the ASCII character chosen for each byte above 127.
bool RowMatches(const std::string& expected, const std::string& actual, bool ascii_locale,
                std::map<unsigned char, char>& stand_ins) {
  const std::string want = TrimRight(expected);
  if (!ascii_locale)
    return want == actual;
  if (want.size() != actual.size())
    return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto byte = static_cast<unsigned char>(want[i]);
    const char shown = actual[i];
    if (byte < 0x80) {
      if (want[i] != shown)
        return false;
      continue;
    }
    if (shown <= ' ' || shown > '~')
      return false;
    const auto [entry, added] = stand_ins.emplace(byte, shown);
    if (!added && entry->second != shown)
      return false;
  }
  return true;
}

}  // namespace

ScreenMatch MatchScreen(const PtySession& session, const ExpectedScreen& expected,
                        bool ascii_locale) {
  ScreenMatch result;
  std::ostringstream diff;
  bool all = true;
  std::map<unsigned char, char> stand_ins;
  diff << "screen (= same, - expected, + shown):\n";
  for (int row = 1; row <= session.Rows(); ++row) {
    const auto found = expected.rows.find(row);
    const std::string want = found == expected.rows.end() ? std::string() : found->second;
    const std::string shown = session.RowCp437(row);
    char number[16];
    std::snprintf(number, sizeof number, "%3d", row);
    if (RowMatches(want, shown, ascii_locale, stand_ins)) {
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
        break;
      }
    }
  }
  const CursorView cursor = session.Cursor();
  if ((expected.cursor_row && *expected.cursor_row != cursor.row) ||
      (expected.cursor_column && *expected.cursor_column != cursor.column)) {
    all = false;
    diff << "cursor at row " << cursor.row << ", column " << cursor.column << "; expected row "
         << expected.cursor_row.value_or(cursor.row) << ", column "
         << expected.cursor_column.value_or(cursor.column) << "\n";
  }
  if (expected.cursor_visible && *expected.cursor_visible != cursor.visible) {
    all = false;
    diff << "cursor " << (cursor.visible ? "visible" : "hidden") << "; expected "
         << (*expected.cursor_visible ? "visible" : "hidden") << "\n";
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
  return MatchScreen(session, expected, ascii_locale).diff + "\n" + session.Dump();
}

}  // namespace tabvert::e2e
