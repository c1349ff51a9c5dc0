// The 80x25 text screen as the PC keeps it: a CP437 byte and an attribute
// byte per cell, one text window, one current attribute, one cursor.
// The console calls of conio.h act on the one Screen that screen() returns;
// a terminal backend only ever reads it.
#pragma once
#include <cassert>
#include <cstdint>

namespace dos {

// The PC text colours, as textcolor() and textbackground() take them; a
// background takes only BLACK to LIGHTGRAY.
enum COLORS {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE,
};
constexpr int BLINK = 128;  // added to a text colour, makes it blink

// The cursor shapes of _setcursortype().
constexpr int _NOCURSOR = 0;
constexpr int _SOLIDCURSOR = 1;
constexpr int _NORMALCURSOR = 2;

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = LIGHTGRAY;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kRows][kColumns];  // [row-1][column-1]
  // Current text window, in screen positions (1-based, inclusive).
  int win_left = 1, win_top = 1, win_right = kColumns, win_bottom = kRows;
  uint8_t attr = LIGHTGRAY;  // on BLACK
  // Cursor in screen positions.
  int cur_x = 1, cur_y = 1;
  int cursor_shape = _NORMALCURSOR;
  unsigned beeps = 0;    // tones sounded since start, for tests

  // A cell by screen position; the position must lie on the screen.
  Cell& at(int x, int y) {
    assert(on_screen(x, y));
    return cells[y - 1][x - 1];
  }
  const Cell& at(int x, int y) const {
    assert(on_screen(x, y));
    return cells[y - 1][x - 1];
  }
  static bool on_screen(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }
  void reset();
  // Writes one byte at the cursor as the console does (control codes included).
  void put(uint8_t c);
  // Scrolls the current window up one row, blanking its last row.
  void scroll_up();
};

Screen& screen();

}  // namespace dos
