// The screen model over libvterm: what the program writes goes through the emulator, and the
// screen, the cursor, the modes left behind and the keys' bytes are read back from it.
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "cp437.h"
#include "pty_session.h"

namespace tabvert::e2e {
namespace {

// What a shell session leaves on the screen before the program starts; the program must clear
// all of it.
constexpr std::string_view kShellLeftovers =
    "\x1b[1;31muser@host\x1b[0m:~$ ls\r\n"
    "notes.txt  \x1b[44mreport\x1b[0m\r\n"
    "\x1b[12;30H\x1b[7mold reverse text\x1b[0m\x1b[25;70Hzz\x1b[3;1H$ tabvert";

// The groups of TERM values that this emulation tells apart: they decide the bytes of Home, End
// and F1 in KeyBytes, and whether bold raises a foreground to its bright form in Cell.
enum class TerminalFamily { kXterm, kScreen, kLinux };

// "linux" must match in full, while "screen" and "tmux" match as prefixes, so "screen-256color"
// and "tmux-256color" both give kScreen. Anything else, an empty name included, counts as xterm.
TerminalFamily FamilyOf(const std::string& term) {
  if (term == "linux") return TerminalFamily::kLinux;
  if (term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0) return TerminalFamily::kScreen;
  return TerminalFamily::kXterm;
}

// Terminals whose terminfo entry has 8 colours show bright foregrounds by bold.
bool BoldBrightens(const std::string& term) {
  return FamilyOf(term) != TerminalFamily::kXterm;
}

// ANSI colour order to PC order: blue and red, cyan and yellow change places.
int AnsiToPc(int ansi) {
  // The table swaps bit 0 and bit 2 of the colour number: 1 (red) becomes 4, 3 (yellow) becomes 6,
  // while 0, 2, 5 and 7 stay as they are.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask drops the bright bit, so 9 is looked up as 1; the caller has to add 8 again for a
  // bright colour.
  return kMap[ansi & 7];
}

// Makes control bytes legible for the dump and the list of ignored sequences: Esc, "[?25l" and a
// carriage return come out as \e[?25l\x0d. Bytes from 0x80 up pass unchanged, which keeps UTF-8
// text readable.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 32 || byte == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

// The last value each DEC private mode was given in the byte stream (CSI ? Pm h / l).
std::map<long, bool> PrivateModes(std::string_view bytes) {
  std::map<long, bool> modes;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    // A sequence with another final byte, such as the query CSI ? u, or one cut off by the end of
    // the text sets no mode.
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    const bool set = bytes[end] == 'h';
    std::stringstream parameters(std::string(bytes.substr(at + 3, end - at - 3)));
    std::string parameter;
    while (std::getline(parameters, parameter, ';')) {
      // Later sequences overwrite earlier ones, so the map ends with the last state: CSI ? 7;25 l
      // followed by CSI ? 25 h leaves 7 false and 25 true. Empty parameters are skipped because
      // std::stol throws on an empty string.
      if (!parameter.empty()) modes[std::stol(parameter)] = set;
    }
  }
  return modes;
}

// Pushes minus pops of the kitty keyboard protocol's flag stack (CSI > flags u, CSI < n u).
int KittyStackDepth(std::string_view bytes) {
  int depth = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    if (at + 2 >= bytes.size()) break;
    const char leader = bytes[at + 2];
    // Without one of these two leaders it is some other CSI sequence, for instance a colour change
    // or a cursor move.
    if (leader != '>' && leader != '<') continue;
    std::size_t end = at + 3;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    // Other sequences share the leaders, so the final u has to be checked before anything is
    // counted.
    if (end >= bytes.size() || bytes[end] != 'u') continue;
    const std::string number(bytes.substr(at + 3, end - at - 3));
    if (leader == '>') {
      ++depth;
    } else {
      // A pop without a number removes one entry. Two pushes and then CSI < u give 2 - 1 = 1; with
      // CSI < 2 u they give 0.
      depth -= number.empty() ? 1 : std::stoi(number);
    }
  }
  // A program may pop more than it pushed; that leaves nothing on the stack, not a negative depth.
  return std::max(depth, 0);
}

