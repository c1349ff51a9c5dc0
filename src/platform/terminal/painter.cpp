// The screen painter. It sends only the cells that changed, erases runs of
// blanks where the terminal can, keeps the pen as long as it fits, and
// moves the cursor whichever way costs the fewest bytes.
#include "platform/terminal/painter.h"

#include <cstring>

#define NCURSES_NOMACROS
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "base/cp437.h"
#include "platform/terminal/colours.h"

namespace dos {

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

namespace {

// One frame in the making.
struct Frame {
  TermShown& t;
  const Screen& s;
  const TermCaps& c;
  std::string& out;
};

void put_param(std::string& out, const char* s, int a) {
  if (s) append_cap(out, tiparm(s, a));
}

std::string param(const char* s, int a) {
  std::string out;
  put_param(out, s, a);
  return out;
}

struct Look {
  TermStyle st;
  char32_t ch;
  bool blank;  // only the background shows
};

Look look(const Frame& f, const Cell& cell) {
  Look l;
  l.st = map_attribute(cell.attr, f.c.colours);
  l.ch = l.st.blank ? U' ' : cp437_to_unicode(cell.ch);
  l.blank = (l.ch == U' ' || l.ch == 0xA0) && !l.st.reverse;
  return l;
}

// Whether a cell of this look can be drawn with the pen as it is.
bool pen_fits(const Frame& f, const Look& l) {
  const TermPen& p = f.t.pen;
  if (!f.t.pen_known) return false;
  bool colour = f.c.colours > 0;
  if (l.blank) return !p.rev && (!colour || p.bg == l.st.bg);
  return p.bold == l.st.bold && p.blink == l.st.blink && p.rev == l.st.reverse &&
         (!colour || (p.fg == l.st.fg && p.bg == l.st.bg));
}

void reset_pen(Frame& f) {
  append_cap(f.out, f.c.sgr0);
  f.t.pen = TermPen{};
  f.t.pen_known = true;
}

// Sets the pen for a cell of style st; for a blank only the background
// matters.
void set_pen(Frame& f, const TermStyle& st, bool blank) {
  TermPen& p = f.t.pen;
  bool colour = f.c.colours > 0;
  if (blank && f.t.pen_known && !p.rev) {
    if (colour && p.bg != st.bg) put_param(f.out, f.c.setab, st.bg), p.bg = st.bg;
    return;
  }
  bool bold = blank ? false : st.bold, blink = blank ? false : st.blink;
  if (!f.t.pen_known || (p.bold && !bold) || (p.blink && !blink) || (p.rev && !st.reverse)) reset_pen(f);
  if (bold && !p.bold) append_cap(f.out, f.c.bold), p.bold = true;
  if (blink && !p.blink) append_cap(f.out, f.c.blink), p.blink = true;
  if (st.reverse && !p.rev) append_cap(f.out, f.c.rev), p.rev = true;
  if (colour) {
    if (!blank && p.fg != st.fg) put_param(f.out, f.c.setaf, st.fg), p.fg = st.fg;
    if (p.bg != st.bg) put_param(f.out, f.c.setab, st.bg), p.bg = st.bg;
  }
}

// A move of n steps one way: n times the one-step string, or the string
// that takes a count, whichever is shorter. Empty when there is neither.
std::string steps(const char* one, const char* many, int n) {
  std::string by_one, by_count = param(many, n);
  if (one)
    for (int i = 0; i < n; ++i) append_cap(by_one, one);
  if (by_one.empty()) return by_count;
  if (by_count.empty() || by_one.size() <= by_count.size()) return by_one;
  return by_count;
}

// The cheapest bytes that take the cursor from column `from` to column `to`
// of row y, or false when the terminal has no way. Writing the cells
// between again is a way where the terminal shows them as wanted already
// and the pen draws them as they are.
bool along_row(const Frame& f, int y, int from, int to, std::string& how) {
  how.clear();
  if (from == to) return true;
  bool found = false;
  auto consider = [&](const std::string& s) {
    if (!s.empty() && (!found || s.size() < how.size())) how = s, found = true;
  };
  consider(param(f.c.hpa, to - 1));
  if (to > from) {
    consider(steps(f.c.cuf1, f.c.cuf, to - from));
    if (!f.t.fresh) {
      std::string over;
      bool fits = true;
      for (int x = from; x < to && fits; ++x) {
        const Cell& want = f.s.at(x, y);
        Look l = look(f, want);
        fits = f.t.cells[y - 1][x - 1] == want && pen_fits(f, l);
        append_utf8(over, l.ch);
      }
      if (fits) consider(over);
    }
  } else {
    consider(steps(f.c.cub1, f.c.cub, from - to));
  }
  return found;
}

// The cheapest bytes that take the cursor from row `from` to row `to` in
// its column, or false when the terminal has no way. A line feed is no
// such way: the tty may return the carriage with it.
bool along_column(const Frame& f, int from, int to, std::string& how) {
  how.clear();
  if (from == to) return true;
  if (to < from) {
    how = steps(f.c.cuu1, f.c.cuu, from - to);
  } else {
    const char* down = f.c.cud1 && std::strcmp(f.c.cud1, "\n") != 0 ? f.c.cud1 : nullptr;
    how = steps(down, f.c.cud, to - from);
  }
  return !how.empty();
}

// Moves the terminal's cursor to (x, y) the cheapest way: not at all; by
// moves along its row and column (over the cells between, back by
// backspaces, by a count); or by an address.
void move_to(Frame& f, int x, int y) {
  if (f.t.x == x && f.t.y == y) return;
  std::string best;
  append_cap(best, tiparm(f.c.cup, y - 1, x - 1));
  if (f.t.x > 0 && f.t.y > 0) {
    std::string down, across;
    if (along_column(f, f.t.y, y, down) && along_row(f, y, f.t.x, x, across) &&
        down.size() + across.size() < best.size())
      best = down + across;
  }
  f.out += best;
  f.t.x = x, f.t.y = y;
}

void draw(Frame& f, const Look& l, int x, int y) {
  set_pen(f, l.st, l.blank);
  append_utf8(f.out, l.ch);
  f.t.cells[y - 1][x - 1] = f.s.at(x, y);
  f.t.x = x < f.t.cols ? x + 1 : 0;  // past the last column: wherever it wraps
  f.t.y = f.t.x ? y : 0;
}

// Erases a run of at least 8 blanks of one background from (x, y) where
// erasing paints in the pen's background; x is then the run's last cell.
bool erase_run(Frame& f, int& x, int y, const Look& first) {
  if (!f.c.bce) return false;
  int end = x;
  while (end < kColumns) {
    Look n = look(f, f.s.at(end + 1, y));
    if (!n.blank || n.st.bg != first.st.bg) break;
    ++end;
  }
  int run = end - x + 1;
  if (run < 8) return false;
  bool to_edge = end == kColumns && f.t.cols == kColumns && f.c.el;
  if (!to_edge && !f.c.ech) return false;
  move_to(f, x, y);
  set_pen(f, first.st, true);
  if (to_edge) {
    append_cap(f.out, f.c.el);
  } else {
    put_param(f.out, f.c.ech, run);
  }
  for (int i = x; i <= end; ++i) f.t.cells[y - 1][i - 1] = f.s.at(i, y);
  x = end;
  return true;
}

void paint_row(Frame& f, int y) {
  for (int x = 1; x <= kColumns; ++x) {
    const Cell& want = f.s.at(x, y);
    if (!f.t.fresh && f.t.cells[y - 1][x - 1] == want) continue;
    // The bottom right cell of a terminal that scrolls when it is written
    // is left alone.
    if (y == f.t.rows && x == f.t.cols && f.c.am && !f.c.xenl) {
      f.t.cells[y - 1][x - 1] = want;
      continue;
    }
    Look l = look(f, want);
    if (l.blank && erase_run(f, x, y, l)) continue;
    move_to(f, x, y);
    draw(f, l, x, y);
  }
}

// The whole screen is to be drawn: clear it first. Where erasing paints
// in the pen's background, the screen is then blank light grey on black,
// as the model starts; elsewhere every cell is drawn.
void start_frame(Frame& f) {
  const Cell blank{' ', LIGHTGRAY};
  bool erase_fills = f.c.bce && f.c.clear;
  if (erase_fills) {
    set_pen(f, map_attribute(blank.attr, f.c.colours), true);
  } else {
    reset_pen(f);
  }
  append_cap(f.out, f.c.clear);
  f.t.x = f.t.y = 1;
  for (auto& row : f.t.cells)
    for (auto& c : row) c = blank;
  f.t.fresh = !erase_fills;
}

// The cursor where the model has it, in its shape: hidden; or visible,
// in the terminal's normal form first, then a steady block (_SOLIDCURSOR)
// or a blinking underline (_NORMALCURSOR) where the terminal can shape it.
// The pen is left as the cell under the cursor wants it, so that what is
// typed there next costs its character alone.
void place_cursor(Frame& f) {
  int shape = f.s.cursor_shape;
  if (shape == _NOCURSOR) {
    if (f.t.shape != _NOCURSOR) append_cap(f.out, f.c.civis);
    f.t.shape = _NOCURSOR;
    return;
  }
  move_to(f, f.s.cur_x, f.s.cur_y);
  Look under = look(f, f.s.at(f.s.cur_x, f.s.cur_y));
  if (!pen_fits(f, under)) set_pen(f, under.st, under.blank);
  if (f.t.shape != shape) {
    append_cap(f.out, f.c.cnorm);
    put_param(f.out, f.c.ss, shape == _SOLIDCURSOR ? 2 : 3);
    f.t.shape = shape;
  }
}

}  // namespace

void paint_frame(TermShown& shown, const Screen& want, const TermCaps& caps, std::string* out) {
  int shape = want.cursor_shape;
  if (!shown.fresh && std::memcmp(shown.cells, want.cells, sizeof shown.cells) == 0 && shape == shown.shape &&
      (shape == _NOCURSOR || (shown.x == want.cur_x && shown.y == want.cur_y)))
    return;  // nothing to send
  Frame f{shown, want, caps, *out};
  if (shown.fresh) start_frame(f);
  for (int y = 1; y <= kRows; ++y) paint_row(f, y);
  shown.fresh = false;
  place_cursor(f);
}

void paint_message(TermShown& shown, const TermCaps& caps, const char* text, std::string* out) {
  append_cap(*out, caps.sgr0);
  shown.pen = TermPen{};
  shown.pen_known = true;
  append_cap(*out, caps.clear);
  *out += text;
  if (shown.shape != _NOCURSOR) append_cap(*out, caps.civis);
  shown.shape = _NOCURSOR;
  shown.x = shown.y = 0;
  shown.fresh = true;
}

}  // namespace dos
