// Turns the bytes a terminal sends into PC key pairs: characters in code page 437, and PC scan
// codes for the keys without one. Pure: it is fed bytes and told how much time has passed,
// and never touches a descriptor or a clock.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/terminal.h"

namespace tabvert::terminal {

enum class ParseStatus {
  kComplete,  // a whole key, or a whole sequence that means nothing here (then no key)
  kPartial,   // the bytes start a key that needs more of them
  kInvalid,   // the first bytes can start no key; they are dropped
};

// Replies of the terminal to the queries sent at start.
enum class TerminalReply {
  kNone,
  kKeyboardFlags,     // CSI ? flags u: the terminal speaks the kitty keyboard protocol
  kDeviceAttributes,  // CSI ? ... c, which every terminal sends
  kCursorStyle,       // DCS 1 $ r n SP q ST: the DECSCUSR number of the cursor's shape
  kMetaSendsEscape,   // CSI ? 1036 ; n $ y: how the terminal has the mode Alt sends Esc in
};

// A lock key's own press, which the keyboard protocol reports with the lock bits as they were
// before the key toggled its lock.
enum class LockKey { kNone, kCapsLock, kNumLock };

// A key sequence a particular terminal sends, as its description names it.
struct KeySequence {
  std::string bytes;
  KeyPair key;
};

struct ParseResult {
  ParseStatus status = ParseStatus::kPartial;
  std::size_t used = 0;  // the bytes taken by a complete key or dropped as invalid
  std::optional<KeyPair> key;
  // The lock bits of a key sequence's modifier parameter (off when it has none). Only the
  // kitty keyboard protocol sets them; from other terminals they mean nothing.
  std::optional<LockStates> locks;
  TerminalReply reply = TerminalReply::kNone;
  int reply_value = 0;  // the number the reply carries, where it carries one
  LockKey lock_key = LockKey::kNone;
};

// Reads one key from the front of the bytes, without regard to time. In a UTF-8 locale the
// input is UTF-8; otherwise every byte is one Latin-1 character. Either way a character comes
// back as its code page 437 byte, and one that code page 437 lacks is dropped.
//
// Keys with a character give it with scan code 0, except Enter {13, 28}, Esc {27, 1},
// Backspace {8, 14} (0x7F and 0x08), Tab {9, 15} and the control codes, which carry the scan
// code of their letter. Keys without one give character 0 and their PC scan code; Ctrl, Shift
// and Alt on the cursor and function keys are ignored (Ctrl+Left is Left). Alt+key is Esc
// followed by the key. The key reports of the kitty keyboard protocol (CSI code ; modifiers ;
// text u) decode to the same keys as the legacy sequences. A whole escape sequence that is one
// of the terminal's own keys is that key, whatever the built-in table says of it.
ParseResult ParseKey(std::span<const unsigned char> bytes, bool utf8,
                     std::span<const KeySequence> terminal_keys = {});

struct KeyDecoderOptions {
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  int escape_delay_ms = 30;
  // How long the rest of a started sequence, or of a character, may take to arrive.
  int sequence_delay_ms = 1000;
  bool utf8 = true;
};

// Keeps the bytes that have arrived and hands out the keys in them. The caller tells it how
// many milliseconds have passed since the last byte came, which settles a lone Esc and drops a
// sequence that was never finished, so a sequence split across reads decodes the same as a
// whole one.
class KeyDecoder {
 public:
  // The terminal's own key sequences are understood before the built-in ones.
  explicit KeyDecoder(KeyDecoderOptions options, std::vector<KeySequence> terminal_keys = {})
      : options_(options), terminal_keys_(std::move(terminal_keys)) {}

  void Feed(std::string_view bytes) { pending_.append(bytes); }

  // The next key, if the bytes so far make one. Bytes that mean nothing are dropped.
  std::optional<KeyPair> Next(int idle_ms);

  // How many more milliseconds of silence settle the bytes still waiting; -1 when none wait.
  int MillisecondsToDecide(int idle_ms) const;

  // Whether the lock bits of key sequences are to be believed: only once the terminal has
  // been asked for the kitty keyboard protocol's reports.
  void BelieveLockBits(bool believe) { believe_lock_bits_ = believe; }

  // The lock states of the last believed key sequence; none before the first. A lock key's
  // press toggles its lock from what was known.
  std::optional<LockStates> ReportedLocks() const { return reported_locks_; }

  // True once after the terminal has answered the keyboard protocol query.
  bool TakeKeyboardFlagsReply() { return std::exchange(keyboard_flags_reply_, false); }

  // True once after the terminal has answered the device attributes query.
  bool TakeDeviceAttributesReply() { return std::exchange(device_attributes_reply_, false); }

  // The cursor's shape as the terminal told it (the DECSCUSR number), once after its answer.
  std::optional<int> TakeCursorStyleReply() { return std::exchange(cursor_style_reply_, {}); }

  // The DECRQM state of the mode that makes Alt send Esc (1 set, 2 reset, 3 and 4 for ever
  // so, 0 unknown), once after the terminal's answer.
  std::optional<int> TakeMetaSendsEscapeReply() {
    return std::exchange(meta_sends_escape_reply_, {});
  }

 private:
  int DelayFor(std::string_view partial) const;
  // Takes the lock bits of a believed key sequence; a lock key's press toggles its lock.
  void TakeLocks(LockStates reported, LockKey pressed);

  KeyDecoderOptions options_;
  std::vector<KeySequence> terminal_keys_;
  std::string pending_;
  bool discarding_ = false;  // within a sequence too long to keep
  bool believe_lock_bits_ = false;
  std::optional<LockStates> reported_locks_;
  bool keyboard_flags_reply_ = false;
  bool device_attributes_reply_ = false;
  std::optional<int> cursor_style_reply_;
  std::optional<int> meta_sends_escape_reply_;
};

}  // namespace tabvert::terminal