// libvterm 0.1.4 acts only on the first mode of CSI ? Pm h and CSI ? Pm l, where xterm acts on
// each; such a sequence is handed to it one mode at a time.
std::string SplitPrivateModes(std::string_view bytes) {
  std::string out;
  // Start of the input not yet copied to the result. It moves only when a sequence is split, so
  // skipped sequences are copied unchanged along with the text around them.
  std::size_t at = 0;
  for (std::size_t start = bytes.find("\x1b[?"); start != std::string_view::npos;
       start = bytes.find("\x1b[?", start + 1)) {
    std::size_t end = start + 3;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    const std::string_view parameters = bytes.substr(start + 3, end - start - 3);
    // One mode alone needs no rewriting.
    if (parameters.find(';') == std::string_view::npos) continue;
    // The text between the last split sequence and this one goes out first, to keep the order of
    // the stream.
    out.append(bytes.substr(at, start - at));
    std::size_t from = 0;
    // For "1049;25" and the final byte h this writes CSI ? 1049 h and then CSI ? 25 h. The
    // comparison is <= so that an empty parameter at the end still gives a sequence of its own;
    // after the last parameter, from is size + 1 and the loop ends.
    while (from <= parameters.size()) {
      std::size_t to = parameters.find(';', from);
      if (to == std::string_view::npos) to = parameters.size();
      out += "\x1b[?";
      out.append(parameters.substr(from, to - from));
      out += bytes[end];
      from = to + 1;
    }
    at = end + 1;
  }
  out.append(bytes.substr(at));
  return out;
}

// How many bytes at the end of the text are an escape sequence not yet complete.
std::size_t UnfinishedSequence(std::string_view bytes) {
  // Only the last Esc can begin a sequence that is still open at the end of the text.
  const std::size_t escape = bytes.rfind('\x1b');
  // The limit of 64 bytes keeps a sequence that never ends from holding output back for good.
  if (escape == std::string_view::npos || bytes.size() - escape > 64) return 0;
  // A lone Esc has to wait, since the next read may bring the bracket that makes it a CSI
  // sequence.
  if (escape + 1 == bytes.size()) return 1;
  // Other kinds of sequence go through in pieces: only CSI sequences are rewritten by
  // SplitPrivateModes, and the emulator's parser keeps its own state between writes.
  if (bytes[escape + 1] != '[') return 0;
  for (std::size_t i = escape + 2; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // A byte from 0x40 to 0x7E is the final byte of a CSI sequence, so nothing is left open.
    if (byte >= 0x40 && byte <= 0x7E) return 0;
  }
  // For "abc", Esc and "[?10" the text has 8 bytes and the Esc is at 3, so 5 bytes are held back.
  return bytes.size() - escape;
}

}  // namespace

// Packs the colours as a PC text attribute: foreground in bits 0 to 3, background in bits 4 to 6,
// blink in bit 7. Foreground 14 on background 1 gives 14 | 16 = 0x1E. A background above 7 has no
// place beside the blink bit, so it gives -1, as does a colour that Cell could not map.
int CellView::Attribute() const {
  if (foreground < 0 || background < 0 || background > 7) return -1;
  return foreground | background << 4 | (blink ? 0x80 : 0);
}

// The emulator's callbacks, as plain functions that find the session through the user pointer.
struct VtermCallbacks {
  // The pointer must be the PtySession that StartEmulator registered with each set of callbacks.
  static PtySession& Session(void* user) { return *static_cast<PtySession*>(user); }

