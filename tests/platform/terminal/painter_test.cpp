// The bytes of a frame: small screens painted on two descriptions written
// out here, one an ANSI colour terminal that erases in the background
// colour (bce, ech, el, hpa), one a vt100 without colour, without erasing
// in colour and with padding in its strings.
#include "platform/terminal/painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using dos::Screen;

dos::TermCaps ansi() {
  dos::TermCaps c;
  c.cup = "\033[%i%p1%d;%p2%dH", c.hpa = "\033[%i%p1%dG";
  c.cuf = "\033[%p1%dC", c.cuf1 = "\033[C", c.cub = "\033[%p1%dD", c.cub1 = "\b";
  c.cuu = "\033[%p1%dA", c.cuu1 = "\033[A", c.cud = "\033[%p1%dB", c.cud1 = "\n";
  c.setaf = "\033[3%p1%dm", c.setab = "\033[4%p1%dm", c.sgr0 = "\033[m";
  c.bold = "\033[1m", c.blink = "\033[5m", c.rev = "\033[7m";
  c.el = "\033[K", c.ech = "\033[%p1%dX", c.clear = "\033[H\033[2J";
  c.civis = "\033[?25l", c.cnorm = "\033[?25h", c.ss = "\033[%p1%d q";
  c.bce = c.xenl = c.am = true;
  c.colours = 8;
  return c;
}

dos::TermCaps vt100() {
  dos::TermCaps c;
  c.cup = "\033[%i%p1%d;%p2%dH$<5>";
  c.cuf = "\033[%p1%dC", c.cuf1 = "\033[C$<2>", c.cub = "\033[%p1%dD", c.cub1 = "\b";
  c.cuu = "\033[%p1%dA", c.cuu1 = "\033[A$<2>", c.cud = "\033[%p1%dB", c.cud1 = "\n";
  c.sgr0 = "\033[m\017$<2>", c.bold = "\033[1m$<2>", c.blink = "\033[5m$<2>", c.rev = "\033[7m$<2>";
  c.el = "\033[K$<3>", c.clear = "\033[H\033[J$<50>";
  c.am = c.xenl = true;
  return c;
}

void put(Screen& s, int x, int y, const char* text, uint8_t attr) {
  for (; *text; ++text, ++x) s.at(x, y) = dos::Cell{static_cast<uint8_t>(*text), attr};
}

void cursor(Screen& s, int x, int y, int shape = dos::_NORMALCURSOR) {
  s.cur_x = x, s.cur_y = y, s.cursor_shape = shape;
}

std::string paint(dos::TermShown& shown, const Screen& want, const dos::TermCaps& caps) {
  std::string out;
  dos::paint_frame(shown, want, caps, &out);
  return out;
}

const std::string kFill = "\xE2\x96\x93";  // the field's fill, CP437 0xB2

