#include "dbf/code_page_guess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "dbf/code_page.h"
#include "dbf/table_records.h"
#include "format/text.h"
#include "format/utf8.h"
#include "platform/text_recoder.h"

namespace tabvert::dbf {
namespace {

enum class Script { kNone, kLatin, kGreek, kCyrillic, kHebrew, kArabic, kThai };
enum class LetterCase { kNone, kUpper, kLower };

std::string_view ScriptName(Script script) {
  switch (script) {
    case Script::kLatin:
      return "Latin";
    case Script::kGreek:
      return "Greek";
    case Script::kCyrillic:
      return "Cyrillic";
    case Script::kHebrew:
      return "Hebrew";
    case Script::kArabic:
      return "Arabic";
    case Script::kThai:
      return "Thai";
    case Script::kNone:
      break;
  }
  return {};
}

// What a character above ASCII is to a word: a letter of a script (in a case, where the script
// has cases), a mark that may stand at a word's edge (quotes, dashes, a degree sign), or
// anything else: box drawing, symbols, controls and bytes the page leaves undefined.
struct Kind {
  Script script = Script::kNone;
  LetterCase letter_case = LetterCase::kNone;
  bool edge_mark = false;
};

// Upper and lower case alternating from an upper-case letter at even or odd code points.
LetterCase Alternating(char32_t c, bool upper_even) {
  return ((c % 2 == 0) == upper_even) ? LetterCase::kUpper : LetterCase::kLower;
}

Kind KindOf(char32_t c) {
  const auto latin = [](LetterCase letter_case) { return Kind{Script::kLatin, letter_case}; };
  const auto of = [](Script script, LetterCase letter_case = LetterCase::kNone) {
    return Kind{script, letter_case};
  };
  if (c == 0xAA || c == 0xBA) return latin(LetterCase::kNone);  // ordinal indicators: Nº
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return latin(LetterCase::kUpper);
  if (c >= 0xDF && c <= 0xFF && c != 0xF7) return latin(LetterCase::kLower);
  if (c >= 0x100 && c <= 0x137) return latin(Alternating(c, true));
  if (c == 0x138 || c == 0x149 || c == 0x17F) return latin(LetterCase::kLower);
  if (c >= 0x139 && c <= 0x148) return latin(Alternating(c, false));
  if (c >= 0x14A && c <= 0x177) return latin(Alternating(c, true));
  if (c == 0x178) return latin(LetterCase::kUpper);
  if (c >= 0x179 && c <= 0x17E) return latin(Alternating(c, false));
  if (c == 0x192) return latin(LetterCase::kLower);
  if (c >= 0x180 && c <= 0x24F) return latin(LetterCase::kNone);
  if (c == 0x386 || (c >= 0x388 && c <= 0x38F && c != 0x38B && c != 0x38D) ||
      (c >= 0x391 && c <= 0x3AB && c != 0x3A2)) {
    return of(Script::kGreek, LetterCase::kUpper);
  }
  if (c == 0x390 || (c >= 0x3AC && c <= 0x3CE)) return of(Script::kGreek, LetterCase::kLower);
  if (c >= 0x400 && c <= 0x42F) return of(Script::kCyrillic, LetterCase::kUpper);
  if (c >= 0x430 && c <= 0x45F) return of(Script::kCyrillic, LetterCase::kLower);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF)) {
    return of(Script::kCyrillic, Alternating(c, true));
  }
  if (c >= 0x4C0 && c <= 0x4CF) return of(Script::kCyrillic);
  if ((c >= 0x5B0 && c <= 0x5C7 && c != 0x5BE && c != 0x5C0 && c != 0x5C3 && c != 0x5C6) ||
      (c >= 0x5D0 && c <= 0x5F2)) {
    return of(Script::kHebrew);
  }
  if ((c >= 0x621 && c <= 0x652) || (c >= 0x671 && c <= 0x6D3)) return of(Script::kArabic);
  if ((c >= 0xE01 && c <= 0xE3A) || (c >= 0xE40 && c <= 0xE4E)) return of(Script::kThai);
  Kind mark;
  mark.edge_mark = c == 0xA0 || c == 0xA1 || c == 0xAB || c == 0xB0 || c == 0xBB || c == 0xBF ||
                   (c >= 0x2013 && c <= 0x2014) || (c >= 0x2018 && c <= 0x201E) || c == 0x2026 ||
                   c == 0x2116 || c == 0x60C;
  return mark;
}

