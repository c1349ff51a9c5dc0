// Framed boxes: the single or double line frame of every box on the screen,
// with its caption centred in the top edge.
#include "console/textbox.h"

#include <cstring>

#include "dos/conio.h"

namespace {

// Per style: horizontal edge, vertical edge, then the corners clockwise from
// the top left.
const short bord[2][6] = {
    {0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},
    {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8},
};

// Integer division rounding towards minus infinity, so an overhanging
// caption stays centred on the box.
int floor_half(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

void put(int c) { dos::cprintf("%c", c & 0xFF); }

}  // namespace

void clear_window() { dos::window(1, 1, 80, 25); }

// Edges first, then the caption over the top edge, then the sides, and the
// corners last so that they always show. Style 0 draws nothing; any style
// but 1 and 2 is treated as none as well.
void textbox(int left, int top, int right, int bottom, int style, const char* message) {
  if (style != 1 && style != 2) return;
  const short* b = bord[style - 1];
  for (int c = left + 1; c <= right - 1; ++c) {
    dos::gotoxy(c, top);
    put(b[0]);
    dos::gotoxy(c, bottom);
    put(b[0]);
  }
  int len = static_cast<int>(std::strlen(message));
  dos::gotoxy(left + 1 + floor_half(right - left - len), top);
  dos::cprintf("%s", message);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    dos::gotoxy(left, r);
    put(b[1]);
    dos::gotoxy(right, r);
    put(b[1]);
  }
  dos::gotoxy(left, top);
  put(b[2]);
  dos::gotoxy(right, top);
  put(b[3]);
  dos::gotoxy(right, bottom);
  put(b[4]);
  dos::gotoxy(left, bottom);
  put(b[5]);
}

void open_box(int left, int top, int right, int bottom, int style, int foreground,
              int background, const char* caption) {
  clear_window();
  dos::textcolor(foreground);
  dos::textbackground(background);
  textbox(left, top, right, bottom, style, caption);
  dos::window(left + 1, top + 1, right - 1, bottom - 1);
  dos::clrscr();
}
