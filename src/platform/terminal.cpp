// The terminal backend on ncursesw: the screen model drawn on the terminal's
// alternate screen (ncurses sends only the cells that changed), and the
// terminal's keys decoded into DOS key codes.
//
// The terminal is given back on every way out: at exit, and from the signal
// handlers of SIGINT, SIGTERM and SIGHUP (which then let the signal kill the
// program) and SIGTSTP (which stops it; SIGCONT takes the terminal again and
// has the screen redrawn). The handlers only write prepared bytes and set
// terminal modes, which is safe in a handler; all drawing happens in the
// program's own flow, woken through a pipe.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/screen.h"

namespace dos {

namespace {

// What the signal handlers need, prepared beforehand.
struct SignalState {
  volatile sig_atomic_t active = 0;   // the terminal is ours
  volatile sig_atomic_t resized = 0;  // SIGWINCH seen
  volatile sig_atomic_t redraw = 0;   // SIGCONT seen: redraw everything
  int tty_fd = -1;
  int wake[2] = {-1, -1};  // self-pipe that wakes the key loop
  struct termios shell_mode {}, prog_mode {};
  char leave[256] = {};  // bytes that give the screen back
  size_t leave_len = 0;
  char enter[256] = {};  // bytes that take it again
  size_t enter_len = 0;
};
SignalState g;

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w, n -= static_cast<size_t>(w);
  }
}

void wake_up() {
  int saved = errno;
  char b = 1;
  if (::write(g.wake[1], &b, 1) < 0) {
  }  // a full pipe is awake already
  errno = saved;
}

void give_back_in_handler() {
  write_all(g.tty_fd, g.leave, g.leave_len);
  tcsetattr(g.tty_fd, TCSADRAIN, &g.shell_mode);
}

void on_fatal(int sig) {
  if (g.active) {
    g.active = 0;
    give_back_in_handler();
  }
  signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);
}

void on_continue(int) {
  int saved = errno;
  if (g.active) {
    tcsetattr(g.tty_fd, TCSADRAIN, &g.prog_mode);
    write_all(g.tty_fd, g.enter, g.enter_len);
    g.redraw = 1;
    wake_up();
  }
  errno = saved;
}

void install(int sig, void (*handler)(int));

void on_stop(int sig) {
  int saved = errno;
  if (g.active) give_back_in_handler();
  signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);  // stops here; SIGCONT takes the terminal again
  install(sig, on_stop);
  errno = saved;
}

void on_resize(int) {
  g.resized = 1;
  wake_up();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a waiting poll() wakes up
  sigaction(sig, &sa, nullptr);
}

void install_unless_ignored(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  install(sig, handler);
}

void append_cap(char* buf, size_t& len, size_t cap, const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(s);
  if (len + n >= cap) return;
  std::memcpy(buf + len, s, n);
  len += n;
}

