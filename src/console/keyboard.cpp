#include "console/keyboard.h"

#include "console/keys.h"
#include "console/text_screen.h"

namespace tabvert::console {
namespace {

// How long one wait lasts before the lock indicators are read again; a lock key sends no
// byte on some hosts, so the wait must wake up now and then.
constexpr int kLockPollMilliseconds = 200;

bool IsAnswerKey(std::int16_t key) {
  return key == kKeyEnter || key == kKeyEscape || key == 'P' || key == 'Y' || key == 'N' ||
         key == 'Q';
}

}  // namespace

terminal::KeyPair ReadKey(Console& console) {
  Present(console);
  for (;;) {
    if (const auto key = console.terminal.NextKey(-1)) return *key;
  }
}

std::int16_t WaitForKey(Console& console) {
  HideCursor(console);
  for (;;) {
    Present(console);
    const auto pair = console.terminal.NextKey(kLockPollMilliseconds);
    std::int16_t key = pair ? KeyCode(*pair) : 0;
    if (key > 90) key = static_cast<std::int16_t>(key - 32);
    ShowLockIndicators(console);
    if (IsAnswerKey(key)) return key;
  }
}

// What was drawn before the bell is on the display when it sounds: the bell answers a question
// or message that has just been shown.
void Beep(Console& console) {
  Present(console);
  console.terminal.Bell();
}

}  // namespace tabvert::console
