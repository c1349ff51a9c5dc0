// The screen model and the console's output rules.
#include "base/screen.h"

#include <cstring>

namespace dos {

Screen& screen() {
  static Screen s;
  return s;
}

void Screen::reset() { *this = Screen(); }

void Screen::scroll_up() {
  for (int y = win_top; y < win_bottom; ++y)
    for (int x = win_left; x <= win_right; ++x) at(x, y) = at(x, y + 1);
  for (int x = win_left; x <= win_right; ++x) at(x, win_bottom) = Cell{' ', attr};
}

// One byte at the cursor. CR goes to the window's left column, LF down a row,
// BS one column left, BEL sounds; every other byte is drawn as its glyph.
// Past the window's right edge the cursor wraps to the next row, and below
// the window's last row the window scrolls up.
void Screen::put(uint8_t c) {
  switch (c) {
    case '\r':
      cur_x = win_left;
      return;
    case '\n':
      if (cur_y < win_bottom) ++cur_y; else scroll_up();
      return;
    case '\b':
      if (cur_x > win_left) --cur_x;
      return;
    case '\a':
      ++beeps;
      return;
    default:
      break;
  }
  at(cur_x, cur_y) = Cell{c, attr};
  if (cur_x < win_right) {
    ++cur_x;
    return;
  }
  cur_x = win_left;
  if (cur_y < win_bottom) ++cur_y; else scroll_up();
}

}  // namespace dos
