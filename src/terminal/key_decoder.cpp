#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/cp437.h"
#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::terminal {
namespace {

constexpr unsigned char kEscape = 0x1B;

// The longest sequence taken seriously; anything longer is noise and dropped.
constexpr std::size_t kLongestSequence = 64;

constexpr KeyPair Scan(std::uint8_t scan_code) {
  return KeyPair{0, scan_code};
}
constexpr KeyPair Function(int number) {
  return Scan(static_cast<std::uint8_t>(kScanF1 + number - 1));
}
constexpr KeyPair Char(char character) {
  return KeyPair{static_cast<std::uint8_t>(character), 0};
}

struct Sequence {
  std::string_view bytes;
  KeyPair key;
};

// Every escape sequence understood, in the form left after its modifier parameters are taken
// out: CSI letter, CSI number ~, SS3 letter and the Linux console's CSI [ letter.
constexpr std::array kSequences = std::to_array<Sequence>({
    // Cursor keys, normal (CSI) and application (SS3) mode; rxvt's shifted (CSI a-d) and
    // control (SS3 a-d) forms.
    {"\x1b[A", Scan(kScanUp)},
    {"\x1b[B", Scan(kScanDown)},
    {"\x1b[C", Scan(kScanRight)},
    {"\x1b[D", Scan(kScanLeft)},
    {"\x1b[E", Scan(kScanCentre)},
    {"\x1b[G", Scan(kScanCentre)},  // the Linux console's
    {"\x1b[H", Scan(kScanHome)},
    {"\x1b[F", Scan(kScanEnd)},
    {"\x1b[a", Scan(kScanUp)},
    {"\x1b[b", Scan(kScanDown)},
    {"\x1b[c", Scan(kScanRight)},
    {"\x1b[d", Scan(kScanLeft)},
    {"\x1bOA", Scan(kScanUp)},
    {"\x1bOB", Scan(kScanDown)},
    {"\x1bOC", Scan(kScanRight)},
    {"\x1bOD", Scan(kScanLeft)},
    {"\x1bOE", Scan(kScanCentre)},
    {"\x1bOH", Scan(kScanHome)},
    {"\x1bOF", Scan(kScanEnd)},
    {"\x1bOa", Scan(kScanUp)},
    {"\x1bOb", Scan(kScanDown)},
    {"\x1bOc", Scan(kScanRight)},
    {"\x1bOd", Scan(kScanLeft)},
    {"\x1b[Z", Scan(kScanTab)},  // Shift+Tab
    // The editing keys: VT220 numbers, with rxvt's 7 and 8 and the Linux console's 1 and 4.
    {"\x1b[1~", Scan(kScanHome)},
    {"\x1b[2~", Scan(kScanInsert)},
    {"\x1b[3~", Scan(kScanDelete)},
    {"\x1b[4~", Scan(kScanEnd)},
    {"\x1b[5~", Scan(kScanPageUp)},
    {"\x1b[6~", Scan(kScanPageDown)},
    {"\x1b[7~", Scan(kScanHome)},
    {"\x1b[8~", Scan(kScanEnd)},
    // Function keys: SS3 P-S (xterm, VTE, kitty, tmux, screen), CSI P-S with modifiers,
    // CSI 11-14 ~ (rxvt), CSI [ A-E (Linux console), and CSI 15-24 ~ for the rest.
    {"\x1bOP", Function(1)},
    {"\x1bOQ", Function(2)},
    {"\x1bOR", Function(3)},
    {"\x1bOS", Function(4)},
    {"\x1b[P", Function(1)},
    {"\x1b[Q", Function(2)},
    {"\x1b[R", Function(3)},
    {"\x1b[S", Function(4)},
    {"\x1b[11~", Function(1)},
    {"\x1b[12~", Function(2)},
    {"\x1b[13~", Function(3)},
    {"\x1b[14~", Function(4)},
    {"\x1b[[A", Function(1)},
    {"\x1b[[B", Function(2)},
    {"\x1b[[C", Function(3)},
    {"\x1b[[D", Function(4)},
    {"\x1b[[E", Function(5)},
    {"\x1b[15~", Function(5)},
    {"\x1b[17~", Function(6)},
    {"\x1b[18~", Function(7)},
    {"\x1b[19~", Function(8)},
    {"\x1b[20~", Function(9)},
    {"\x1b[21~", Function(10)},
    {"\x1b[23~", Scan(kScanF11)},
    {"\x1b[24~", Scan(kScanF12)},
    // The keypad in application mode, should a terminal be left in it.
    {"\x1bOM", KeyPair{13, kScanEnter}},
    {"\x1bOX", Char('=')},
    {"\x1bOj", Char('*')},
    {"\x1bOk", Char('+')},
    {"\x1bOl", Char(',')},
    {"\x1bOm", Char('-')},
    {"\x1bOn", Char('.')},
    {"\x1bOo", Char('/')},
    {"\x1bOp", Char('0')},
    {"\x1bOq", Char('1')},
    {"\x1bOr", Char('2')},
    {"\x1bOs", Char('3')},
    {"\x1bOt", Char('4')},
    {"\x1bOu", Char('5')},
    {"\x1bOv", Char('6')},
    {"\x1bOw", Char('7')},
    {"\x1bOx", Char('8')},
    {"\x1bOy", Char('9')},
});

// PC scan codes of the letters a to z.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

// The unshifted key of each shifted symbol of the US layout, for Alt with a symbol.
constexpr std::string_view kShiftedSymbols = "!@#$%^&*()_+{}:\"~|<>?";
constexpr std::string_view kUnshiftedSymbols = "1234567890-=[];'`\\,./";

// Alt with a printable ASCII character: the PC gives character 0 and the scan code of the
// key (the digit row has its own codes 120 to 131). 0 when the key has none.
std::uint8_t AltScanCode(unsigned char character) {
  if (const auto shifted = kShiftedSymbols.find(static_cast<char>(character));
      shifted != std::string_view::npos) {
    character = static_cast<unsigned char>(kUnshiftedSymbols[shifted]);
  }
  character = format::AsciiLower(character);
  if (character >= 'a' && character <= 'z') return kLetterScanCodes[character - 'a'];
  if (character >= '1' && character <= '9') return static_cast<std::uint8_t>(120 + character - '1');
  switch (character) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    case ']':
      return 27;
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case ' ':
      return kScanSpace;
    default:
      return 0;
  }
}

