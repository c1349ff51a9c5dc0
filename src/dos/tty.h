// The controlling terminal beside the program's output, for a run that
// asks its user (--each): the questions and a progress line go to
// /dev/tty, never to standard output or error, and the answers come from
// there. Ctrl-C there asks the run to stop.
#pragma once
#include <string>
#include <string_view>

namespace dos {

// Opens /dev/tty for the run, once; false when the process has no
// controlling terminal.
bool tty_open();
// Writes the text on the terminal; nothing when it is not open.
void tty_write(std::string_view text);

enum class TtyAnswer {
  line,         // a line was typed (its text without the newline)
  end,          // end of input (Ctrl-D), or the terminal went away
  interrupted,  // Ctrl-C
  quiet,        // nothing within the time given
};
// Waits for a line typed on the terminal, up to timeout_ms (-1: as long as
// it takes).
TtyAnswer tty_read_line(std::string& line, int timeout_ms = -1);

// From now on Ctrl-C asks the run to stop instead of ending it; whether it
// has been pressed.
void catch_interrupt();
bool interrupt_asked();

}  // namespace dos