  static void Output(const char* bytes, size_t length, void* user) {
    Session(user).OnOutput(std::string_view(bytes, length));
  }
  // libvterm counts rows and columns from 0, the session from 1. The return value 1 tells libvterm
  // that the event was handled.
  static int MoveCursor(VTermPos position, VTermPos, int visible, void* user) {
    CursorView& cursor = Session(user).cursor_;
    cursor.row = position.row + 1;
    cursor.column = position.col + 1;
    cursor.visible = visible != 0;
    return 1;
  }
  // Keeps the latest value of the properties that Modes and Cursor report. They arrive as events
  // during vterm_input_write and during the reset in StartEmulator.
  static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
    PtySession& session = Session(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE:
        session.cursor_.visible = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        session.cursor_.blink = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        session.cursor_.shape = value->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        session.altscreen_ = value->boolean != 0;
        break;
      case VTERM_PROP_MOUSE:
        session.mouse_ = value->number;
        break;
      case VTERM_PROP_TITLE:
      case VTERM_PROP_ICONNAME:
      case VTERM_PROP_REVERSE:
      case VTERM_N_PROPS:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++Session(user).bells_;
    return 1;
  }
  // Called when a line leaves the top of the screen. Its cells are not kept, only counted, so a
  // test can tell that the program made the screen scroll.
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++Session(user).scrolled_lines_;
    return 1;
  }

  static void Unknown(void* user, std::string text) {
    auto& list = Session(user).unknown_sequences_;
    // The first 200 entries are kept and later ones dropped, so that a noisy program cannot fill
    // memory or the dump.
    if (list.size() < 200) list.push_back(std::move(text));
  }
  static int Csi(const char* leader, const long arguments[], int count, const char* intermediate,
                 char command, void* user) {
    PtySession& session = Session(user);
    // Plays a terminal with the kitty keyboard protocol: its query CSI ? u is answered with flags
    // 0. The answer does not depend on answer_queries, and the query is still listed below as an
    // unknown sequence.
    if (session.options_.kitty_keyboard && command == 'u' && leader != nullptr &&
        std::string_view(leader) == "?") {
      session.WriteAll("\x1b[?0u");
    }
    std::string text = "CSI";
    if (leader != nullptr && *leader != 0) text += std::string(" ") + leader;
    for (int i = 0; i < count; ++i) {
      text += i == 0 ? " " : ";";
      // A missing argument leaves its place empty but keeps the separator. CSI_ARG strips the flag
      // bit that libvterm stores in the number. Leader ">", argument 1 and command u read "CSI > 1
      // u".
      if (!CSI_ARG_IS_MISSING(arguments[i])) text += std::to_string(CSI_ARG(arguments[i]));
    }
    if (intermediate != nullptr && *intermediate != 0) text += std::string(" ") + intermediate;
    text += std::string(" ") + command;
    Unknown(user, text);
    return 1;
  }
  static int Osc(const char* command, size_t length, void* user) {
    Unknown(user, "OSC " + Printable(std::string_view(command, length)));
    return 1;
  }
  static int Dcs(const char* command, size_t length, void* user) {
    Unknown(user, "DCS " + Printable(std::string_view(command, length)));
    return 1;
  }
  static int Control(unsigned char control, void* user) {
    Unknown(user, "control " + Printable(std::string(1, static_cast<char>(control))));
    return 1;
  }
  static int Escape(const char* bytes, size_t length, void* user) {
    Unknown(user, "ESC " + Printable(std::string_view(bytes, length)));
    return 1;
  }
};

