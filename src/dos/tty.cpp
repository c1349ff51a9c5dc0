// The controlling terminal as a line to ask on: opened once, written
// whole, read a line at a time in the terminal's own line mode.
#include "dos/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/sighandl.h"

namespace dos {
namespace {

int tty_fd = -1;

// What was typed past the last line taken; made at its first use.
std::string& pending() {
  static std::string typed;
  return typed;
}

}  // namespace

bool tty_open() {
  if (tty_fd < 0) tty_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return tty_fd >= 0;
}

void tty_write(std::string_view text) {
  if (tty_fd >= 0) write_all(tty_fd, text.data(), text.size());
}

TtyAnswer tty_read_line(std::string& line, int timeout_ms) {
  std::string& pending = dos::pending();
  for (;;) {
    if (size_t nl = pending.find('\n'); nl != std::string::npos) {
      line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      return TtyAnswer::line;
    }
    if (interrupted()) return TtyAnswer::interrupted;
    if (tty_fd < 0) return TtyAnswer::end;
    struct pollfd p = {tty_fd, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return TtyAnswer::quiet;
    char buf[256];
    ssize_t n = ready < 0 ? -1 : ::read(tty_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Ctrl-D on a line of its own, or on what was typed before it.
      if (pending.empty()) return TtyAnswer::end;
      line = std::move(pending);
      pending.clear();
      return TtyAnswer::line;
    }
    pending.append(buf, size_t(n));
  }
}

void catch_interrupt() { note_interrupts(); }

bool interrupt_asked() { return interrupted(); }

}  // namespace dos
