// Keyboard: single keys, the six-key wait of every question and the bell.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tabvert::console {

// Waits for one key and returns its pair, or the quit when the user quit at the terminal's size
// notice; the lock indicators are not refreshed meanwhile.
terminal::KeyWait ReadKey(Console& console);

// The key that answered a question, or the user's quit at the terminal's size notice.
struct Answer {
  std::int16_t key = 0;  // 13, 27, 80, 89, 78 or 81; 0 with quit
  bool quit = false;
};

// Hides the cursor and waits until Enter, Esc, P, Y, N or Q is pressed (letters folded to
// capitals), redrawing the lock indicators after every wake-up.
Answer WaitForKey(Console& console);

[[nodiscard]] terminal::Flow Beep(Console& console);

}  // namespace tabvert::console
