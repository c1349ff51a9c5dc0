// Printer ports: a device, a file or a pipe into a shell command.
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

extern char** environ;

namespace dos {

namespace {

// The command of the pipe that is open, for end_printer_command.
volatile sig_atomic_t running_command = 0;

int open_existing(const char* path) {
  int fd;
  do fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC); while (fd < 0 && errno == EINTR);
  return fd;
}

// The command's standard input is the pipe, its standard output is thrown
// away (a spooler's chatter would land on the screen), its standard error is
// the program's. It starts with SIGPIPE at its default, whatever ours is,
// in a process group of its own, so that it can be ended with all it runs.
bool open_pipe(const char* command, Port& port) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, ended as one
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char sh[] = "/bin/sh", c[] = "-c";
  char* argv[] = {sh, c, const_cast<char*>(command), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, sh, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  port.fd = fds[1];
  port.pid = pid;
  running_command = pid;
  return true;
}

}  // namespace

bool open_port(int n, Port& port) {
  port = Port{};
  if (n < 1 || n > 3) return false;
  char var[] = "FLOPPYJACKET_LPT0";
  var[sizeof var - 2] = static_cast<char>('0' + n);
  const char* where = std::getenv(var);
  if (where != nullptr && where[0] == '|') return open_pipe(where + 1, port);
  if (where != nullptr && where[0] != '\0') {
    do port.fd = ::open(where, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    while (port.fd < 0 && errno == EINTR);
    return port.fd >= 0;
  }
  char lp[16], usb[24];
  std::snprintf(lp, sizeof lp, "/dev/lp%d", n - 1);
  std::snprintf(usb, sizeof usb, "/dev/usb/lp%d", n - 1);
  port.fd = open_existing(lp);
  if (port.fd < 0) port.fd = open_existing(usb);
  return port.fd >= 0;
}

bool close_port(Port& port) {
  bool ok = true;
  if (port.fd >= 0 && ::close(port.fd) != 0 && errno != EINTR) ok = false;
  port.fd = -1;
  if (port.pid > 0) {
    show_screen();  // the command may take its time
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(port.pid, &status, 0)) < 0 && errno == EINTR) show_screen();  // a resize, or fg
    if (r != port.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    port.pid = -1;
    running_command = 0;
  }
  return ok;
}

void end_printer_command() {
  pid_t pid = running_command;
  if (pid > 0) ::kill(-pid, SIGTERM);
}

}  // namespace dos
