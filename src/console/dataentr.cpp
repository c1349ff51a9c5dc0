// The line editor of the form's free-text fields, and the string deletion
// its Backspace uses.
#include "console/dataentr.h"

#include <cstring>

#include "console/errorbox.h"
#include "control/control.h"
#include "dos/conio.h"
#include "base/keys.h"
#include "dos/stdio.h"

void fill_field(int n) {
  for (int i = 0; i < n; ++i) dos::cprintf("%c", kFill);
}

// Reads one answer into buffer (n bytes, terminator included), echoing it at
// the cursor over the caller's field of fill cells. Ends on Enter, or on the
// n-th printable key, which is echoed but not kept. Esc leaves the program.
int read_line(char* buffer, int n) {
  int i = 0;
  for (;;) {
    unsigned char character = static_cast<unsigned char>(dos::toupper(dos::getch()));
    if (character == dos::kEsc) {
      dos::fcloseall();
      quit();
    } else if (character >= 32 || character == dos::kEnter) {
      dos::cprintf("%c", character);
      buffer[i] = static_cast<char>(character);
      ++i;
      if (i < n) buffer[i] = '\0';
    } else if (character == dos::kBackspace && i == 0) {
      beep();
    } else if (character == dos::kBackspace) {
      delstring(buffer, i, 1);
      dos::gotoxy(dos::wherex() - 1, dos::wherey());
      dos::cprintf("%c", kFill);
      dos::gotoxy(dos::wherex() - 1, dos::wherey());
      --i;
    } else if (character == dos::kExtendedKey) {
      dos::getch();  // the second code of an extended key
    }
    if (character == dos::kEnter || i >= n) break;
  }
  buffer[i - 1] = '\0';
  return 0;
}

// Deletes max characters from the pos-th (counted from 1) on; pos 0 deletes
// the first character whatever max is. A run reaching past the end deletes
// only up to the end; a negative pos or max deletes nothing.
int delstring(char* string, int pos, int max) {
  size_t len = std::strlen(string);
  size_t from, to;
  if (pos == 0) {
    from = 0;
    to = len > 0 ? 1 : 0;
  } else if (pos < 0 || max < 0) {
    return 0;
  } else {
    from = static_cast<size_t>(pos) - 1;
    if (from > len) from = len;
    to = from + static_cast<size_t>(max);
    if (to > len) to = len;
  }
  std::memmove(string + from, string + to, len - to + 1);
  return 0;
}
