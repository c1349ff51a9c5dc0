// How a PC text attribute looks on a terminal. PC colour numbers run
// blue-green-red (1 blue, 4 red); a terminal's run red-green-blue (1 red,
// 4 blue), so the two low-order orders are mirror images.
#pragma once
#include <cstdint>

namespace dos {

struct TermStyle {
  int fg = 7, bg = 0;    // terminal colour numbers (0-7, or 0-15 for fg)
  bool bold = false;     // bright foreground on a terminal of 8 colours
  bool blink = false;
  bool reverse = false;  // coloured background on a terminal without colour
  bool blank = false;    // foreground as background: draw a blank
};

// PC colour 0-7 as a terminal colour number.
int pc_to_term_colour(int pc);

// The style for attribute attr on a terminal of `colours` colours
// (16 or more, 8, or 0 for none).
TermStyle map_attribute(uint8_t attr, int colours);

}  // namespace dos