// The letters above ASCII of the languages written in Latin letters, in lower case. Text in
// the right page uses the letters of one language or two; a sibling page reads the same bytes
// as letters no language uses together (Portuguese as "Conceiçäo", Czech as "Dvoøák").
constexpr std::array<std::u32string_view, 23> kAlphabets = {
    U"äöüß",
    U"àâæçéèêëîïôœùûüÿ",
    U"áéíóúñü",
    U"áâãàçéêíóôõú",
    U"àèéìíîòóùú",
    U"àçèéíïòóúü",
    U"æøåéó",
    U"åäöé",
    U"áðéíóúýþæö",
    U"éëïóöü",
    U"áčďéěíňóřšťúůýž",
    U"áäčďéíĺľňóôŕšťúýž",
    U"ąćęłńóśźż",
    U"áéíóöőúüű",
    U"čćđšž",
    U"ăâîșşțţ",
    U"çğıöşüâî",
    U"ąčęėįšųūž",
    U"āčēģīķļņšūž",
    U"äöõüšž",
    U"çë",
    U"ºª",
    U"äöå",
};

// A Latin letter in lower case.
char32_t Lower(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && KindOf(c).letter_case == LetterCase::kUpper) return c + 1;
  return c;
}

// How many of the letters are in no one alphabet: 0 when one language has them all.
int Misfit(const std::vector<char32_t>& letters) {
  int fewest = static_cast<int>(letters.size());
  for (const std::u32string_view alphabet : kAlphabets) {
    const auto missing = std::count_if(letters.begin(), letters.end(), [alphabet](char32_t c) {
      return alphabet.find(c) == std::u32string_view::npos;
    });
    fewest = std::min(fewest, static_cast<int>(missing));
  }
  return fewest;
}

bool IsAboveAscii(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

bool HoldsBytesAboveAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsAboveAscii);
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A single-byte page as the characters of its bytes above 127; 0 for a byte it leaves
// undefined.
struct Page {
  std::string name;
  std::array<char32_t, 128> high{};
};

std::optional<Page> DecodedPage(const std::string& name) {
  platform::Result<platform::TextRecoder> recoder =
      platform::TextRecoder::Open(name, platform::TextRecoder::Target::kUtf8);
  if (!recoder) return std::nullopt;
  Page page{name, {}};
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    // A byte that makes one character with the next (a lead byte) is no page of single bytes:
    // its bytes cannot be read one at a time.
    for (const char next : {'\x40', '\xA1'}) {
      std::string pair;
      if (recoder->Recode(text + next, pair) == 0 && !pair.empty() &&
          format::DecodeUtf8(pair).length == pair.size()) {
        return std::nullopt;
      }
    }
    std::string decoded;
    if (recoder->Recode(text, decoded) != 0) continue;
    if (const format::Utf8Character character = format::DecodeUtf8(decoded);
        character.status == format::Utf8Character::Status::kComplete &&
        character.length == decoded.size()) {
      page.high[static_cast<std::size_t>(byte - 0x80)] = character.character;
    }
  }
  return page;
}

// How well a page reads the words of a text that hold bytes above 127.
struct Reading {
  const Page* page = nullptr;
  double score = 0;  // the share of those words read as words, less for misfits
  int words = 0;
  Script script = Script::kNone;
};

