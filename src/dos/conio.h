// The DOS runtime's console, keyboard and speaker calls, over the screen model.
// Positions follow the PC: window(), gettext() and puttext() take screen
// positions; gotoxy(), wherex(), wherey(), cprintf() and clrscr() work in
// the current text window. Everything lives in namespace dos so that it
// never meets the C library's or a curses library's names.
#pragma once

#include "base/screen.h"  // the colour and cursor names

namespace dos {

void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);
int wherex();
int wherey();
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void textcolor(int color);
void textbackground(int color);
void _setcursortype(int shape);
// The bytes gettext() saves of a rectangle: a character and an attribute
// a cell.
constexpr int text_bytes(int left, int top, int right, int bottom) {
  return 2 * (right - left + 1) * (bottom - top + 1);
}
int gettext(int left, int top, int right, int bottom, void* buffer);
int puttext(int left, int top, int right, int bottom, const void* buffer);
int getch();
int getche();
void sound(unsigned hz);
void delay(unsigned ms);
void nosound();
int toupper(int c);

}  // namespace dos
