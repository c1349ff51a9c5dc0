// The terminal backend: draws the screen model on a real terminal and
// decodes the terminal's keys into DOS key codes.
#pragma once
#include <memory>

#include "base/keys.h"
#include "base/display.h"

namespace dos {

// One object both draws and reads the keys.
class TerminalBackend : public Display, public KeySource {};

// Why the terminal could not be opened.
enum class TerminalFault {
  none,
  no_controlling_terminal,  // standard input is a terminal, but not ours
  cannot_draw,              // an unknown TERM, or one that cannot address the cursor
  no_library,               // libncursesw cannot be loaded: curses_load_error() says why
};

// Opens the controlling terminal (keys from standard input, drawing on
// standard output when it is the terminal, else on /dev/tty). Null, and
// the fault, when it cannot.
std::unique_ptr<TerminalBackend> open_terminal(TerminalFault& fault);

}  // namespace dos
