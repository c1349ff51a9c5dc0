// Printer ports: a device, a file or a pipe into a shell command, none of
// which may hang the program.
#include "dos/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/session.h"
#include "platform/process/sighandl.h"

extern char** environ;

namespace dos {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kErrorsKept = 4096;
constexpr int kGraceMs = 1000;  // from SIGTERM to SIGKILL

int timeout_ms() {
  const char* s = std::getenv("FLOPPYJACKET_PRINTER_TIMEOUT_MS");
  if (s != nullptr && *s != '\0') {
    char* end;
    long ms = std::strtol(s, &end, 10);
    if (*end == '\0' && ms > 0 && ms <= 30000) return static_cast<int>(ms);
  }
  return 30000;
}

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

int open_nonblocking(const char* path, int flags) {
  int fd;
  do fd = ::open(path, flags | O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Reads what the command has written to its standard error so far, keeping
// the first 4 KiB; at its end the pipe is closed.
void drain_errors(Port& port) {
  char buf[4096];
  while (port.errors_fd >= 0) {
    ssize_t n = ::read(port.errors_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      ::close(port.errors_fd);
      port.errors_fd = -1;
      return;
    }
    size_t room = kErrorsKept - port.errors.size();
    port.errors.append(buf, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
  }
}

// Waits up to ms for the port to take bytes (when want_write) while reading
// the command's errors; true when the port said it is ready.
bool wait_port(Port& port, bool want_write, int ms) {
  pollfd fds[2];
  nfds_t n = 0;
  if (want_write) fds[n++] = {port.fd, POLLOUT, 0};
  int errors_at = -1;
  if (port.errors_fd >= 0) {
    errors_at = static_cast<int>(n);
    fds[n++] = {port.errors_fd, POLLIN, 0};
  }
  int r = ::poll(fds, n, ms);
  if (r <= 0) return false;
  if (errors_at >= 0 && fds[errors_at].revents != 0) drain_errors(port);
  return want_write && fds[0].revents != 0;
}

// Waits up to ms for the command to end, reading its errors meanwhile; true
// once it is reaped.
bool wait_command(Port& port, int ms, int& status) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pid_t r = ::waitpid(port.pid, &status, WNOHANG);
    if (r == port.pid) return true;
    if (r < 0 && errno != EINTR) {
      status = -1;  // not ours to wait for: it counts as failed
      return true;
    }
    int left = ms_left(deadline);
    if (left == 0) return false;
    show_screen();  // answers a resize, or fg, while the command works
    // A short poll: the end of the command is seen by waitpid, not here.
    wait_port(port, false, left < 10 ? left : 10);
  }
}

// SIGTERM to the command's process group, SIGKILL a second later, reaped.
void end_command(Port& port) {
  int status;
  ::kill(-port.pid, SIGTERM);
  bool reaped = wait_command(port, kGraceMs, status);
  ::kill(-port.pid, SIGKILL);  // whatever of the group is left
  if (!reaped) {
    pid_t r;
    do r = ::waitpid(port.pid, &status, 0); while (r < 0 && errno == EINTR);
  }
}

// The command's standard input is the pipe, its standard output is thrown
// away (a spooler's chatter would land on the screen), its standard error
// is collected. It runs in a process group of its own, so that it can be
// ended with everything it started, and starts with SIGPIPE at its default,
// whatever ours is.
bool open_pipe(const char* command, Port& port) {
  // An empty command would throw the sleeve away without a word.
  if (command[std::strspn(command, " \t")] == '\0') {
    errno = EINVAL;
    return false;
  }
  int in[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char sh[] = "/bin/sh", c[] = "-c";
  char* argv[] = {sh, c, const_cast<char*>(command), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, sh, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(err[0]);
    errno = rc;
    return false;
  }
  set_child_group(pid);
  port.fd = in[1];
  port.pid = pid;
  port.errors_fd = err[0];
  if (!set_nonblocking(port.fd) || !set_nonblocking(port.errors_fd)) {
    end_command(port);
    ::close(port.fd), ::close(port.errors_fd);
    port = Port{};
    set_child_group(0);
    return false;
  }
  return true;
}

}  // namespace

bool open_port(int n, Port& port) {
  port = Port{};
  port.timeout_ms = timeout_ms();
  if (n < 1 || n > 3) return false;
  char var[] = "FLOPPYJACKET_LPT0";
  var[sizeof var - 2] = static_cast<char>('0' + n);
  const char* where = std::getenv(var);
  if (where != nullptr && where[0] == '|') return open_pipe(where + 1, port);
  // Without blocking: a fifo without a reader fails at once (ENXIO).
  if (where != nullptr && where[0] != '\0') {
    port.fd = open_nonblocking(where, O_CREAT | O_TRUNC);
    return port.fd >= 0;
  }
  char lp[16], usb[24];
  std::snprintf(lp, sizeof lp, "/dev/lp%d", n - 1);
  std::snprintf(usb, sizeof usb, "/dev/usb/lp%d", n - 1);
  port.fd = open_nonblocking(lp, 0);
  if (port.fd < 0) port.fd = open_nonblocking(usb, 0);
  return port.fd >= 0;
}

bool write_port(Port& port, const char* bytes, size_t n) {
  if (port.fd < 0 || port.stuck) return false;
  auto deadline = Clock::now() + std::chrono::milliseconds(port.timeout_ms);
  bool shown = false, ready = false;
  while (n > 0) {
    ssize_t k = ::write(port.fd, bytes, n);
    if (k > 0) {
      bytes += k;
      n -= static_cast<size_t>(k);
      deadline = Clock::now() + std::chrono::milliseconds(port.timeout_ms);
      ready = false;
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    int left = ms_left(deadline);
    if (left == 0) {
      port.stuck = true;
      errno = ETIMEDOUT;
      return false;
    }
    if (!shown) show_screen();  // the working notice stays up while we wait
    shown = true;
    // A device that says it is ready and then refuses is asked again a
    // little later, not in a spin.
    ready = wait_port(port, !ready, ready ? (left < 10 ? left : 10) : left);
  }
  return true;
}

bool close_port(Port& port) {
  bool ok = true;
  if (port.fd >= 0 && ::close(port.fd) != 0 && errno != EINTR) ok = false;
  port.fd = -1;
  if (port.pid > 0) {
    show_screen();
    int status = 0;
    if (port.stuck || !wait_command(port, port.timeout_ms, status)) {
      end_command(port);
      ok = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
    }
    set_child_group(0);
    port.pid = -1;
    drain_errors(port);  // what is there now; a child left behind may hold the pipe
  }
  if (port.errors_fd >= 0) ::close(port.errors_fd);
  port.errors_fd = -1;
  if (!port.errors.empty()) {
    if (port.errors.back() != '\n') port.errors += '\n';
    tell_after_screen(port.errors);
    port.errors.clear();
  }
  return ok;
}

}  // namespace dos
