// The modal error box: a beep, a red box in the middle of the screen with one
// line of text, a key to close it, and the screen beneath put back.
#include "console/errorbox.h"

#include "console/textbox.h"
#include "dos/conio.h"
#include "dos/diag.h"

// One saved screen rectangle at a time: the error box's or the file-name
// pop-up's, 2 bytes a cell (character, attribute), row by row.
char save[1000];

void beep() {
  dos::sound(523);
  dos::delay(50);
  dos::nosound();
}

// Leaves the window on the box's inside, white on red and a solid block
// cursor; the callers draw their own box next.
int error_message(const char* message) {
  dos::diag(message);
  dos::_setcursortype(dos::_NOCURSOR);
  beep();
  static_assert(dos::text_bytes(25, 11, 55, 16) <= sizeof save);
  dos::gettext(25, 11, 55, 16, save);
  open_box(25, 11, 55, 16, 2, dos::WHITE, dos::RED, " ERROR ");
  dos::gotoxy(5, 2);
  dos::cprintf("%.25s", message);  // the rest would run into the frame
  dos::gotoxy(5, 3);
  dos::cprintf("Press any key . . .");
  dos::getch();
  dos::puttext(25, 11, 55, 16, save);
  dos::_setcursortype(dos::_SOLIDCURSOR);
  return 0;
}
