// The PCL interpreter: turns a printer byte stream into pages of glyphs
// placed on the printer's character grid.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace fjpdf {

// Positions are kept in 1/7200 inch, the finest unit PCL positions in.
constexpr int kUnitsPerInch = 7200;
// Where the text area starts on the paper: the logical page's left edge in
// portrait, and the default top margin.
constexpr double kLeftOffsetInches = 0.25;
constexpr double kTopMarginInches = 0.5;

struct Glyph {
  int64_t x;       // left edge of its cell, from the logical page's left edge
  int64_t y;       // baseline, from the top margin
  int32_t cell;    // cell width (the HMI, 1/pitch inch); the font's scale
  char32_t ch;     // Unicode; never a space
  bool bold;
};

struct Page {
  std::vector<Glyph> glyphs;
  int size = 0;  // the PCL page size it asks for (ESC & l # A: 2 letter, 26 A4, ...), 0 for none
};

// Interprets the whole stream. A page ends at each printer reset (ESC E) and
// at the end of the input; a page on which nothing was printed, not even a
// space, is left out.
std::vector<Page> interpret(std::string_view stream);

}  // namespace fjpdf
