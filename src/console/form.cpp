// The entry form: banner, title, drive, size, destination and, for a disk
// file, its name; then the status box that stays up while the sleeve is made.
#include "console/form.h"

#include <cstring>

#include "console/dataentr.h"
#include "console/errorbox.h"
#include "console/textbox.h"
#include "control/control.h"
#include "dos/conio.h"
#include "base/keys.h"

char title[60];
char drive[2];
char size[2];
char destination[2];
char destination_file[32];

namespace {

// A single-key question: its box and colours, its text lines, where the
// answer cell is, what it accepts and what it says otherwise.
struct Question {
  int left, top, right, bottom;
  int foreground, background;
  const char* caption;
  struct Line {
    int x, y;
    const char* text;
  } lines[2];
  int answer_row;  // in the box's inside
  bool upper;
  const char* accepted;
  const char* message;
  char* answer;
};

// The boxes step down the screen, each on the bottom edge of the one before.
const Question kDrive = {5, 10, 35, 13, dos::WHITE, dos::GREEN, " DRIVE LETTER ",
                         {{4, 2, "Drive letter (A or B): "}, {0, 0, nullptr}},
                         2, true, "AB", "Invalid drive.", drive};
const Question kSize = {15, 13, 45, 16, dos::WHITE, dos::BROWN, " SLEEVE SIZE ",
                        {{8, 2, "Press 3 or 5: "}, {0, 0, nullptr}},
                        2, false, "35", "Invalid disk size.", size};
const Question kDestination = {25, 16, 65, 20, dos::WHITE, dos::BLUE, " OUTPUT DESTINATION ",
                               {{5, 2, "Press 1 for LPT1:, 2 for LPT2:,"},
                                {5, 3, "3 for LPT3, F for DISK FILE: "}},
                               3, true, "123F", "Wrong output device.", destination};

// Asks until the key is accepted. The key is echoed into the answer cell,
// then shown again as stored; a wrong one brings up the error box and the
// question is drawn anew.
void ask(const Question& q) {
  for (;;) {
    open_box(q.left, q.top, q.right, q.bottom, 1, q.foreground, q.background, q.caption);
    for (const auto& line : q.lines) {
      if (!line.text) continue;
      dos::gotoxy(line.x, line.y);
      dos::cprintf("%s", line.text);
    }
    fill_field(1);  // after the answer row's text, the last drawn
    dos::gotoxy(dos::wherex() - 1, q.answer_row);
    int key = dos::getche();
    q.answer[0] = static_cast<char>(q.upper ? dos::toupper(key) : key);
    if (q.answer[0] == dos::kEsc) quit();
    dos::gotoxy(dos::wherex() - 1, q.answer_row);
    dos::cprintf("%s", q.answer);
    if (q.answer[0] != '\0' && std::strchr(q.accepted, q.answer[0])) return;
    error_message(q.message);
  }
}

void ask_file_name() {
  static_assert(dos::text_bytes(30, 19, 75, 24) <= sizeof save);
  dos::gettext(30, 19, 75, 24, save);
  // Black on WHITE, which as a background shows light grey.
  open_box(30, 19, 75, 24, 1, dos::BLACK, dos::WHITE, " OUTPUT FILE NAME ");
  dos::gotoxy(5, 1);
  dos::cprintf("Please include drive, path and");
  dos::gotoxy(5, 2);
  dos::cprintf("filename. EXAMPLE: C:\\MYFILE.PRN");
  dos::gotoxy(5, 4);
  dos::cprintf("Name: ");
  fill_field(30);
  dos::gotoxy(dos::wherex() - 30, dos::wherey());
  read_line(destination_file, 30);
  dos::puttext(30, 19, 75, 24, save);
}

}  // namespace

void get_data() {
  // At the first pass the window is the whole screen; later it is the main
  // loop's status box, inside the area cleared next.
  dos::textbackground(dos::BLACK);
  dos::clrscr();
  dos::window(2, 2, 79, 24);
  dos::clrscr();

  open_box(1, 1, 80, 4, 2, dos::YELLOW, dos::BLUE,
           " 3-1/2\" AND 5-1/4\" FLOPPYJACKETPRESS FOR DESKJET PRINTERS Version 2.01 ");
  dos::gotoxy(13, 1);
  dos::cprintf("Please place a disk in drive A or B, turn printer on,");
  dos::gotoxy(23, 2);
  dos::cprintf("then enter the following data . . .");

  clear_window();
  dos::textcolor(dos::WHITE);
  dos::textbackground(dos::MAGENTA);
  textbox(7, 6, 75, 10, 1, " DISK TITLE ");
  dos::window(8, 7, 74, 9);
  dos::_setcursortype(dos::_SOLIDCURSOR);
  dos::clrscr();
  dos::gotoxy(20, 1);
  dos::cprintf("Title of Disk [ENTER for none]:");
  dos::gotoxy(4, 3);
  fill_field(59);
  dos::gotoxy(4, 3);
  read_line(title, 60);

  ask(kDrive);
  ask(kSize);
  ask(kDestination);
  if (destination[0] == 'F') ask_file_name();

  open_box(20, 20, 60, 24, 1, dos::WHITE, dos::RED, " STATUS ");
  dos::gotoxy(8, 2);
  dos::textcolor(dos::WHITE + dos::BLINK);
  dos::cprintf("WORKING . . . PLEASE WAIT");
  dos::_setcursortype(dos::_NOCURSOR);
}