namespace {

// Events with a null entry are ignored by libvterm. Damage needs no callback because Cell reads
// the screen when asked, and no line can be popped back because PushLine stores none. libvterm
// keeps the pointer to this table, so it has to outlive the emulator.
const VTermScreenCallbacks kScreenCallbacks = {
    /*damage=*/nullptr,
    /*moverect=*/nullptr,
    /*movecursor=*/&VtermCallbacks::MoveCursor,
    /*settermprop=*/&VtermCallbacks::SetTermProp,
    /*bell=*/&VtermCallbacks::Bell,
    /*resize=*/nullptr,
    /*sb_pushline=*/&VtermCallbacks::PushLine,
    /*sb_popline=*/nullptr,
};

const VTermParserCallbacks kUnknownCallbacks = {
    /*text=*/nullptr,
    /*control=*/&VtermCallbacks::Control,
    /*escape=*/&VtermCallbacks::Escape,
    /*csi=*/&VtermCallbacks::Csi,
    /*osc=*/&VtermCallbacks::Osc,
    /*dcs=*/&VtermCallbacks::Dcs,
    /*resize=*/nullptr,
};

}  // namespace

// The constructor calls this before it opens the terminal, so the emulator is ready for the
// program's first byte.
void PtySession::StartEmulator() {
  vt_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // Without this call libvterm's screen layer has no second buffer to switch to when the program
  // asks for the alternate screen.
  vterm_screen_enable_altscreen(screen_, 1);
  // The callbacks have to be in place by now: the reset reports the initial properties through
  // SetTermProp, and cursor_before_ is copied from what they set.
  vterm_screen_reset(screen_, 1);
  cursor_before_ = cursor_;
  if (options_.shell_output_before) {
    // Written straight to the emulator and not through Feed, so that output_ holds the program's
    // bytes alone.
    vterm_input_write(vt_, kShellLeftovers.data(), kShellLeftovers.size());
    // Lines that scrolled before the program started must not be counted as its own.
    scrolled_lines_ = 0;
  }
  // Only the program's own sequences are of interest from here on.
  vterm_screen_set_unrecognised_fallbacks(screen_, &kUnknownCallbacks, this);
}

// A read may end anywhere, so an open sequence at the end waits in held_back_ for the next call:
// when one read ends in CSI ? 1049;2 and the next begins with 5h, SplitPrivateModes still sees the
// two modes as one sequence. output_ gets the bytes as they came, for PrivateModes and
// KittyStackDepth.
void PtySession::Feed(std::string_view bytes) {
  output_ += bytes;
  held_back_ += bytes;
  const std::size_t keep = UnfinishedSequence(held_back_);
  const std::string ready =
      SplitPrivateModes(std::string_view(held_back_).substr(0, held_back_.size() - keep));
  held_back_.erase(0, held_back_.size() - keep);
  vterm_input_write(vt_, ready.data(), ready.size());
}

// The emulator sends two things this way: the bytes of keys pressed through vterm_keyboard_key,
// and answers to the program's queries. capturing_keyboard_ tells them apart. With answer_queries
// off the answers are dropped, as on a terminal that stays silent.
void PtySession::OnOutput(std::string_view bytes) {
  if (capturing_keyboard_) {
    captured_keyboard_ += bytes;
  } else if (options_.answer_queries) {
    // Called while the emulator parses; only writes, never reads back into it.
    WriteAll(bytes);
  }
}

// Asks the emulator and not options_, because Resize changes the size later.
int PtySession::Rows() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return rows;
}

int PtySession::Columns() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return columns;
}

