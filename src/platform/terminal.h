// The terminal backend: draws the screen model on a real terminal with
// ncursesw and decodes the terminal's keys into DOS key codes.
#pragma once
#include <memory>

#include "platform/console.h"

namespace dos {

struct Terminal {
  std::unique_ptr<Display> display;
  std::unique_ptr<KeySource> keys;
};

// Opens the controlling terminal (standard input, drawing on /dev/tty when
// standard output is redirected). Returns empty members when it cannot.
Terminal open_terminal();

}  // namespace dos