// A control code as the PC reports Ctrl with a key: the code and the scan code of the key.
KeyPair ControlKey(unsigned char code) {
  if (code == 0) return KeyPair{0, 3};  // Ctrl+2
  if (code <= 26) return KeyPair{code, kLetterScanCodes[code - 1u]};
  switch (code) {
    case 28:
      return KeyPair{code, 43};  // Ctrl+backslash
    case 29:
      return KeyPair{code, 27};  // Ctrl+]
    case 30:
      return KeyPair{code, 7};  // Ctrl+6
    default:
      return KeyPair{code, 12};  // Ctrl+minus
  }
}

std::optional<KeyPair> LookUp(std::string_view canonical) {
  for (const Sequence& sequence : kSequences) {
    if (sequence.bytes == canonical) return sequence.key;
  }
  return std::nullopt;
}

ParseResult Complete(std::size_t used, std::optional<KeyPair> key) {
  ParseResult result;
  result.status = ParseStatus::kComplete;
  result.used = used;
  result.key = key;
  return result;
}
ParseResult Partial() {
  return ParseResult{};
}
ParseResult Invalid(std::size_t used) {
  ParseResult result;
  result.status = ParseStatus::kInvalid;
  result.used = used;
  return result;
}

// The numbers of a parameter string: fields apart by ';', the parts of a field by ':'. An
// empty part is -1.
using Parameters = std::vector<std::vector<long>>;

