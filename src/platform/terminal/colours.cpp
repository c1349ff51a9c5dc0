// PC attributes to terminal colours.
#include "platform/terminal/colours.h"

#include "base/screen.h"

namespace dos {

int pc_to_term_colour(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

TermStyle map_attribute(uint8_t attr, int colours) {
  TermStyle s;
  int pc_fg = attr & 15, pc_bg = (attr >> 4) & 7;
  s.blink = (attr & BLINK) != 0;
  if (colours < 8) {
    s.fg = 7, s.bg = 0;
    s.bold = pc_fg >= 8;
    s.reverse = pc_bg != 0;
    return s;
  }
  s.bg = pc_to_term_colour(pc_bg);
  s.fg = pc_to_term_colour(pc_fg);
  if (pc_fg >= 8) {
    if (colours >= 16) s.fg += 8; else s.bold = true;
  }
  if (s.fg == s.bg && !s.bold) {
    // Text in its own background colour cannot be seen.
    s.blank = true;
    s.fg = s.bg == 7 ? 0 : 7;
  }
  // Dark grey on black on 8 colours: bold black would not show.
  if (s.fg == 0 && s.bg == 0) s.fg = 7, s.bold = false;
  return s;
}

}  // namespace dos