// A word reads well when every character above ASCII is a letter, all its letters are of one
// script, and its letters are all lower case, all upper case or capitalised.
Reading Read(const Page& page, std::string_view text) {
  Reading reading;
  reading.page = &page;
  double points = 0;
  double latin_points = 0;
  std::array<int, 7> letters_of{};  // by script, among the words read well
  std::int64_t latin_ascii = 0;
  std::int64_t latin_high = 0;
  std::vector<char32_t> latin_letters;  // each once, in lower case
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && !IsAboveAscii(text[at]) && !IsAsciiLetter(text[at])) {
      ++at;
    }
    std::size_t end = at;
    bool high = false;
    while (end < text.size() && (IsAboveAscii(text[end]) || IsAsciiLetter(text[end]))) {
      high = high || IsAboveAscii(text[end]);
      ++end;
    }
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (!high) continue;

    std::vector<Kind> kinds;
    for (const char byte : word) {
      const auto unsigned_byte = static_cast<unsigned char>(byte);
      if (unsigned_byte < 0x80) {
        const bool upper = byte >= 'A' && byte <= 'Z';
        kinds.push_back({Script::kLatin, upper ? LetterCase::kUpper : LetterCase::kLower});
        continue;
      }
      const char32_t c = page.high[unsigned_byte - 0x80];
      kinds.push_back(c == 0 ? Kind{} : KindOf(c));
    }
    // Marks at the edges (quotes, a degree sign) belong to no word.
    std::size_t first = 0;
    std::size_t last = kinds.size();
    while (first < last && kinds[first].edge_mark) ++first;
    while (last > first && kinds[last - 1].edge_mark) --last;
    if (first == last) continue;
    ++reading.words;
    bool good = true;
    Script script = Script::kNone;
    int uppers = 0;
    int lowers = 0;
    for (std::size_t i = first; i < last; ++i) {
      const Kind& kind = kinds[i];
      if (kind.script == Script::kNone || (script != Script::kNone && kind.script != script)) {
        good = false;
        break;
      }
      script = kind.script;
      uppers += kind.letter_case == LetterCase::kUpper ? 1 : 0;
      lowers += kind.letter_case == LetterCase::kLower ? 1 : 0;
    }
    // All lower case, all upper case, or a capital and then lower case.
    const bool capitalised = uppers == 1 && kinds[first].letter_case == LetterCase::kUpper;
    if (!good || (uppers > 0 && lowers > 0 && !capitalised)) continue;
    ++points;
    if (script == Script::kLatin) ++latin_points;
    for (std::size_t i = first; i < last; ++i) {
      ++letters_of[static_cast<std::size_t>(kinds[i].script)];
      if (kinds[i].script != Script::kLatin) continue;
      const auto byte = static_cast<unsigned char>(word[i]);
      if (byte < 0x80) {
        ++latin_ascii;
        continue;
      }
      ++latin_high;
      const char32_t lower = Lower(page.high[byte - 0x80]);
      if (std::find(latin_letters.begin(), latin_letters.end(), lower) == latin_letters.end()) {
        latin_letters.push_back(lower);
      }
    }
  }
  if (reading.words == 0) return reading;
  // Letters above ASCII are a few among the letters of a Latin word; words made mostly of
  // them are another script read as accented Latin letters.
  if (latin_high > latin_ascii) points -= latin_points;
  reading.score = points / reading.words;
  // Each letter no one language has with the others counts against the page.
  constexpr double kMisfitCost = 0.04;
  reading.score -= kMisfitCost * Misfit(latin_letters);
  // The script of most letters above ASCII: the Latin words' ASCII letters do not count.
  letters_of[static_cast<std::size_t>(Script::kLatin)] = static_cast<int>(latin_high);
  const auto most = std::max_element(letters_of.begin() + 1, letters_of.end());
  if (*most > 0) reading.script = static_cast<Script>(most - letters_of.begin());
  return reading;
}

// Whether the two pages read every byte above 127 of the text as the same character.
bool ReadAlike(const Page& a, const Page& b, std::string_view text) {
  for (const char byte : text) {
    const auto unsigned_byte = static_cast<unsigned char>(byte);
    if (unsigned_byte >= 0x80 && a.high[unsigned_byte - 0x80] != b.high[unsigned_byte - 0x80]) {
      return false;
    }
  }
  return true;
}

// The text as UTF-8: the characters of two bytes or more, and the bytes that start none.
struct Utf8Count {
  int characters = 0;
  int malformed = 0;
  std::array<int, 7> letters_of{};
};

Utf8Count CountUtf8(std::string_view text) {
  Utf8Count count;
  while (!text.empty()) {
    const format::Utf8Character next = format::DecodeUtf8(text);
    const std::size_t length = next.length > 0 ? next.length : 1;
    if (next.status != format::Utf8Character::Status::kComplete) {
      ++count.malformed;
    } else if (length > 1) {
      ++count.characters;
      ++count.letters_of[static_cast<std::size_t>(KindOf(next.character).script)];
    }
    text.remove_prefix(std::min(length, text.size()));
  }
  return count;
}

