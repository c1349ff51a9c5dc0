// The parallel printer ports LPT1..LPT3 on Linux. FLOPPYJACKET_LPTn names a
// device or file to write to, or "|command" to pipe the bytes into
// /bin/sh -c command. Unset (or empty): the first of /dev/lp<n-1> and
// /dev/usb/lp<n-1> that opens; a device is never created.
//
// Nothing waits for ever: a port is opened without blocking (a fifo nobody
// reads cannot be opened), a write that makes no progress for 30 s fails,
// and a command that has not ended 30 s after its input was closed is ended
// (SIGTERM to its process group, SIGKILL a second later) and counts as
// failed. FLOPPYJACKET_PRINTER_TIMEOUT_MS replaces the 30 s, for the tests.
// A command's process group is registered with the signal handlers while it
// runs, so that a signal that ends the program ends the command too.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dos {

struct Port {
  int fd = -1;          // open for writing, without blocking
  pid_t pid = -1;       // the command reading a pipe, leader of its own process group; or -1
  int errors_fd = -1;   // the command's standard error, read as it comes
  std::string errors;   // its first 4 KiB, told when the program ends
  int timeout_ms = 30000;
  bool stuck = false;   // a write made no progress in time
};

// Opens port n (1 to 3); false when it cannot be opened.
bool open_port(int n, Port& port);
// Writes all n bytes; false when a write fails or makes no progress in time.
bool write_port(Port& port, const char* bytes, size_t n);
// Closes the port and, for a pipe, waits for its command; false when the
// close failed, the command had to be ended, or it did not exit with
// status 0. The command's error messages go to tell_after_screen.
bool close_port(Port& port);

}  // namespace dos
