// The terminal backend. The screen model is drawn by a painter of its own:
// it keeps what the terminal shows (the cells, the pen, the cursor), sends
// only the cells that changed with the terminal description's strings, and
// sends each frame in one write(). ncurses is kept for the terminal
// description and for reading keys, and never draws.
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

#include "platform/terminal/colours.h"
#include "platform/cp437.h"
#include "platform/terminal/keydecode.h"
#include "platform/screen.h"
#include "platform/terminal/sighandl.h"

namespace dos {

namespace {

// A string capability of the current description, or null.
const char* cap(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Appends a capability's text without its padding ("$<5>"): the terminals
// this draws on keep up by themselves.
void append_cap(std::string& out, const char* s) {
  if (!s) return;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end) {
        s = end;
        continue;
      }
    }
    out += *s;
  }
}

size_t utf8_length(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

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

// The strings of the terminal description the painter uses.
struct Caps {
  const char *cup, *cuf, *cuf1, *setaf, *setab, *sgr0, *bold, *blink, *rev;
  const char *el, *ech, *clear, *civis, *cnorm, *ss, *se, *smcup, *rmcup, *smkx, *rmkx, *bel;
  bool bce, xenl, am;
  int colours;
};

// The terminal's attributes at one time.
struct Pen {
  int fg = -1, bg = -1;  // -1: the terminal's own
  bool bold = false, blink = false, rev = false;
};

class Tty final : public TerminalBackend {
 public:
  TerminalFault open() {
    if (!open_output()) return TerminalFault::no_controlling_terminal;
    if (!can_draw()) {
      close_output();
      return TerminalFault::cannot_draw;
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
    const Screen& s = screen();
    int shape = s.cursor_shape;
    if (!fresh_ && std::memcmp(shown_, s.cells, sizeof shown_) == 0 && shape == shape_shown_ &&
        (shape == _NOCURSOR || (tx_ == s.cur_x && ty_ == s.cur_y)))
      return;  // nothing to send
    out_.clear();
    if (fresh_) start_frame();
    for (int y = 1; y <= kRows; ++y) paint_row(s, y);
    fresh_ = false;
    place_cursor(s);
    flush();
  }

  void bell() override {
    if (!h().active) return;
    std::string b;
    append_cap(b, caps_.bel ? caps_.bel : "\a");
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
    Caps& c = caps_;
    c.cup = cap("cup"), c.cuf = cap("cuf"), c.cuf1 = cap("cuf1");
    c.setaf = cap("setaf"), c.setab = cap("setab"), c.sgr0 = cap("sgr0");
    c.bold = cap("bold"), c.blink = cap("blink"), c.rev = cap("rev");
    c.el = cap("el"), c.ech = cap("ech"), c.clear = cap("clear");
    c.civis = cap("civis"), c.cnorm = cap("cnorm"), c.ss = cap("Ss"), c.se = cap("Se");
    c.smcup = cap("smcup"), c.rmcup = cap("rmcup"), c.smkx = cap("smkx"), c.rmkx = cap("rmkx");
    c.bel = cap("bel");
    c.bce = tigetflag("bce") > 0, c.xenl = tigetflag("xenl") > 0, c.am = tigetflag("am") > 0;
    int n = tigetnum("colors");
    c.colours = !c.setaf || !c.setab ? 0 : n >= 16 ? 16 : n >= 8 ? 8 : 0;
  }

  // The bytes that give the terminal back (the terminal's own attributes
  // and cursor, keypad off, the normal screen; where there is no alternate
  // screen, a cleared one) and take it again.
  void prepare_handover() {
    std::string leave, enter;
    append_cap(leave, caps_.sgr0);
    append_cap(leave, caps_.se);
    append_cap(leave, caps_.cnorm);
    append_cap(leave, caps_.rmkx);
    if (caps_.smcup && caps_.rmcup) {
      append_cap(leave, caps_.rmcup);
    } else {
      append_cap(leave, caps_.clear);
    }
    if (caps_.smcup && caps_.rmcup) append_cap(enter, caps_.smcup);
    append_cap(enter, caps_.smkx);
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
      pen_known_ = false;  // the shell had the terminal meanwhile
      shape_shown_ = -1;
      fresh_ = true;
      small_shown_ = false;
    }
  }

  void check_size() {
    struct winsize ws {};
    if (ioctl(h().fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) rows_ = ws.ws_row, cols_ = ws.ws_col;
    too_small_ = rows_ < kRows || cols_ < kColumns;
    fresh_ = true;  // a terminal rewraps its lines when resized
    small_shown_ = false;
    tx_ = ty_ = 0;
  }

  void show_too_small() {
    if (small_shown_) return;
    char msg[96];
    std::snprintf(msg, sizeof msg, "floppyjacket needs an 80\u00d725 terminal; this one is %d\u00d7%d.", cols_, rows_);
    out_.clear();
    append_cap(out_, caps_.sgr0);
    pen_ = Pen{};
    pen_known_ = true;
    append_cap(out_, caps_.clear);
    out_ += msg;
    if (shape_shown_ != _NOCURSOR) append_cap(out_, caps_.civis);
    shape_shown_ = _NOCURSOR;
    tx_ = ty_ = 0;
    small_shown_ = true;
    fresh_ = true;
    flush();
  }

  // The whole screen is to be drawn: clear it first. Where erasing paints
  // in the pen's background, the screen is then blank light grey on black,
  // as the model starts; elsewhere every cell is drawn.
  void start_frame() {
    const Cell blank{' ', LIGHTGRAY};
    TermStyle st = map_attribute(blank.attr, caps_.colours);
    bool erase_fills = caps_.bce && caps_.clear;
    if (erase_fills) {
      set_pen(st, true);
    } else {
      append_cap(out_, caps_.sgr0);
      pen_ = Pen{};
      pen_known_ = true;
    }
    append_cap(out_, caps_.clear);
    tx_ = ty_ = 1;
    for (auto& row : shown_)
      for (auto& c : row) c = blank;
    fresh_ = !erase_fills;
  }

  struct Look {
    TermStyle st;
    char32_t ch;
    bool blank;  // only the background shows
  };
  Look look(const Cell& c) const {
    Look l;
    l.st = map_attribute(c.attr, caps_.colours);
    l.ch = l.st.blank ? U' ' : cp437_to_unicode(c.ch);
    l.blank = (l.ch == U' ' || l.ch == 0xA0) && !l.st.reverse;
    return l;
  }

  // Whether a cell of this look can be drawn with the pen as it is.
  bool pen_fits(const Look& l) const {
    if (!pen_known_) return false;
    bool colour = caps_.colours > 0;
    if (l.blank) return !pen_.rev && (!colour || pen_.bg == l.st.bg);
    return pen_.bold == l.st.bold && pen_.blink == l.st.blink && pen_.rev == l.st.reverse &&
           (!colour || (pen_.fg == l.st.fg && pen_.bg == l.st.bg));
  }

  void set_pen(const TermStyle& st, bool blank) {
    bool colour = caps_.colours > 0;
    if (blank && pen_known_ && !pen_.rev) {
      if (colour && pen_.bg != st.bg) put_param(caps_.setab, st.bg), pen_.bg = st.bg;
      return;
    }
    bool bold = blank ? false : st.bold, blink = blank ? false : st.blink;
    if (!pen_known_ || (pen_.bold && !bold) || (pen_.blink && !blink) || (pen_.rev && !st.reverse)) {
      append_cap(out_, caps_.sgr0);
      pen_ = Pen{};
      pen_known_ = true;
    }
    if (bold && !pen_.bold) append_cap(out_, caps_.bold), pen_.bold = true;
    if (blink && !pen_.blink) append_cap(out_, caps_.blink), pen_.blink = true;
    if (st.reverse && !pen_.rev) append_cap(out_, caps_.rev), pen_.rev = true;
    if (colour) {
      if (!blank && pen_.fg != st.fg) put_param(caps_.setaf, st.fg), pen_.fg = st.fg;
      if (pen_.bg != st.bg) put_param(caps_.setab, st.bg), pen_.bg = st.bg;
    }
  }

  void put_param(const char* s, int a) {
    if (s) append_cap(out_, tiparm(s, a));
  }

  size_t param_length(const char* s, int a) const { return s ? std::strlen(tiparm(s, a)) : 1000; }

  void paint_row(const Screen& s, int y) {
    for (int x = 1; x <= kColumns; ++x) {
      const Cell& want = s.at(x, y);
      if (!fresh_ && shown_[y - 1][x - 1] == want) continue;
      // The bottom right cell of a terminal that scrolls when it is written
      // is left alone.
      if (y == rows_ && x == cols_ && caps_.am && !caps_.xenl) {
        shown_[y - 1][x - 1] = want;
        continue;
      }
      Look l = look(want);
      if (l.blank && erase_run(s, x, y, l)) continue;
      move_to(s, x, y);
      draw(want, l, x, y);
    }
  }

  // Erases a run of at least 8 blanks of one background from (x, y) where
  // erasing paints in the pen's background; x is then the run's last cell.
  bool erase_run(const Screen& s, int& x, int y, const Look& first) {
    if (!caps_.bce) return false;
    int end = x;
    while (end < kColumns) {
      Look n = look(s.at(end + 1, y));
      if (!n.blank || n.st.bg != first.st.bg) break;
      ++end;
    }
    int run = end - x + 1;
    if (run < 8) return false;
    bool to_edge = end == kColumns && cols_ == kColumns && caps_.el;
    if (!to_edge && !caps_.ech) return false;
    move_to(s, x, y);
    set_pen(first.st, true);
    if (to_edge) {
      append_cap(out_, caps_.el);
    } else {
      put_param(caps_.ech, run);
    }
    for (int i = x; i <= end; ++i) shown_[y - 1][i - 1] = s.at(i, y);
    x = end;
    return true;
  }

  void draw(const Cell& want, const Look& l, int x, int y) {
    set_pen(l.st, l.blank);
    append_utf8(out_, l.ch);
    shown_[y - 1][x - 1] = want;
    tx_ = x < cols_ ? x + 1 : 0;  // past the last column: wherever it wraps
    ty_ = tx_ ? y : 0;
  }

  // Moves the terminal's cursor to (x, y) the cheapest way: not at all,
  // over the cells between when they are drawn as they are with the pen
  // as it is, a move right, or an address.
  void move_to(const Screen& s, int x, int y) {
    if (tx_ == x && ty_ == y) return;
    if (ty_ == y && tx_ > 0 && tx_ < x) {
      int gap = x - tx_;
      size_t right = gap == 1 && caps_.cuf1 ? std::strlen(caps_.cuf1) : param_length(caps_.cuf, gap);
      size_t over = 0;
      bool fits = !fresh_;
      for (int i = tx_; i < x && fits && over <= right; ++i) {
        Look l = look(s.at(i, y));
        fits = pen_fits(l);
        over += utf8_length(l.ch);
      }
      if (fits && over <= right) {
        for (int i = tx_; i < x; ++i) append_utf8(out_, look(s.at(i, y)).ch);
        tx_ = x;
        return;
      }
      if (right < 1000) {
        if (gap == 1 && caps_.cuf1) append_cap(out_, caps_.cuf1); else put_param(caps_.cuf, gap);
        tx_ = x;
        return;
      }
    }
    append_cap(out_, tiparm(caps_.cup, y - 1, x - 1));
    tx_ = x, ty_ = y;
  }

  // The cursor where the model has it, in its shape: hidden; or visible,
  // in the terminal's normal form first, then a steady block (_SOLIDCURSOR) or
  // a blinking underline (_NORMALCURSOR) where the terminal can shape it. The pen is left
  // as the cell under the cursor wants it, so that what is typed there next
  // costs its character alone.
  void place_cursor(const Screen& s) {
    int shape = s.cursor_shape;
    if (shape == _NOCURSOR) {
      if (shape_shown_ != _NOCURSOR) append_cap(out_, caps_.civis);
      shape_shown_ = _NOCURSOR;
      return;
    }
    move_to(s, s.cur_x, s.cur_y);
    Look under = look(s.at(s.cur_x, s.cur_y));
    if (!pen_fits(under)) set_pen(under.st, under.blank);
    if (shape_shown_ != shape) {
      append_cap(out_, caps_.cnorm);
      put_param(caps_.ss, shape == _SOLIDCURSOR ? 2 : 3);
      shape_shown_ = shape;
    }
  }

  void flush() {
    write_all(h().fd, out_.data(), out_.size());
    out_.clear();
  }

  FILE* file_ = nullptr;
  SCREEN* scr_ = nullptr;
  int wake_[2] = {-1, -1};
  Caps caps_{};
  int rows_ = kRows, cols_ = kColumns;
  bool too_small_ = false, small_shown_ = false;
  // What the terminal shows.
  Cell shown_[kRows][kColumns];
  bool fresh_ = true;  // nothing of it is known: draw it all
  Pen pen_;
  bool pen_known_ = false;
  int tx_ = 0, ty_ = 0;     // its cursor; 0 when not known
  int shape_shown_ = -1;    // its cursor's shape; -1 when not known
  std::string out_;         // the frame being made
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