// Too few words to tell a page by: a name or two can read well in several.
constexpr int kFewestWords = 3;
constexpr int kWordsToBeSure = 12;

}  // namespace

std::vector<std::string> GuessableCodePages() {
  std::vector<std::string> pages;
  for (const std::string& name : DriverCodePages()) {
    if (DecodedPage(name)) pages.push_back(name);
  }
  return pages;
}

std::optional<CodePageGuess> GuessCodePage(std::string_view text) {
  if (!HoldsBytesAboveAscii(text)) return std::nullopt;
  CodePageGuess guess;
  const Utf8Count utf8 = CountUtf8(text);
  // Text of another code page is seldom valid UTF-8; a field cut inside a character may leave
  // a few bytes that are not.
  if (utf8.characters > 0 && utf8.malformed * 20 <= utf8.characters) {
    if (utf8.characters >= 2) {
      guess.certainty = utf8.characters >= 4 ? CodePageGuess::Certainty::kSure
                                             : CodePageGuess::Certainty::kLikely;
      guess.code_page = "UTF-8";
      const auto most = std::max_element(utf8.letters_of.begin() + 1, utf8.letters_of.end());
      guess.script = *most > 0 ? ScriptName(static_cast<Script>(most - utf8.letters_of.begin()))
                               : std::string_view();
    }
    return guess;
  }

  std::vector<Page> pages;
  for (const std::string& name : DriverCodePages()) {
    if (std::optional<Page> page = DecodedPage(name)) pages.push_back(std::move(*page));
  }
  std::vector<Reading> readings;
  readings.reserve(pages.size());
  for (const Page& page : pages) readings.push_back(Read(page, text));
  // The best reading, the earlier page where two read as well.
  const auto best =
      std::max_element(readings.begin(), readings.end(),
                       [](const Reading& a, const Reading& b) { return a.score < b.score; });
  if (best == readings.end() || best->words < kFewestWords || best->score < 0.6) return guess;
  // The best of the pages that read the text into other letters.
  double rival = 0;
  for (const Reading& reading : readings) {
    if (!ReadAlike(*reading.page, *best->page, text)) rival = std::max(rival, reading.score);
  }
  const bool sure =
      best->words >= kWordsToBeSure && best->score >= 0.9 && best->score - rival >= 0.2;
  guess.certainty = sure ? CodePageGuess::Certainty::kSure : CodePageGuess::Certainty::kLikely;
  guess.code_page = best->page->name;
  guess.script = ScriptName(best->script);
  return guess;
}

platform::Result<std::string> SampleText(Table& table, std::size_t limit) {
  // Where each character field lies in the record, and as far as the record holds it.
  struct Span {
    std::size_t offset;
    std::size_t length;
  };
  std::vector<Span> fields;
  std::size_t offset = 1;  // after the deletion flag
  for (std::size_t f = 1; f < table.FieldDescriptors.size(); ++f) {
    const DbfFieldDescriptor& field = table.FieldDescriptors[f];
    if (field.type == 'C' && offset + field.length <= table.header.record_length) {
      fields.push_back({offset, field.length});
    }
    offset += field.length;
  }
  std::string sample;
  if (fields.empty()) return sample;
  // A table of wide records with little text in them is not read to its end for a sample.
  constexpr std::size_t kRecordBytesRead = std::size_t{4} * 1024 * 1024;
  std::size_t read = 0;
  TABVERT_TRY_VOID(ForEachRecord(table, [&](std::string_view record) {
    read += record.size();
    if (IsDeleted(record)) return read < kRecordBytesRead;
    for (const Span& span : fields) {
      const std::string_view value =
          format::TrimEnd(record.substr(span.offset, span.length), std::string_view(" \0", 2));
      if (!HoldsBytesAboveAscii(value)) continue;
      sample.append(value.substr(0, limit - sample.size())).push_back(' ');
      if (sample.size() >= limit) return false;
    }
    return read < kRecordBytesRead;
  }));
  if (sample.size() > limit) sample.resize(limit);
  return sample;
}

}  // namespace tabvert::dbf
