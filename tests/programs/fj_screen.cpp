// A test program: draws a known screen through the console calls, then
// shows on the bottom row the key codes typed since the last '~'. Q ends it
// with status 0; P prints a line through dos::printf and ends with status 3.
// FJ_CURSOR=0/1/2 chooses the cursor shape.
#include <cstdlib>
#include <string>

#include "dos/conio.h"
#include "dos/session.h"

int main() {
  dos::start_console();
  const char* shape = std::getenv("FJ_CURSOR");
  dos::textbackground(1);
  dos::textcolor(14);
  dos::clrscr();
  dos::cprintf("FJ SCREEN TEST");
  dos::gotoxy(3, 3);
  dos::textbackground(4);
  dos::textcolor(15);
  dos::cprintf("\xC9\xCD\xCD\xCD\xCD\xBB");
  dos::gotoxy(3, 4);
  dos::cprintf("\xBA RED\xBA");
  dos::gotoxy(3, 5);
  dos::cprintf("\xC8\xCD\xCD\xCD\xCD\xBC");
  dos::gotoxy(3, 7);
  dos::textbackground(0);
  dos::textcolor(2);
  dos::cprintf("GREEN\xB2\xB2\xB2\xC4\xC4\xB3\xDA\xBF\xC0\xD9 \x82\x8A\x81\x9A\xA4 \x01\x03\x1A\x7F");
  dos::gotoxy(3, 9);
  dos::textcolor(143);
  dos::cprintf("BLINKING");
  dos::textcolor(7);
  dos::gotoxy(3, 11);
  dos::_setcursortype(shape ? std::atoi(shape) : 2);

  std::string keys;
  int generation = 0;
  bool scan_next = false;  // the code after a 0 is a scan code, not a command
  for (;;) {
    dos::gotoxy(1, 25);
    std::string line = "KEYS#" + std::to_string(generation) + ":" + keys;
    line.resize(79, ' ');
    dos::cprintf("%s", line.c_str());
    dos::gotoxy(3, 11);
    int k = dos::getch();
    bool command = !scan_next;
    scan_next = command && k == 0;
    if (command && k == 'Q') dos::exit(0);
    if (command && k == 'P') {
      dos::printf("PRINTED BEFORE EXIT\n");
      dos::exit(3);
    }
    if (command && k == '~') {
      keys.clear();
      ++generation;
      continue;
    }
    keys += " " + std::to_string(k);
    if (keys.size() > 60) keys.erase(0, keys.size() - 60);
  }
}