// Rows and columns count from 1. A position outside the screen gives a default CellView.
CellView PtySession::Cell(int row, int column) const {
  CellView view;
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return view;
  // A cell never written to holds 0 and reads as a space.
  view.code = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  view.glyph.clear();
  AppendUtf8(view.glyph, view.code);
  // Further entries are combining characters: they join the glyph, while code keeps the base
  // character alone.
  for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(view.glyph, static_cast<char32_t>(cell.chars[i]));
  }
  view.bold = cell.attrs.bold != 0;
  view.reverse = cell.attrs.reverse != 0;
  view.blink = cell.attrs.blink != 0;
  const bool bold_brightens = BoldBrightens(options_.term);
  auto colour = [&](const VTermColor& value, bool foreground) {
    // The terminal's default colours are asked for first; they are none of the 16, whatever value
    // is stored with them.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&value) : VTERM_COLOR_IS_DEFAULT_BG(&value)) {
      return -1;
    }
    // RGB colours and palette entries from 16 to 255 have no PC number.
    if (!VTERM_COLOR_IS_INDEXED(&value) || value.indexed.idx > 15) return -1;
    const int index = value.indexed.idx;
    // Index 9, bright red, becomes 4 + 8 = 12.
    int pc = AnsiToPc(index) + (index >= 8 ? 8 : 0);
    // Yellow, index 3, with bold on "linux" gives 6 + 8 = 14. The test for index < 8 keeps a
    // colour that is already bright from being raised twice.
    if (foreground && index < 8 && view.bold && bold_brightens) pc += 8;
    return pc;
  };
  view.foreground = colour(cell.fg, true);
  view.background = colour(cell.bg, false);
  // Swapped only after bold has acted on the written foreground. Bold yellow in reverse thus ends
  // as background 14, for which Attribute gives -1.
  if (view.reverse) std::swap(view.foreground, view.background);
  return view;
}