std::optional<Parameters> SplitParameters(std::string_view text) {
  Parameters fields(1, std::vector<long>(1, -1));
  for (const char c : text) {
    if (c == ';') {
      fields.push_back({-1});
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      long& value = fields.back().back();
      value = std::max(value, 0L) * 10 + (c - '0');
      if (value > 0x10FFFF) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

long Part(const Parameters& fields, std::size_t field, std::size_t part, long otherwise) {
  if (field >= fields.size() || part >= fields[field].size() || fields[field][part] < 0) {
    return otherwise;
  }
  return fields[field][part];
}

// The bits of the modifier parameter (its value less one), as xterm and the keyboard protocol
// count them.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kControl = 4;
constexpr int kCapsLock = 64;
constexpr int kNumLock = 128;

LockStates LocksOf(int modifiers) {
  return LockStates{(modifiers & kCapsLock) != 0 ? LockState::kOn : LockState::kOff,
                    (modifiers & kNumLock) != 0 ? LockState::kOn : LockState::kOff};
}

// The keyboard protocol's numbers for the keypad, from the 0 key on.
constexpr long kKeypadZero = 57399;
constexpr long kKeypadBegin = 57427;
constexpr long kFirstPrivateKey = 57344;  // lock and modifier keys, media keys, F13 and on
constexpr long kCapsLockKey = 57358;
constexpr long kNumLockKey = 57360;

std::optional<KeyPair> KeypadKey(long code, bool num_lock, long text) {
  constexpr std::array<std::uint8_t, 10> kWithoutNumLock = {
      kScanInsert, kScanEnd,   kScanDown, kScanPageDown, kScanLeft,
      kScanCentre, kScanRight, kScanHome, kScanUp,       kScanPageUp,
  };
  const long index = code - kKeypadZero;
  if (index <= 9) {
    if (text > 0 || num_lock) return Char(static_cast<char>('0' + index));
    return Scan(kWithoutNumLock[static_cast<std::size_t>(index)]);
  }
  if (index == 10) return text > 0 || num_lock ? Char('.') : Scan(kScanDelete);
  constexpr std::string_view kOperators = "/*-+";
  if (index <= 14) return Char(kOperators[static_cast<std::size_t>(index - 11)]);
  constexpr std::array<KeyPair, 13> kOthers = {
      KeyPair{13, kScanEnter}, Char('='),       Char(','),       Scan(kScanLeft),
      Scan(kScanRight),        Scan(kScanUp),   Scan(kScanDown), Scan(kScanPageUp),
      Scan(kScanPageDown),     Scan(kScanHome), Scan(kScanEnd),  Scan(kScanInsert),
      Scan(kScanDelete),
  };
  if (code < kKeypadBegin) return kOthers[static_cast<std::size_t>(index - 15)];
  return Scan(kScanCentre);
}

// Ctrl with a key of the keyboard protocol, by the key's unshifted character.
std::optional<KeyPair> ControlWith(long code) {
  if (code >= 'A' && code <= 'Z') code += 32;
  if (code >= 'a' && code <= 'z') return ControlKey(static_cast<unsigned char>(code - 96));
  switch (code) {
    case ' ':
    case '2':
    case '@':
      return ControlKey(0);
    case '[':
      return KeyPair{27, 26};
    case '\\':
      return ControlKey(28);
    case ']':
      return ControlKey(29);
    case '6':
    case '^':
      return ControlKey(30);
    case '-':
    case '_':
      return ControlKey(31);
    default:
      return std::nullopt;
  }
}

// A key report of the keyboard protocol: CSI key[:shifted[:base]] ; modifiers[:event] ;
// text u.
std::optional<KeyPair> ReportedKey(const Parameters& fields, int modifiers) {
  const long code = Part(fields, 0, 0, -1);
  const long text = Part(fields, 2, 0, -1);
  const bool alt = (modifiers & kAlt) != 0;
  switch (code) {
    case 27:
      return KeyPair{27, kScanEscape};
    case 13:
      return alt ? Scan(kScanEnter) : KeyPair{13, kScanEnter};
    case 9:
      if ((modifiers & kShift) != 0) return Scan(kScanTab);
      return alt ? Scan(kScanAltTab) : KeyPair{9, kScanTab};
    case 8:
    case 127:
      return alt ? Scan(kScanBackspace) : KeyPair{8, kScanBackspace};
    default:
      break;
  }
  if (code >= kKeypadZero && code <= kKeypadBegin) {
    return KeypadKey(code, (modifiers & kNumLock) != 0, text);
  }
  if (code < 0 || code >= kFirstPrivateKey) return std::nullopt;
  if ((modifiers & kControl) != 0) return alt ? std::nullopt : ControlWith(code);
  if (alt) {
    if (code >= 0x80) return std::nullopt;
    const std::uint8_t scan_code = AltScanCode(static_cast<unsigned char>(code));
    return scan_code != 0 ? std::optional(Scan(scan_code)) : std::nullopt;
  }
  long character = text > 0 ? text : code;
  if (text <= 0 && code < 0x80) {
    // No text in the report: shift and Caps Lock applied as on a US keyboard.
    const bool shift = (modifiers & kShift) != 0;
    if (code >= 'a' && code <= 'z') {
      if (shift != ((modifiers & kCapsLock) != 0)) {
        character = format::AsciiUpper(static_cast<std::uint8_t>(code));
      }
    } else if (const auto at = kUnshiftedSymbols.find(static_cast<char>(code));
               shift && at != std::string_view::npos) {
      character = static_cast<unsigned char>(kShiftedSymbols[at]);
    }
  }
  const auto byte = format::UnicodeToCp437(static_cast<char32_t>(character));
  if (!byte) return std::nullopt;
  return KeyPair{*byte, 0};
}

// A complete control sequence ESC [ parameters intermediates final. Private sequences
// (parameters starting with < = > ?) are the terminal's replies to queries and mean nothing
// as keys; so does any sequence not in the table. Key sequences carry the lock bits of their
// modifier parameter, which mean something only under the keyboard protocol.
ParseResult DecodeControlSequence(std::size_t used, std::string_view parameters,
                                  std::string_view intermediates, unsigned char final) {
  ParseResult result = Complete(used, std::nullopt);
  if (parameters.substr(0, 1) == "?" && intermediates == "$" && final == 'y') {
    // A mode's state: CSI ? mode ; state $ y.
    const auto fields = SplitParameters(parameters.substr(1));
    if (fields && Part(*fields, 0, 0, -1) == 1036) {
      result.reply = TerminalReply::kMetaSendsEscape;
      result.reply_value = static_cast<int>(Part(*fields, 1, 0, 0));
    }
    return result;
  }
  if (!intermediates.empty()) return result;
  if (!parameters.empty() && parameters.front() >= '<') {
    if (parameters.front() == '?' && final == 'u') result.reply = TerminalReply::kKeyboardFlags;
    if (parameters.front() == '?' && final == 'c') {
      result.reply = TerminalReply::kDeviceAttributes;
    }
    return result;
  }
  const auto fields = SplitParameters(parameters);
  if (!fields) return result;
  const int modifiers = static_cast<int>(std::max(Part(*fields, 1, 0, 1) - 1, 0L));
  result.locks = LocksOf(modifiers);
  if (Part(*fields, 1, 1, 1) == 3) return result;  // a key let go
  if (final == 'u') {
    const long code = Part(*fields, 0, 0, -1);
    if (code == kCapsLockKey) result.lock_key = LockKey::kCapsLock;
    if (code == kNumLockKey) result.lock_key = LockKey::kNumLock;
    result.key = ReportedKey(*fields, modifiers);
    return result;
  }
  std::string canonical = "\x1b[";
  // rxvt marks Shift, Ctrl and both with $, ^ and @ in place of ~.
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const long number = Part(*fields, 0, 0, -1);
    if (number < 0) return result;
    canonical += std::to_string(number);
    canonical.push_back('~');
  } else {
    canonical.push_back(static_cast<char>(final));
  }
  result.key = LookUp(canonical);
  return result;
}

// ESC [ ...; the bytes start with ESC [.
ParseResult ParseControlSequence(std::span<const unsigned char> bytes) {
  if (bytes.size() < 3) return Partial();
  if (bytes[2] == '[') {  // the Linux console's function keys
    if (bytes.size() < 4) return Partial();
    if (bytes[3] < 0x40 || bytes[3] > 0x7E) return Invalid(3);
    const char canonical[] = {'\x1b', '[', '[', static_cast<char>(bytes[3])};
    return Complete(4, LookUp(std::string_view(canonical, 4)));
  }
  std::size_t index = 2;
  while (index < bytes.size() && bytes[index] >= 0x30 && bytes[index] <= 0x3F) ++index;
  const std::size_t parameters_end = index;
  const auto as_text = [&](std::size_t from, std::size_t to) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
  };
  // Too long is decided first, so that the result does not depend on where a read split it.
  if (index >= kLongestSequence) return Invalid(index);
  // rxvt's $ after a number ends the sequence, though elsewhere $ is an intermediate byte.
  if (index < bytes.size() && bytes[index] == '$' && index > 2 &&
      std::all_of(bytes.begin() + 2, bytes.begin() + static_cast<std::ptrdiff_t>(index),
                  [](unsigned char byte) { return format::IsAsciiDigit(std::uint8_t{byte}); })) {
    return DecodeControlSequence(index + 1, as_text(2, index), {}, '$');
  }
  while (index < bytes.size() && bytes[index] >= 0x20 && bytes[index] <= 0x2F) ++index;
  if (index >= kLongestSequence) return Invalid(index);
  if (index == bytes.size()) return Partial();
  const unsigned char final = bytes[index];
  if (final < 0x40 || final > 0x7E) return Invalid(index);  // the stray byte is read again
  return DecodeControlSequence(index + 1, as_text(2, parameters_end),
                               as_text(parameters_end, index), final);
}

// ESC O ...; the bytes start with ESC O. Old terminals put a modifier digit before the final.
ParseResult ParseSingleShift(std::span<const unsigned char> bytes) {
  std::size_t index = 2;
  while (index < bytes.size() &&
         (format::IsAsciiDigit(std::uint8_t{bytes[index]}) || bytes[index] == ';'))
    ++index;
  if (index >= kLongestSequence) return Invalid(index);
  if (index == bytes.size()) return Partial();
  const unsigned char final = bytes[index];
  if (final < 0x40 || final > 0x7E) {
    if (index > 2) return Invalid(index);
    return Complete(2, Scan(AltScanCode('O')));  // Alt+O, then whatever came next
  }
  const char canonical[] = {'\x1b', 'O', static_cast<char>(final)};
  return Complete(index + 1, LookUp(std::string_view(canonical, 3)));
}

// ESC P ...: the answer to a status string request, DCS validity $ r text ST, or else Alt+P.
// The cursor's shape comes as the text "n SP q".
ParseResult ParseStatusString(std::span<const unsigned char> bytes) {
  constexpr std::string_view kIntroducer = "\x1bP?$r";  // ? for the validity digit
  for (std::size_t at = 2; at < kIntroducer.size(); ++at) {
    if (at >= bytes.size()) return Partial();
    const bool fits = kIntroducer[at] == '?'
                          ? bytes[at] == '0' || bytes[at] == '1'
                          : bytes[at] == static_cast<unsigned char>(kIntroducer[at]);
    if (!fits) return Complete(2, Scan(AltScanCode('P')));
  }
  std::size_t end = kIntroducer.size();
  while (end + 1 < bytes.size() && !(bytes[end] == kEscape && bytes[end + 1] == '\\')) ++end;
  if (end >= kLongestSequence) return Invalid(end);
  if (end + 1 >= bytes.size()) return Partial();
  ParseResult result = Complete(end + 2, std::nullopt);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + kIntroducer.size(),
                              end - kIntroducer.size());
  constexpr std::string_view kShape = " q";
  const std::string_view number =
      text.substr(0, text.size() - std::min(text.size(), kShape.size()));
  if (bytes[2] == '1' && text.size() > kShape.size() && text.ends_with(kShape) &&
      number.size() <= 2 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    result.reply = TerminalReply::kCursorStyle;
    for (const char c : number) result.reply_value = result.reply_value * 10 + (c - '0');
  }
  return result;
}

