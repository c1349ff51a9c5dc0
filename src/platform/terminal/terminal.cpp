// The terminal backend. It keeps what the terminal shows (the cells, the
// pen, the cursor), has the painter (painter.h) make each frame from it in
// the terminal description's strings, and sends the frame in one write().
// ncurses is kept for the terminal description and for reading keys, and
// never draws.
//
// The terminal is given back on every way out: at exit, and from the signal
// handlers (sighandl.h), from the bytes prepared here.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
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
#include <ncursesw/term.h>
#undef bell  // a terminfo name, and Display's call

#include "platform/terminal/curses_loader.h"
#include "platform/terminal/keydecode.h"
#include "platform/terminal/painter.h"
#include "base/screen.h"
#include "platform/process/sighandl.h"

namespace dos {

namespace {

// A string capability of the current description, or null.
const char* cap(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void copy_into(char* buf, size_t& len, size_t size, const std::string& s) {
  len = s.size() < size ? s.size() : 0;
  std::memcpy(buf, s.data(), len);
}

// ncurses needs a UTF-8 character type to read typed characters.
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

class Tty final : public TerminalBackend {
 public:
  TerminalFault open() {
    if (!open_output()) return TerminalFault::no_controlling_terminal;
    if (!can_draw()) {
      close_output();
      return curses_load_error() ? TerminalFault::no_library : TerminalFault::cannot_draw;
    }
    if (!start_keys()) {
      close_output();
      return TerminalFault::cannot_draw;
    }
    read_caps();
    prepare_handover();  // ncurses has sent what takes the terminal
    h().active = 1;
    check_size();
    return TerminalFault::none;
  }

  void present() override {
    if (!h().active) return;
    service();
    if (too_small_) {
      show_too_small();
      return;
    }
    out_.clear();
    paint_frame(shown_, screen(), caps_, &out_);
    if (!out_.empty()) flush();
  }

  void bell() override {
    if (!h().active) return;
    std::string b;
    const char* bel = cap("bel");
    append_cap(b, bel ? bel : "\a");
    write_all(h().fd, b.data(), b.size());
  }

  void restore() override {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    give_terminal_back();
    restore_signal_handlers();
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  int next_key() override {
    for (;;) {
      if (!queue_.empty()) {
        int c = queue_.front();
        queue_.pop_front();
        return c;
      }
      if (!h().active) return kEsc;
      if (h().resized || h().redraw) present();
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
      struct pollfd p[2] = {{0, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int n = ::poll(p, 2, -1);
      if (n < 0) continue;  // a signal: see to it above
      if (p[1].revents & POLLIN) {
        char buf[64];
        while (::read(wake_[0], buf, sizeof buf) > 0) {
        }
      }
      // The terminal hung up (what it still held was read above): end as a
      // hang-up ends a program, even where no SIGHUP reaches us.
      if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) die_of_signal(SIGHUP);
    }
  }

 private:
  static TerminalHandover& h() { return handover(); }

  // Drawing goes to standard output when it is the terminal, else to the
  // controlling terminal itself. Without a controlling terminal there is
  // nothing to draw on: no Ctrl-C, no resize, no job control would reach us.
  bool open_output() {
    int ctty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ctty < 0) return false;
    int fd = ctty;
    if (isatty(1)) {
      fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
      ::close(ctty);
    }
    if (fd < 0) return false;
    file_ = fdopen(fd, "w");
    if (!file_) {
      ::close(fd);
      return false;
    }
    h().fd = fd;
    return true;
  }

  void close_output() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    h().fd = -1;
  }

  // A description that exists and can move the cursor.
  bool can_draw() {
    int err = 0;
    if (setupterm(nullptr, h().fd, &err) != OK) return false;
    bool ok = cap("cup") != nullptr && !tigetflag("hc") && !tigetflag("gn");
    del_curterm(cur_term);
    return ok;
  }

  // ncurses reads the keys; its own screen is never refreshed, so it never
  // draws.
  bool start_keys() {
    if (tcgetattr(h().fd, &h().shell_mode) != 0) return false;
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    h().wake = wake_[1];
    // Our handlers go in first, so ncurses installs none of its own.
    install_signal_handlers(true);
    use_utf8();
    set_escdelay(25);  // a lone Esc is read quickly
    scr_ = newterm(nullptr, file_, stdin);
    if (!scr_) {
      restore_signal_handlers();
      return false;
    }
    set_term(scr_);
    cbreak();
    noecho();
    nonl();  // Enter reads as CR (13)
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    wnoutrefresh(stdscr);  // nothing to refresh when a key is read
    // Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-O are keys, not flow control or
    // line editing; Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals.
    struct termios t;
    if (tcgetattr(h().fd, &t) == 0) {
      t.c_iflag &= ~static_cast<tcflag_t>(IXON);
      t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
      tcsetattr(h().fd, TCSADRAIN, &t);
    }
    def_prog_mode();
    tcgetattr(h().fd, &h().prog_mode);
    return true;
  }

  void read_caps() {
    TermCaps& c = caps_;
    c.cup = cap("cup"), c.hpa = cap("hpa");
    c.cuf = cap("cuf"), c.cuf1 = cap("cuf1"), c.cub = cap("cub"), c.cub1 = cap("cub1");
    c.cuu = cap("cuu"), c.cuu1 = cap("cuu1"), c.cud = cap("cud"), c.cud1 = cap("cud1");
    c.setaf = cap("setaf"), c.setab = cap("setab"), c.sgr0 = cap("sgr0");
    c.bold = cap("bold"), c.blink = cap("blink"), c.rev = cap("rev");
    c.el = cap("el"), c.ech = cap("ech"), c.clear = cap("clear");
    c.civis = cap("civis"), c.cnorm = cap("cnorm"), c.ss = cap("Ss");
    c.bce = tigetflag("bce") > 0, c.xenl = tigetflag("xenl") > 0, c.am = tigetflag("am") > 0;
    int n = tigetnum("colors");
    c.colours = !c.setaf || !c.setab ? 0 : n >= 16 ? 16 : n >= 8 ? 8 : 0;
  }

  // The bytes that give the terminal back (the terminal's own attributes
  // and cursor, keypad off, the normal screen; where there is no alternate
  // screen, a cleared one) and take it again.
  void prepare_handover() {
    std::string leave, enter;
    const char *smcup = cap("smcup"), *rmcup = cap("rmcup");
    append_cap(leave, caps_.sgr0);
    append_cap(leave, cap("Se"));
    append_cap(leave, caps_.cnorm);
    append_cap(leave, cap("rmkx"));
    if (smcup && rmcup) {
      append_cap(leave, rmcup);
    } else {
      append_cap(leave, caps_.clear);
    }
    if (smcup && rmcup) append_cap(enter, smcup);
    append_cap(enter, cap("smkx"));
    copy_into(h().leave, h().leave_len, sizeof h().leave, leave);
    copy_into(h().enter, h().enter_len, sizeof h().enter, enter);
  }

  // Acts on a resize or a return from the background.
  void service() {
    if (h().resized) {
      h().resized = 0;
      check_size();
    }
    if (h().redraw) {
      h().redraw = 0;
      shown_.pen_known = false;  // the shell had the terminal meanwhile
      shown_.shape = -1;
      shown_.fresh = true;
      small_shown_ = false;
    }
  }

  void check_size() {
    struct winsize ws {};
    if (ioctl(h().fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      shown_.rows = ws.ws_row, shown_.cols = ws.ws_col;
    too_small_ = shown_.rows < kRows || shown_.cols < kColumns;
    shown_.fresh = true;  // a terminal rewraps its lines when resized
    small_shown_ = false;
    shown_.x = shown_.y = 0;
  }

  void show_too_small() {
    if (small_shown_) return;
    char msg[96];
    std::snprintf(msg, sizeof msg, "floppyjacket needs an 80\u00d725 terminal; this one is %d\u00d7%d.", shown_.cols,
                  shown_.rows);
    out_.clear();
    paint_message(shown_, caps_, msg, &out_);
    small_shown_ = true;
    flush();
  }

  void flush() {
    write_all(h().fd, out_.data(), out_.size());
    out_.clear();
  }

  FILE* file_ = nullptr;
  SCREEN* scr_ = nullptr;
  int wake_[2] = {-1, -1};
  TermCaps caps_;
  bool too_small_ = false, small_shown_ = false;
  TermShown shown_;  // what the terminal shows
  std::string out_;  // the frame being made
  KeyDecoder decoder_;
  std::deque<int> queue_;
};

}  // namespace

std::unique_ptr<TerminalBackend> open_terminal(TerminalFault& fault) {
  static bool opened = false;
  fault = TerminalFault::none;
  if (opened) return nullptr;
  auto tty = std::make_unique<Tty>();
  fault = tty->open();
  if (fault != TerminalFault::none) return nullptr;
  opened = true;
  return tty;
}

}  // namespace dos