// The text is UTF-8 without its trailing spaces, so a blank row is an empty string, and a byte
// offset equals a column only as long as the characters before it are ASCII.
std::string PtySession::Row(int row) const {
  std::string text;
  for (int column = 1; column <= Columns(); ++column) text += Cell(row, column).glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One byte per column, so index i is column i + 1, unlike in Row. A character without a CP437 code
// becomes a question mark.
std::string PtySession::RowCp437(int row) const {
  std::string text;
  for (int column = 1; column <= Columns(); ++column) {
    const auto byte = UnicodeToCp437(Cell(row, column).code);
    text += byte ? static_cast<char>(*byte) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The position is asked of the emulator's state at the time of the call; visibility, shape and
// blink come from the last callbacks.
CursorView PtySession::Cursor() const {
  CursorView cursor = cursor_;
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  cursor.row = position.row + 1;
  cursor.column = position.col + 1;
  return cursor;
}

// Collects what the program would leave behind for the shell. Not const, because KeyBytes presses
// a key in the emulator to learn the cursor key mode.
TerminalModes PtySession::Modes() {
  TerminalModes modes;
  modes.cursor_visible = cursor_.visible;
  modes.cursor_shape = cursor_.shape;
  modes.cursor_blink = cursor_.blink;
  modes.alternate_screen = altscreen_;
  modes.mouse_off = mouse_ == VTERM_PROP_MOUSE_NONE;

  VTermState* state = vterm_obtain_state(vt_);
  VTermValue value{};
  // The pen is what the next character would be drawn with, so a program that ends without
  // resetting its colours shows up here even if the screen looks empty.
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  const bool default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  const bool default_background = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  bool plain = true;
  for (const VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                                    VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE}) {
    vterm_state_get_penattr(state, attribute, &value);
    plain = plain && value.boolean == 0;
  }
  // Underline is a number in libvterm, not a flag, hence the separate test.
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  plain = plain && value.number == 0;
  modes.default_pen = default_foreground && default_background && plain;

  const auto private_modes = PrivateModes(output_);
  const auto autowrap = private_modes.find(7);
  // Mode 7 is wrapping at the right margin. It counts as restored when the program never touched
  // it or when its last sequence switched it on.
  modes.autowrap_restored = autowrap == private_modes.end() || autowrap->second;

  modes.kitty_flags_left = KittyStackDepth(output_);
  // After a request for application cursor keys, Up would give Esc O A instead.
  modes.cursor_keys_normal = KeyBytes(Key::kUp) == "\x1b[A";
  return modes;
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "     |";
  for (int column = 10; column <= Columns(); column += 10) out << "         " << column / 10;
  out << "\n     |";
  for (int column = 1; column <= Columns(); ++column) out << column % 10;
  out << "\n";
  for (int row = 1; row <= Rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d |", row);
    out << number << Row(row) << "\n";
  }
  out << "attributes (first-last=attribute, -1 = a colour that is not one of the 16):\n";
  for (int row = 1; row <= Rows(); ++row) {
    out << "  " << row << ":";
    int start = 1;
    // Joins neighbouring columns with the same attribute into runs. The loop goes one column past
    // the edge to write the last run: if columns 1 to 10 of 80 hold 30 and the rest 7, the change
    // at 11 writes 1-10=30 and column 81 writes 11-80=7.
    for (int column = 2; column <= Columns() + 1; ++column) {
      if (column <= Columns() && Attribute(row, column) == Attribute(row, start)) continue;
      out << " " << start << "-" << column - 1 << "=" << Attribute(row, start);
      start = column;
    }
    out << "\n";
  }
  const CursorView cursor = Cursor();
  out << "cursor: row " << cursor.row << ", column " << cursor.column
      << (cursor.visible ? ", visible" : ", hidden") << ", shape " << cursor.shape
      << (cursor.blink ? ", blinking" : "") << "\n";
  out << "scrolled lines: " << scrolled_lines_ << ", bells: " << bells_ << "\n";
  if (!unknown_sequences_.empty()) {
    out << "sequences the emulator ignored:";
    for (const auto& sequence : unknown_sequences_) out << " [" << sequence << "]";
    out << "\n";
  }
  out << "last bytes: "
      << Printable(
             std::string_view(output_).substr(output_.size() > 300 ? output_.size() - 300 : 0))
      << "\n";
  if (!error_output_.empty()) out << "standard error:\n" << error_output_ << "\n";
  out << "status: " << DescribeStatus(status_) << "\n";
  return out.str();
}

// The bytes a terminal of the chosen TERM sends for a key. Arrows, and Home and End for xterm,
// come from the emulator because they depend on a mode the program can switch; the others are
// fixed.
std::string PtySession::KeyBytes(Key key) {
  const TerminalFamily family = FamilyOf(options_.term);
  // The emulator knows whether the program asked for application cursor keys.
  auto emulated = [this](VTermKey vterm_key) {
    captured_keyboard_.clear();
    // While this is set, OnOutput collects the bytes instead of sending them to the program.
    // libvterm calls it from within vterm_keyboard_key, so the key is complete when the flag is
    // cleared.
    capturing_keyboard_ = true;
    vterm_keyboard_key(vt_, vterm_key, VTERM_MOD_NONE);
    capturing_keyboard_ = false;
    return captured_keyboard_;
  };
  switch (key) {
    case Key::kEnter:
      return "\r";
    case Key::kEscape:
      return "\x1b";
    case Key::kTab:
      return "\t";
    case Key::kBackspace:
      return "\x7f";
    case Key::kUp:
      return emulated(VTERM_KEY_UP);
    case Key::kDown:
      return emulated(VTERM_KEY_DOWN);
    case Key::kLeft:
      return emulated(VTERM_KEY_LEFT);
    case Key::kRight:
      return emulated(VTERM_KEY_RIGHT);
    case Key::kHome:
      return family == TerminalFamily::kXterm ? emulated(VTERM_KEY_HOME) : "\x1b[1~";
    case Key::kEnd:
      return family == TerminalFamily::kXterm ? emulated(VTERM_KEY_END) : "\x1b[4~";
    case Key::kInsert:
      return "\x1b[2~";
    case Key::kDelete:
      return "\x1b[3~";
    case Key::kPageUp:
      return "\x1b[5~";
    case Key::kPageDown:
      return "\x1b[6~";
    case Key::kF1:
      return family == TerminalFamily::kLinux ? "\x1b[[A" : "\x1bOP";
  }
  return {};
}

// Bypasses output_ and held_back_: what is written here changes the screen, but Modes does not
// find it among the program's private modes or kitty pushes.
void PtySession::EmulatorInput(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

}  // namespace tabvert::e2e
