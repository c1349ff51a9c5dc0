// The program's signal handling. A signal that ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) first ends the child process group registered
// with set_child_group, removes the temporary files registered with
// add_temporary_file and gives the terminal back, then kills the program as
// it would have without us.
// On a terminal, SIGTSTP gives the terminal back before the program stops,
// SIGCONT takes it again, and SIGWINCH notes a resize; both wake the key
// loop. Signals ignored at start (nohup, a background job) stay ignored, and
// every handler replaced is put back when the handlers go.
#pragma once
#include <signal.h>
#include <stddef.h>
#include <termios.h>

namespace dos {

// What the handlers need to give the terminal back and take it again,
// prepared beforehand: a handler only writes these bytes and sets modes.
struct TerminalHandover {
  volatile sig_atomic_t active = 0;   // the terminal is ours
  volatile sig_atomic_t resized = 0;  // SIGWINCH seen
  volatile sig_atomic_t redraw = 0;   // SIGCONT seen: what it shows is unknown
  int fd = -1;
  int wake = -1;  // write end of a pipe that wakes the key loop
  struct termios shell_mode {}, prog_mode {};
  char leave[512] = {};  // bytes that give the screen back
  size_t leave_len = 0;
  char enter[256] = {};  // bytes that take it again
  size_t enter_len = 0;
};

// The one handover the handlers read.
TerminalHandover& handover();

// The process group of a running child (a printer command) that a fatal
// signal must end with the program; 0 when none runs. The group gets
// SIGTERM, up to a second to end, then SIGKILL for whatever is left.
void set_child_group(pid_t group);

// A temporary file (its directory, open as dir_fd, and its name) that a
// fatal signal removes; the name is copied. Returns the registration to
// drop once the file is gone or in place, or -1 when no room is left (at
// most four at once) or the name is too long.
int add_temporary_file(int dir_fd, const char* name);
void drop_temporary_file(int registration);
// Holds the fatal signals back while it lives: for making a temporary file
// and registering it, so that no signal can come between.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Installs the handlers; with `terminal`, those of the terminal as well.
// Once is enough: installed again, they stay as they are.
void install_signal_handlers(bool terminal);
// From now on SIGINT (Ctrl-C) ends nothing by itself: it is noted, and
// the call that waits for it is interrupted, for a run that stops at its
// next step with what it has done kept (--each). Installed after
// install_signal_handlers, it takes SIGINT's place there.
void note_interrupts();
// True once a SIGINT was noted.
bool interrupted();
// Puts back the handlers that install_signal_handlers replaced.
void restore_signal_handlers();
// Ends the program as signal sig would (the child group ended, the
// terminal given back first); for a hang-up seen on the terminal itself.
[[noreturn]] void die_of_signal(int sig);
// Writes the n bytes at p to fd, going on after an interruption, giving up
// on an error; safe in a signal handler.
void write_all(int fd, const char* p, size_t n);
// Writes the bytes that give the terminal back and the shell's modes; safe
// in a signal handler.
void give_terminal_back();

}  // namespace dos
