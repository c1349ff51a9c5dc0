// The parallel printer ports LPT1..LPT3 on Linux. FLOPPYJACKET_LPTn names a
// device or file to write to, or "|command" to pipe the bytes into
// /bin/sh -c command. Unset (or empty): the first of /dev/lp<n-1> and
// /dev/usb/lp<n-1> that opens; a device is never created.
#pragma once
#include <sys/types.h>

namespace dos {

struct Port {
  int fd = -1;     // open for writing
  pid_t pid = -1;  // the command reading a pipe, or -1
};

// Opens port n (1 to 3); false when it cannot be opened.
bool open_port(int n, Port& port);
// Closes the port and, for a pipe, waits for its command; false when the
// close failed or the command did not exit with status 0.
bool close_port(Port& port);

// Ends the printer command that is running, if any (SIGTERM to its process
// group, so what it started ends too). Safe to call from a signal handler:
// the program must not leave it behind when it dies of a signal.
void end_printer_command();

}  // namespace dos