TEST(Painter, FirstFrame) {
  // The blank screen: where erasing paints the background, a clear alone;
  // elsewhere every cell, a row at a time.
  std::string vt100_blank = "\033[m\017\033[H\033[J";
  for (int y = 1; y <= dos::kRows; ++y) {
    if (y > 1) vt100_blank += "\033[" + std::to_string(y) + ";1H";
    vt100_blank += std::string(dos::kColumns, ' ');
  }
  vt100_blank += "\033[1;1H";  // the cursor, from wherever the last row wrapped
  struct Case {
    const char* what;
    void (*make)(Screen&);
    std::string on_ansi, on_vt100;
  } cases[] = {
      {"blank", [](Screen& s) { cursor(s, 1, 1); },
       "\033[m\033[40m\033[H\033[2J\033[?25h\033[3 q", vt100_blank},
      // The pen is left as the cell under the cursor wants it.
      {"yellow on blue", [](Screen& s) { put(s, 3, 2, "HI", 0x1E), cursor(s, 5, 2, dos::_SOLIDCURSOR); },
       "\033[m\033[40m\033[H\033[2J\033[2;3H\033[1m\033[33m\033[44mHI\033[40m\033[?25h\033[2 q", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen want;
    c.make(want);
    dos::TermShown a, v;
    EXPECT_EQ(paint(a, want, ansi()), c.on_ansi);
    if (!c.on_vt100.empty()) {
      EXPECT_EQ(paint(v, want, vt100()), c.on_vt100);
    }
    EXPECT_EQ(paint(a, want, ansi()), "") << "a second frame of the same screen";
  }
}

// From a screen the terminal shows to the next one: only what changed,
// the cursor moved the cheapest way.
TEST(Painter, NextFrame) {
  struct Case {
    const char* what;
    void (*before)(Screen&);
    void (*after)(Screen&);
    std::string on_ansi, on_vt100;
  } cases[] = {
      {"nothing changed", [](Screen& s) { put(s, 3, 2, "HI", 0x1E), cursor(s, 9, 9); }, [](Screen&) {}, "", ""},
      {"one changed cell", [](Screen& s) { cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 10, 5, "X", 0x07); }, "\033[5;10H\033[37mX", "\033[5;10HX"},
      {"colour change", [](Screen& s) { put(s, 3, 2, "HI", 0x07), cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 3, 2, "HI", 0x1E); }, "\b\b\033[1m\033[33m\033[44mHI", "\033[2;3H\033[1m\033[7mHI"},
      {"back to grey on black", [](Screen& s) { put(s, 3, 2, "HI", 0x1E), cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 3, 2, "HI", 0x07); }, "\b\b\033[m\033[37m\033[40mHI", "\033[2;3HHI"},
      {"cursor right over its cells", [](Screen& s) { put(s, 10, 5, "ABCD", 0x07), cursor(s, 10, 5); },
       [](Screen& s) { cursor(s, 12, 5); }, "AB", "AB"},
      {"cursor back one", [](Screen& s) { put(s, 10, 5, "ABCD", 0x07), cursor(s, 12, 5); },
       [](Screen& s) { cursor(s, 11, 5); }, "\b", "\b"},
      {"cursor far back", [](Screen& s) { put(s, 1, 5, "ABCDEFGHIJKL", 0x07), cursor(s, 13, 5); },
       [](Screen& s) { cursor(s, 2, 5); }, "\033[2G", "\033[11D"},
      {"cursor up a row", [](Screen& s) { cursor(s, 10, 5); }, [](Screen& s) { cursor(s, 10, 4); }, "\033[A",
       "\033[A"},
      // A line feed might return the carriage too.
      {"cursor down a row", [](Screen& s) { cursor(s, 10, 5); }, [](Screen& s) { cursor(s, 10, 6); },
       "\033[1B", "\033[1B"},
      {"cursor far away", [](Screen& s) { cursor(s, 10, 5); }, [](Screen& s) { cursor(s, 70, 20); },
       "\033[20;70H", "\033[20;70H"},
      {"Backspace in a field",
       [](Screen& s) { put(s, 10, 5, "AB\xB2\xB2\xB2\xB2", 0x1F), cursor(s, 12, 5); },
       [](Screen& s) { put(s, 11, 5, "\xB2", 0x1F), cursor(s, 11, 5); }, "\b" + kFill + "\b", "\b" + kFill + "\b"},
      {"a run of blanks", [](Screen& s) { put(s, 11, 5, "XXXXXXXXXXXXXXXXXXXXY", 0x07), cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 11, 5, "                    ", 0x07); }, "\033[11G\033[20X",
       "\033[5;11H" + std::string(20, ' ')},
      {"a run of blanks to the edge",
       [](Screen& s) { put(s, 61, 5, "XXXXXXXXXXXXXXXXXXXX", 0x07), cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 61, 5, "                    ", 0x07); }, "\033[5;61H\033[K",
       "\033[5;61H" + std::string(20, ' ')},
      {"a short run of blanks", [](Screen& s) { put(s, 11, 5, "XXXXY", 0x07), cursor(s, 1, 1, dos::_NOCURSOR); },
       [](Screen& s) { put(s, 11, 5, "    ", 0x07); }, "\033[5D    ", "\033[5;11H    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen before;
    c.before(before);
    Screen after = before;
    c.after(after);
    for (bool colour : {true, false}) {
      dos::TermCaps caps = colour ? ansi() : vt100();
      dos::TermShown shown;
      paint(shown, before, caps);
      EXPECT_EQ(paint(shown, after, caps), colour ? c.on_ansi : c.on_vt100) << (colour ? "ansi" : "vt100");
      EXPECT_EQ(std::memcmp(shown.cells, after.cells, sizeof shown.cells), 0) << "the cells as painted";
    }
  }
}

// Erasing needs both: a background that erasing paints (bce), and a string
// that erases (ech in a row, el to its end).
TEST(Painter, ErasesOnlyWhereTheDescriptionCan) {
  struct Case {
    const char* what;
    bool bce, ech;
    int at;  // the run's first column; 20 blanks
    std::string bytes;
  } cases[] = {
      {"bce, no ech, inside a row", true, false, 11, "\033[11G" + std::string(20, ' ')},
      {"bce, no ech, to the edge", true, false, 61, "\033[5;61H\033[K"},
      {"ech, no bce, inside a row", false, true, 11, "\033[5;11H" + std::string(20, ' ')},
      {"ech, no bce, to the edge", false, true, 61, "\033[5;61H" + std::string(20, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dos::TermCaps caps = ansi();
    caps.bce = c.bce;
    if (!c.ech) caps.ech = nullptr;
    Screen before;
    put(before, c.at, 5, "XXXXXXXXXXXXXXXXXXXX", 0x07);
    if (c.at + 20 <= dos::kColumns) put(before, c.at + 20, 5, "Y", 0x07);  // the run ends inside the row
    cursor(before, 1, 1, dos::_NOCURSOR);
    Screen after = before;
    put(after, c.at, 5, "                    ", 0x07);
    dos::TermShown shown;
    paint(shown, before, caps);
    EXPECT_EQ(paint(shown, after, caps), c.bytes);
  }
}

// A terminal that scrolls when its last cell is written (am without xenl)
// never gets that cell.
TEST(Painter, LeavesTheLastCellOfAScrollingTerminal) {
  dos::TermCaps caps = ansi();
  caps.xenl = false;
  Screen want;
  cursor(want, 1, 1, dos::_NOCURSOR);
  dos::TermShown shown;
  paint(shown, want, caps);
  put(want, 79, 25, "XY", 0x07);
  EXPECT_EQ(paint(shown, want, caps), "\033[25;79H\033[37mX");
  EXPECT_EQ(paint(shown, want, caps), "") << "the cell counts as shown";
}

TEST(Painter, MessageOnATooSmallTerminal) {
  dos::TermShown shown;
  Screen want;
  paint(shown, want, ansi());
  std::string out;
  dos::paint_message(shown, ansi(), "too small", &out);
  EXPECT_EQ(out, "\033[m\033[H\033[2Jtoo small\033[?25l");
  // Back at its size, the terminal gets the whole screen again.
  EXPECT_EQ(paint(shown, want, ansi()), "\033[40m\033[H\033[2J\033[?25h\033[3 q");
}

}  // namespace
