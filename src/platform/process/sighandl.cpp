// Signal handlers: only async-signal-safe calls (write, tcsetattr, kill,
// waitpid, nanosleep, unlinkat, sigaction, raise) happen in them; all drawing is left to the program's
// own flow, which the wake pipe rouses.
#include "platform/process/sighandl.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

namespace {

constexpr int kFatal[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kAll = 7;
const int kSignals[kAll] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
  bool replaced = false;
  struct sigaction old {};
};
Saved saved[kAll];

volatile sig_atomic_t child_group = 0;

// A registered temporary file; `used` is set only once the rest is filled.
struct Temporary {
  volatile sig_atomic_t used = 0;
  int dir_fd = -1;
  char name[256] = {};
};
constexpr int kTemporaries = 4;
Temporary temporaries[kTemporaries];

void sleep_ms(long ms) {
  struct timespec t = {0, ms * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// SIGTERM to the group; once it is empty, or a second later, SIGKILL for
// whatever is left of it (a command that ignores SIGTERM, a child that
// outlived its shell). The leader is our child and is reaped meanwhile.
void end_child_group() {
  pid_t g = child_group;
  if (g <= 0) return;
  child_group = 0;
  ::kill(-g, SIGTERM);
  for (int waited = 0; waited < 1000; waited += 10) {
    int status;
    while (::waitpid(g, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    if (::kill(-g, 0) != 0 && errno == ESRCH) return;
    sleep_ms(10);
  }
  ::kill(-g, SIGKILL);
}

void remove_temporaries() {
  for (Temporary& t : temporaries)
    if (t.used) {
      ::unlinkat(t.dir_fd, t.name, 0);
      t.used = 0;
    }
}

int slot_of(int sig) {
  for (int i = 0; i < kAll; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void wake_up() {
  int saved_errno = errno;
  char b = 1;
  if (::write(handover().wake, &b, 1) < 0) {
  }  // a full pipe is awake already
  errno = saved_errno;
}

void unblock(int sig) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

// Lets sig act as it would have before us: the handler we replaced (or the
// default) is put back and the signal raised again.
void raise_as_before(int sig) {
  int i = slot_of(sig);
  if (i >= 0 && saved[i].replaced) {
    sigaction(sig, &saved[i].old, nullptr);
    saved[i].replaced = false;
  } else {
    signal(sig, SIG_DFL);
  }
  unblock(sig);
  raise(sig);
}

void on_fatal(int sig) {
  int saved_errno = errno;
  remove_temporaries();
  end_child_group();
  errno = saved_errno;
  give_terminal_back();
  raise_as_before(sig);
}

void install(int sig, void (*handler)(int));

void on_stop(int sig) {
  int saved_errno = errno;
  TerminalHandover& h = handover();
  if (h.active) {
    write_all(h.fd, h.leave, h.leave_len);
    tcsetattr(h.fd, TCSADRAIN, &h.shell_mode);
  }
  struct sigaction mine {};
  sigaction(sig, nullptr, &mine);
  signal(sig, SIG_DFL);
  unblock(sig);
  raise(sig);  // stops here; SIGCONT takes the terminal again
  sigaction(sig, &mine, nullptr);
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  TerminalHandover& h = handover();
  if (h.active) {
    tcsetattr(h.fd, TCSADRAIN, &h.prog_mode);
    write_all(h.fd, h.enter, h.enter_len);
    h.redraw = 1;
    wake_up();
  }
  errno = saved_errno;
}

void on_resize(int) {
  handover().resized = 1;
  wake_up();
}

void install(int sig, void (*handler)(int)) {
  int i = slot_of(sig);
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // A second fatal signal waits until the first one's way out (which may
  // wait for the child group) is done.
  if (handler == on_fatal)
    for (int f : kFatal) sigaddset(&sa.sa_mask, f);
  sa.sa_flags = 0;  // no restart: a waiting poll() wakes up
  struct sigaction old {};
  if (sigaction(sig, &sa, &old) != 0) return;
  if (i >= 0 && !saved[i].replaced) {
    saved[i].old = old;
    saved[i].replaced = true;
  }
}

void install_unless_ignored(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  install(sig, handler);
}

}  // namespace

TerminalHandover& handover() {
  static TerminalHandover h;
  return h;
}

void give_terminal_back() {
  TerminalHandover& h = handover();
  if (!h.active) return;
  h.active = 0;
  write_all(h.fd, h.leave, h.leave_len);
  tcsetattr(h.fd, TCSADRAIN, &h.shell_mode);
}

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w, n -= static_cast<size_t>(w);
  }
}

void set_child_group(pid_t group) { child_group = group; }

int add_temporary_file(int dir_fd, const char* name) {
  size_t n = 0;
  while (name[n] != 0) ++n;
  for (int i = 0; i < kTemporaries; ++i) {
    Temporary& t = temporaries[i];
    if (t.used || n >= sizeof t.name) continue;
    t.dir_fd = dir_fd;
    for (size_t k = 0; k <= n; ++k) t.name[k] = name[k];
    t.used = 1;
    return i;
  }
  return -1;
}

FatalSignalsHeld::FatalSignalsHeld() {
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int f : kFatal) sigaddset(&fatal, f);
  sigprocmask(SIG_BLOCK, &fatal, &old_);
}

FatalSignalsHeld::~FatalSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void drop_temporary_file(int registration) {
  if (registration >= 0 && registration < kTemporaries) temporaries[registration].used = 0;
}

void install_signal_handlers(bool terminal) {
  handover();  // made before any handler can ask for it
  for (int sig : kFatal) install_unless_ignored(sig, on_fatal);
  if (!terminal) return;
  install_unless_ignored(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_resize);
}

namespace {

volatile sig_atomic_t interrupt_seen = 0;

void on_interrupt(int) { interrupt_seen = 1; }

}  // namespace

void note_interrupts() {
  struct sigaction old {};
  if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  install(SIGINT, on_interrupt);
}

bool interrupted() { return interrupt_seen != 0; }

void restore_signal_handlers() {
  for (int i = 0; i < kAll; ++i)
    if (saved[i].replaced) {
      sigaction(kSignals[i], &saved[i].old, nullptr);
      saved[i].replaced = false;
    }
}

void die_of_signal(int sig) {
  on_fatal(sig);
  // Only a handler that did not end the program comes back here.
  _exit(128 + sig);
}

}  // namespace dos