ParseResult ParseUtf8(std::span<const unsigned char> bytes) {
  const format::Utf8Character next = format::DecodeUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (next.status == format::Utf8Character::Status::kIncomplete) return Partial();
  if (next.status == format::Utf8Character::Status::kMalformed) return Invalid(next.length);
  const auto byte = format::UnicodeToCp437(next.character);
  if (!byte) return Complete(next.length, std::nullopt);
  return Complete(next.length, KeyPair{*byte, 0});
}

ParseResult ParseEscape(std::span<const unsigned char> bytes, bool utf8) {
  if (bytes.size() < 2) return Partial();
  const unsigned char next = bytes[1];
  if (next == '[') return ParseControlSequence(bytes);
  if (next == 'O') return ParseSingleShift(bytes);
  if (next == 'P') return ParseStatusString(bytes);
  if (next == kEscape) {
    // Alt with a cursor or function key, as rxvt sends it, is the key itself; two Escs
    // are two Esc keys.
    if (bytes.size() < 3) return Partial();
    if (bytes[2] == '[' || bytes[2] == 'O') {
      const ParseResult inner = ParseKey(bytes.subspan(1), utf8);
      if (inner.status == ParseStatus::kPartial) return inner;
      if (inner.status == ParseStatus::kComplete) {
        ParseResult outer = inner;
        ++outer.used;
        return outer;
      }
    }
    return Complete(1, KeyPair{27, kScanEscape});
  }
  if (next >= 0x20 && next < 0x7F) {
    const std::uint8_t scan_code = AltScanCode(next);
    return Complete(2, scan_code != 0 ? std::optional(Scan(scan_code)) : std::nullopt);
  }
  if (next == 0x7F || next == 0x08) return Complete(2, Scan(kScanBackspace));
  if (next == '\r' || next == '\n') return Complete(2, Scan(kScanEnter));
  if (next == '\t') return Complete(2, Scan(kScanAltTab));
  if (next >= 0x80) {
    // Alt with a character beyond ASCII has no PC key; it is dropped whole.
    const ParseResult inner = ParseKey(bytes.subspan(1), utf8);
    if (inner.status == ParseStatus::kPartial) return inner;
    return Complete(1 + inner.used, std::nullopt);
  }
  return Complete(1, KeyPair{27, kScanEscape});  // Esc, then the control code on its own
}

}  // namespace

