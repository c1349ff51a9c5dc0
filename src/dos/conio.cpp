// The DOS console calls, acting on the screen model.
#include "dos/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/cp437.h"
#include "base/format.h"
#include "base/screen.h"
#include "dos/session.h"

namespace dos {

namespace {

bool valid_rect(int l, int t, int r, int b) {
  return l >= 1 && t >= 1 && r <= kColumns && b <= kRows && l <= r && t <= b;
}

// "%c" of 0 yields a NUL inside the text; draw exactly the bytes formatted.
void draw_text(const char* text, int len) {
  Screen& s = screen();
  for (int i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\a') {
      if (Display* d = display()) d->bell();
    }
    s.put(c);
  }
}

}  // namespace

void window(int left, int top, int right, int bottom) {
  if (!valid_rect(left, top, right, bottom)) return;  // as DOS: ignored
  Screen& s = screen();
  s.win_left = left;
  s.win_top = top;
  s.win_right = right;
  s.win_bottom = bottom;
  s.cur_x = left;
  s.cur_y = top;
}

void clrscr() {
  Screen& s = screen();
  for (int y = s.win_top; y <= s.win_bottom; ++y)
    for (int x = s.win_left; x <= s.win_right; ++x) s.at(x, y) = Cell{' ', s.attr};
  s.cur_x = s.win_left;
  s.cur_y = s.win_top;
}

void gotoxy(int x, int y) {
  Screen& s = screen();
  int sx = s.win_left + x - 1, sy = s.win_top + y - 1;
  if (x < 1 || y < 1 || sx > s.win_right || sy > s.win_bottom) return;
  s.cur_x = sx;
  s.cur_y = sy;
}

int wherex() { return screen().cur_x - screen().win_left + 1; }
int wherey() { return screen().cur_y - screen().win_top + 1; }

int cprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int len = vformat_to(format, ap, draw_text);
  va_end(ap);
  return len;
}

void textcolor(int color) {
  Screen& s = screen();
  s.attr = static_cast<uint8_t>((s.attr & 0x70) | (color & 0x8F));
}

void textbackground(int color) {
  Screen& s = screen();
  s.attr = static_cast<uint8_t>((s.attr & 0x8F) | ((color & 7) << 4));
}

void _setcursortype(int shape) {
  if (shape >= _NOCURSOR && shape <= _NORMALCURSOR) screen().cursor_shape = shape;
}

int gettext(int left, int top, int right, int bottom, void* buffer) {
  if (!valid_rect(left, top, right, bottom)) return 0;
  const Screen& s = screen();
  auto* out = static_cast<unsigned char*>(buffer);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      *out++ = s.at(x, y).ch;
      *out++ = s.at(x, y).attr;
    }
  return 1;
}

int puttext(int left, int top, int right, int bottom, const void* buffer) {
  if (!valid_rect(left, top, right, bottom)) return 0;
  Screen& s = screen();
  const auto* in = static_cast<const unsigned char*>(buffer);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      s.at(x, y).ch = *in++;
      s.at(x, y).attr = *in++;
    }
  return 1;
}

int getch() {
  if (Display* d = display()) d->present();
  KeySource* k = key_source();
  return k ? k->next_key() : kEsc;
}

int getche() {
  int c = getch();
  cprintf("%c", c);
  return c;
}

void sound(unsigned) {
  ++screen().beeps;
  if (Display* d = display()) d->bell();
}

void delay(unsigned ms) {
  if (!display()) return;  // nobody hears it headless
  struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

void nosound() {}

int toupper(int c) { return ascii_upper(c); }

}  // namespace dos
