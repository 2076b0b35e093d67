// The code page a table's text most likely is in, told from the text itself, for a table that
// declares none: valid UTF-8 first, then the single-byte page whose decoding gives words of
// letters of one script rather than box drawing, symbols or mixed scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "platform/result.h"

namespace tabvert::dbf {

struct CodePageGuess {
  enum class Certainty {
    kNotSure,  // too little text, or no page reads it well: no page is named
    kLikely,
    kSure,
  };
  Certainty certainty = Certainty::kNotSure;
  std::string code_page;    // as iconv names it; empty when not sure
  std::string_view script;  // the letters' script ("Cyrillic", "Latin"); empty when not sure
};

// The pages a guess chooses among besides UTF-8: the single-byte code pages of the code-page
// table that iconv knows, in the table's order, which breaks ties.
std::vector<std::string> GuessableCodePages();

// The guess for text of a table's text fields; none when no byte of it is above 127.
std::optional<CodePageGuess> GuessCodePage(std::string_view text);

// A guess sees no more of a table's text than this, however large the table.
inline constexpr std::size_t kSampleLimit = std::size_t{16} * 1024;

// The text to guess from: the character fields of the table's records in order, those that
// hold a byte above 127, each without its trailing blanks and followed by a blank; at most
// limit bytes, from at most a bounded number of records. The error is the file's.
platform::Result<std::string> SampleText(Table& table, std::size_t limit = kSampleLimit);

}  // namespace tabvert::dbf