ParseResult ParseKey(std::span<const unsigned char> bytes, bool utf8,
                     std::span<const KeySequence> terminal_keys) {
  if (bytes.empty()) return Partial();
  const unsigned char first = bytes[0];
  if (first == kEscape) {
    ParseResult result = ParseEscape(bytes, utf8);
    if (result.status != ParseStatus::kComplete) return result;
    const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), result.used);
    for (const KeySequence& sequence : terminal_keys) {
      if (sequence.bytes == whole) {
        result.key = sequence.key;
        break;
      }
    }
    return result;
  }
  if (first == 0x7F || first == 0x08) return Complete(1, KeyPair{8, kScanBackspace});
  if (first == '\r' || first == '\n') return Complete(1, KeyPair{13, kScanEnter});
  if (first == '\t') return Complete(1, KeyPair{9, kScanTab});
  if (first < 0x20) return Complete(1, ControlKey(first));
  if (first < 0x7F) return Complete(1, KeyPair{first, 0});
  if (utf8) return ParseUtf8(bytes);
  // Any other locale: the byte is a Latin-1 character (its code is its Unicode value).
  const auto byte = format::UnicodeToCp437(first);
  if (!byte) return Complete(1, std::nullopt);
  return Complete(1, KeyPair{*byte, 0});
}