// ncurses needs a UTF-8 character type to draw and read the look-alikes.
void use_utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  if (cs && std::strcmp(cs, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

bool map_key(int k, TermKey& out) {
  if (k >= KEY_F(1) && k <= KEY_F(12)) {
    out = static_cast<TermKey>(static_cast<int>(TermKey::F1) + (k - KEY_F(1)));
    return true;
  }
  switch (k) {
    case KEY_HOME: case KEY_A1: case KEY_FIND: out = TermKey::Home; return true;
    case KEY_UP: out = TermKey::Up; return true;
    case KEY_PPAGE: case KEY_A3: out = TermKey::PgUp; return true;
    case KEY_LEFT: out = TermKey::Left; return true;
    case KEY_RIGHT: out = TermKey::Right; return true;
    case KEY_END: case KEY_C1: case KEY_SELECT: out = TermKey::End; return true;
    case KEY_DOWN: out = TermKey::Down; return true;
    case KEY_NPAGE: case KEY_C3: out = TermKey::PgDn; return true;
    case KEY_IC: out = TermKey::Ins; return true;
    case KEY_DC: out = TermKey::Del; return true;
    case KEY_BACKSPACE: out = TermKey::Backspace; return true;
    case KEY_ENTER: out = TermKey::Enter; return true;
    default: return false;
  }
}

class Tty;
Tty* g_tty = nullptr;

class Tty {
 public:
  bool open() {
    // Drawing goes to standard output when it is the terminal, else to the
    // controlling terminal itself; keys come from standard input.
    if (isatty(1)) {
      out_ = fdopen(dup(1), "w");
    } else {
      out_ = std::fopen("/dev/tty", "w");
    }
    if (!out_) return false;
    g.tty_fd = fileno(out_);
    if (tcgetattr(g.tty_fd, &g.shell_mode) != 0) return close_out();
    if (pipe(g.wake) != 0) return close_out();
    for (int fd : g.wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);

    // Our handlers go in first, so ncurses installs none of its own.
    // A signal ignored from the start (nohup, a background job) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) install_unless_ignored(sig, on_fatal);
    install_unless_ignored(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    install(SIGWINCH, on_resize);

    use_utf8();
    set_escdelay(25);  // a lone Esc is read quickly
    scr_ = newterm(nullptr, out_, stdin);
    if (!scr_) {
      uninstall();
      return close_out();
    }
    set_term(scr_);
    cbreak();
    noecho();
    nonl();  // Enter reads as CR (13)
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-O are keys, not flow control or
    // line editing; Ctrl-C and Ctrl-Z keep their signals.
    struct termios t;
    if (tcgetattr(g.tty_fd, &t) == 0) {
      t.c_iflag &= ~static_cast<tcflag_t>(IXON);
      t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
      tcsetattr(g.tty_fd, TCSADRAIN, &t);
    }
    def_prog_mode();
    tcgetattr(g.tty_fd, &g.prog_mode);

    colours_ = 0;
    if (has_colors() && start_color() == OK) {
      colours_ = COLORS >= 16 && COLOR_PAIRS > pairs_needed(16) ? 16 : COLORS >= 8 ? 8 : 0;
      if (colours_ == 8 && COLOR_PAIRS <= pairs_needed(8)) colours_ = 0;
      int n = colours_ >= 16 ? 16 : 8;
      for (int p = 1; p <= pairs_needed(colours_); ++p) init_pair(static_cast<short>(p), static_cast<short>(p % n), static_cast<short>(p / n));
    }

    g.leave_len = g.enter_len = 0;
    append_cap(g.leave, g.leave_len, sizeof g.leave, "sgr0");
    append_cap(g.leave, g.leave_len, sizeof g.leave, "cnorm");
    append_cap(g.leave, g.leave_len, sizeof g.leave, "rmkx");
    append_cap(g.leave, g.leave_len, sizeof g.leave, "rmcup");
    append_cap(g.enter, g.enter_len, sizeof g.enter, "smcup");
    append_cap(g.enter, g.enter_len, sizeof g.enter, "smkx");

    g_tty = this;
    g.active = 1;
    check_size();
    return true;
  }

  void present() {
    if (!g.active) return;
    service();
    if (too_small_) {
      show_too_small();
      return;
    }
    const Screen& s = screen();
    for (int y = 1; y <= kRows; ++y)
      for (int x = 1; x <= kColumns; ++x) {
        const Cell& c = s.at(x, y);
        TermStyle st = map_attribute(c.attr, colours_);
        wchar_t wc[2] = {st.blank ? L' ' : static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
        attr_t a = A_NORMAL;
        if (st.bold) a |= A_BOLD;
        if (st.blink) a |= A_BLINK;
        if (st.reverse) a |= A_REVERSE;
        cchar_t cc;
        setcchar(&cc, wc, a, static_cast<short>(st.pair), nullptr);
        mvwadd_wch(stdscr, y - 1, x - 1, &cc);
      }
    set_cursor(s.cursor_shape == 0 ? 0 : s.cursor_shape == 1 ? 2 : 1);
    wmove(stdscr, s.cur_y - 1, s.cur_x - 1);
    wrefresh(stdscr);
  }

  void bell() {
    if (g.active) beep();
  }

  void restore() {
    if (!g.active) return;
    sigset_t all, old;
    sigemptyset(&all);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&all, sig);
    sigprocmask(SIG_BLOCK, &all, &old);
    g.active = 0;
    endwin();
    tcsetattr(g.tty_fd, TCSADRAIN, &g.shell_mode);
    uninstall();
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  int next_key() {
    for (;;) {
      if (!queue_.empty()) {
        int c = queue_.front();
        queue_.pop_front();
        return c;
      }
      if (!g.active) return 27;
      if (service()) present();
      wint_t wc;
      int r;
      while ((r = wget_wch(stdscr, &wc)) != ERR) {
        TermKey k;
        if (r == KEY_CODE_YES) {
          if (map_key(static_cast<int>(wc), k)) decoder_.feed_key(k, queue_);
        } else {
          decoder_.feed_char(static_cast<char32_t>(wc), queue_);
        }
      }
      decoder_.idle(queue_);
      if (too_small_) queue_.clear();  // keys typed at the message mean nothing
      if (!queue_.empty()) continue;
      struct pollfd p[2] = {{0, POLLIN, 0}, {g.wake[0], POLLIN, 0}};
      int n = ::poll(p, 2, -1);
      if (n < 0) continue;  // a signal: see to it above
      if (p[1].revents & POLLIN) {
        char buf[64];
        while (::read(g.wake[0], buf, sizeof buf) > 0) {
        }
      }
      // The terminal hung up (what it still held was read above): end as a
      // hang-up ends a program, even where no SIGHUP reaches us.
      if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        on_fatal(SIGHUP);
        return 27;
      }
    }
  }

 private:
  bool close_out() {
    if (out_) std::fclose(out_);
    out_ = nullptr;
    g.tty_fd = -1;
    return false;
  }

  static void uninstall() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH}) {
      struct sigaction cur {};
      if (sigaction(sig, nullptr, &cur) == 0 && cur.sa_handler != SIG_IGN) signal(sig, SIG_DFL);
    }
  }

  // Acts on a resize or a return from the background; true when the whole
  // screen must be drawn again.
  bool service() {
    bool again = false;
    if (g.resized) {
      g.resized = 0;
      check_size();
      again = true;
    }
    if (g.redraw) {
      g.redraw = 0;
      cursor_ = -1;  // the terminal's cursor was shown meanwhile
      clearok(curscr, TRUE);
      again = true;
    }
    return again;
  }

  void check_size() {
    struct winsize ws {};
    if (ioctl(g.tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resize_term(ws.ws_row, ws.ws_col);
    too_small_ = LINES < kRows || COLS < kColumns;
    werase(stdscr);
    clearok(curscr, TRUE);
  }

  void show_too_small() {
    char msg[96];
    std::snprintf(msg, sizeof msg, "floppyjacket needs an 80\u00d725 terminal; this one is %d\u00d7%d.", COLS, LINES);
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    wchar_t w[96];
    size_t n = mbstowcs(w, msg, 95);
    if (n == static_cast<size_t>(-1)) n = 0;
    w[n] = 0;
    mvwaddwstr(stdscr, 0, 0, w);
    set_cursor(0);
    wrefresh(stdscr);
  }

  void set_cursor(int want) {
    if (want == cursor_) return;
    if (cursor_ == -1) curs_set(want == 1 ? 0 : 1);  // ncurses' idea may be stale
    curs_set(want);
    cursor_ = want;
  }

  FILE* out_ = nullptr;
  SCREEN* scr_ = nullptr;
  int colours_ = 0;
  int cursor_ = -1;
  bool too_small_ = false;
  KeyDecoder decoder_;
  std::deque<int> queue_;
};

class TtyDisplay : public Display {
 public:
  explicit TtyDisplay(Tty* t) : t_(t) {}
  void present() override { t_->present(); }
  void bell() override { t_->bell(); }
  void restore() override { t_->restore(); }

 private:
  Tty* t_;
};

class TtyKeys : public KeySource {
 public:
  explicit TtyKeys(Tty* t) : t_(t) {}
  int next_key() override { return t_->next_key(); }

 private:
  Tty* t_;
};

}  // namespace

Terminal open_terminal() {
  static Tty tty;
  if (g_tty || !tty.open()) return {};
  return {std::make_unique<TtyDisplay>(&tty), std::make_unique<TtyKeys>(&tty)};
}

}  // namespace dos
