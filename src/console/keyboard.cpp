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

terminal::KeyWait ReadKey(Console& console) {
  if (Present(console) == terminal::Flow::kQuit) return terminal::KeyWait::Quit();
  for (;;) {
    const terminal::KeyWait wait = console.terminal.NextKey(-1);
    if (wait.quit || wait.key) return wait;
  }
}

Answer WaitForKey(Console& console) {
  HideCursor(console);
  for (;;) {
    if (Present(console) == terminal::Flow::kQuit) return Answer{.quit = true};
    const terminal::KeyWait wait = console.terminal.NextKey(kLockPollMilliseconds);
    if (wait.quit) return Answer{.quit = true};
    std::int16_t key = wait.key ? KeyCode(*wait.key) : 0;
    if (key > 90) key = static_cast<std::int16_t>(key - 32);
    ShowLockIndicators(console);
    if (IsAnswerKey(key)) return Answer{.key = key};
  }
}

// What was drawn before the bell is on the display when it sounds: the bell answers a question
// or message that has just been shown.
terminal::Flow Beep(Console& console) {
  if (Present(console) == terminal::Flow::kQuit) return terminal::Flow::kQuit;
  console.terminal.Bell();
  return terminal::Flow::kGoOn;
}

}  // namespace tabvert::console
