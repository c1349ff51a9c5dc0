// The screen painter: from what the terminal shows and the screen wanted,
// the bytes of one frame, in the strings of the terminal's description.
// It only makes bytes; the terminal backend reads the description and
// sends them.
#pragma once
#include <string>

#include "base/screen.h"

namespace dos {

// The strings of a terminal description the painter draws with (null where
// the terminal has none; cup it must have), its flags, and its colours
// (16, 8, or 0 for none).
struct TermCaps {
  const char *cup = nullptr, *hpa = nullptr;
  const char *cuf = nullptr, *cuf1 = nullptr, *cub = nullptr, *cub1 = nullptr;
  const char *cuu = nullptr, *cuu1 = nullptr, *cud = nullptr, *cud1 = nullptr;
  const char *setaf = nullptr, *setab = nullptr, *sgr0 = nullptr, *bold = nullptr, *blink = nullptr,
             *rev = nullptr;
  const char *el = nullptr, *ech = nullptr, *clear = nullptr, *civis = nullptr, *cnorm = nullptr,
             *ss = nullptr;
  bool bce = false;   // erasing paints in the pen's background
  bool xenl = false;  // the cursor waits at the last column before it wraps
  bool am = false;    // writing the last column wraps
  int colours = 0;
};

// The terminal's attributes at one time.
struct TermPen {
  int fg = -1, bg = -1;  // -1: the terminal's own
  bool bold = false, blink = false, rev = false;
};

// What the terminal shows, as far as it is known.
struct TermShown {
  Cell cells[kRows][kColumns];
  bool fresh = true;  // nothing of the cells is known: draw them all
  TermPen pen;
  bool pen_known = false;
  int x = 0, y = 0;   // the cursor; 0 when not known
  int shape = -1;     // the cursor's shape; -1 when not known
  int rows = kRows, cols = kColumns;  // the terminal's size
};

// Appends to *out the bytes that make the terminal show `want` (its cells,
// its cursor and the cursor's shape) and brings `shown` up to date with
// them; appends nothing when the terminal shows it already.
void paint_frame(TermShown& shown, const Screen& want, const TermCaps& caps, std::string* out);

// Appends a cleared screen in the terminal's own colours with `text` at
// its top and the cursor hidden. What the cells show is then unknown.
void paint_message(TermShown& shown, const TermCaps& caps, const char* text, std::string* out);

// Appends capability s without its padding ("$<5>"): the terminals this
// draws on keep up by themselves. Nothing for null.
void append_cap(std::string& out, const char* s);

}  // namespace dos
