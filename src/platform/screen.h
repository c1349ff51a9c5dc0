// The 80x25 text screen as the PC keeps it: a CP437 byte and an attribute
// byte per cell, one text window, one current attribute, one cursor.
// The console calls of conio.h act on the one Screen that screen() returns;
// a terminal backend only ever reads it.
#pragma once
#include <cstdint>

namespace dos {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kRows][kColumns];  // [row-1][column-1]
  // Current text window, in screen positions (1-based, inclusive).
  int win_left = 1, win_top = 1, win_right = kColumns, win_bottom = kRows;
  uint8_t attr = 0x07;  // light grey on black
  // Cursor in screen positions.
  int cur_x = 1, cur_y = 1;
  int cursor_shape = 2;  // 0 hidden, 1 solid block, 2 normal
  unsigned beeps = 0;    // tones sounded since start, for tests

  Cell& at(int x, int y) { return cells[y - 1][x - 1]; }
  const Cell& at(int x, int y) const { return cells[y - 1][x - 1]; }
  void reset();
  // Writes one byte at the cursor as the console does (control codes included).
  void put(uint8_t c);
  // Scrolls the current window up one row, blanking its last row.
  void scroll_up();
};

Screen& screen();

}  // namespace dos