int KeyDecoder::DelayFor(std::string_view partial) const {
  // Only Esc keys themselves wait the short time: one Esc, or two typed at once.
  const bool escapes_only = partial.find_first_not_of('\x1b') == std::string_view::npos;
  return escapes_only && partial.size() <= 2 ? options_.escape_delay_ms
                                             : options_.sequence_delay_ms;
}

std::optional<KeyPair> KeyDecoder::Next(int idle_ms) {
  while (!pending_.empty()) {
    if (discarding_) {
      // The rest of a sequence too long to keep, up to and with its final byte.
      const auto end = pending_.find_first_not_of("0123456789:;<=>? !\"#$%&'()*+,-./");
      if (end == std::string::npos) {
        pending_.clear();
        return std::nullopt;
      }
      const auto final = static_cast<unsigned char>(pending_[end]);
      pending_.erase(0, final >= 0x40 && final <= 0x7E ? end + 1 : end);
      discarding_ = false;
      continue;
    }
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size());
    const ParseResult result = ParseKey(bytes, options_.utf8, terminal_keys_);
    switch (result.status) {
      case ParseStatus::kComplete:
        pending_.erase(0, result.used);
        if (result.locks && believe_lock_bits_) TakeLocks(*result.locks, result.lock_key);
        if (result.reply == TerminalReply::kKeyboardFlags) keyboard_flags_reply_ = true;
        if (result.reply == TerminalReply::kDeviceAttributes) device_attributes_reply_ = true;
        if (result.reply == TerminalReply::kCursorStyle) cursor_style_reply_ = result.reply_value;
        if (result.reply == TerminalReply::kMetaSendsEscape) {
          meta_sends_escape_reply_ = result.reply_value;
        }
        if (result.key) return result.key;
        break;
      case ParseStatus::kInvalid:
        discarding_ = result.used >= kLongestSequence;
        pending_.erase(0, std::max<std::size_t>(result.used, 1));
        break;
      case ParseStatus::kPartial:
        if (idle_ms < DelayFor(pending_)) return std::nullopt;
        // Time is up. A lone Esc is the Esc key; Esc with one more byte is Alt with that
        // byte's key; anything longer was never finished and is dropped.
        if (pending_ == "\x1b") {
          pending_.clear();
          return KeyPair{27, kScanEscape};
        }
        if (pending_.size() == 2 && pending_[0] == '\x1b') {
          if (pending_[1] == '\x1b') {
            pending_.erase(0, 1);
            return KeyPair{27, kScanEscape};
          }
          const auto scan_code = AltScanCode(static_cast<unsigned char>(pending_[1]));
          pending_.clear();
          if (scan_code != 0) return Scan(scan_code);
          break;
        }
        pending_.clear();
        break;
    }
  }
  return std::nullopt;
}

void KeyDecoder::TakeLocks(LockStates reported, LockKey pressed) {
  const auto toggled = [](LockState known, LockState bit) {
    // Nothing known yet: the bit is the state before the key's own toggle.
    const LockState before = known == LockState::kUnknown ? bit : known;
    return before == LockState::kOn ? LockState::kOff : LockState::kOn;
  };
  const LockStates known = reported_locks_.value_or(LockStates{});
  if (pressed == LockKey::kCapsLock)
    reported.caps_lock = toggled(known.caps_lock, reported.caps_lock);
  if (pressed == LockKey::kNumLock) reported.num_lock = toggled(known.num_lock, reported.num_lock);
  reported_locks_ = reported;
}

int KeyDecoder::MillisecondsToDecide(int idle_ms) const {
  if (pending_.empty()) return -1;
  return std::max(0, DelayFor(pending_) - idle_ms);
}

}  // namespace tabvert::terminal
