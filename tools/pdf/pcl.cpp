// PCL as the sleeves, labels and index use it: pitch, stroke weight, line
// spacing, page size, column and decipoint positioning, CR, LF and reset. Every other escape sequence is read by
// PCL's general syntax and dropped; other control bytes are ignored.
#include "pdf/pcl.h"

#include <cmath>

#include "base/cp437.h"

namespace fjpdf {
namespace {

constexpr unsigned char ESC = 27;

struct Printer {
  std::vector<Page> pages;
  Page page;
  bool marked = false;  // something was printed on this page
  int32_t hmi = 0;      // horizontal motion: one column
  int32_t vmi = 0;      // vertical motion: one line
  bool bold = false;
  int page_size = 0;  // as the page asked for it; 0: the paper's
  int64_t x = 0;
  int64_t y = 0;
  // Until the cursor first moves down or prints, the first line's baseline
  // sits 3/4 of the current line spacing below the top margin, so a line
  // spacing set before any text fixes where the first line lands.
  bool at_first_line = true;

  Printer() { reset(); }

  void reset() {
    hmi = kUnitsPerInch / 10;  // 10 characters per inch
    vmi = kUnitsPerInch / 6;   // 6 lines per inch
    bold = false;
    page_size = 0;
    x = 0;
    y = 0;
    at_first_line = true;
  }

  int64_t baseline() const { return at_first_line ? int64_t{vmi} * 3 / 4 : y; }

  void end_page() {
    page.size = page_size;
    if (marked) pages.push_back(std::move(page));
    page = Page{};
    marked = false;
  }

  void print(unsigned char byte) {
    y = baseline();
    at_first_line = false;
    marked = true;
    if (byte != ' ') page.glyphs.push_back({x, y, hmi, dos::cp437_to_unicode(byte), bold});
    x += hmi;
  }

  void line_feed() {
    y = baseline() + vmi;
    at_first_line = false;
  }

  // One command of a parameterised sequence: its parameterised and group
  // characters, its (upper-cased) parameter character and value.
  void command(unsigned char kind, unsigned char group, unsigned char param, double value,
               bool sign) {
    if (kind == '(' && group == 's') {
      if (param == 'H' && value >= 0.1) {
        hmi = static_cast<int32_t>(std::lround(kUnitsPerInch / value));
        if (hmi < 1) hmi = 1;
      } else if (param == 'B') {
        bold = value >= 3;
      }
      // 'V' (character height) does not apply to a fixed-pitch font.
    } else if (kind == '&' && group == 'l' && param == 'D') {
      if (value > 0 && value <= 48) vmi = static_cast<int32_t>(std::lround(kUnitsPerInch / value));
    } else if (kind == '&' && group == 'l' && param == 'A') {
      page_size = static_cast<int>(value);
    } else if (kind == '&' && group == 'a' && param == 'C') {
      int64_t move = std::llround(value * hmi);
      x = sign ? x + move : move;
      if (x < 0) x = 0;
    } else if (kind == '&' && group == 'a' && param == 'H') {
      // Decipoints, 1/720 inch, from the logical page's left edge.
      int64_t move = std::llround(value * kUnitsPerInch / 720);
      x = sign ? x + move : move;
      if (x < 0) x = 0;
    } else if (kind == '&' && group == 'a' && param == 'V') {
      // Decipoints from the top margin, to the baseline of what follows.
      int64_t move = std::llround(value * kUnitsPerInch / 720);
      y = sign ? baseline() + move : move;
      if (y < 0) y = 0;
      at_first_line = false;
    }
  }
};

bool in(unsigned char c, int lo, int hi) { return c >= lo && c <= hi; }

// Reads a value field at s[i]: optional sign, digits, optional fraction.
// PCL clamps values to -32767..65535.
double read_value(std::string_view s, size_t& i, bool& sign) {
  sign = false;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    sign = true;
    negative = s[i] == '-';
    ++i;
  }
  double value = 0;
  while (i < s.size() && in(s[i], '0', '9')) {
    if (value < 1e6) value = value * 10 + (s[i] - '0');
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && in(s[i], '0', '9')) {
      value += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  }
  if (negative) value = -value;
  if (value > 65535) value = 65535;
  if (value < -32767) value = -32767;
  return value;
}

// Reads the escape sequence that starts at s[i] (ESC) and carries out what
// it means; returns the index after it. A sequence cut off by the end of the
// input is dropped.
size_t escape(Printer& p, std::string_view s, size_t i) {
  size_t n = s.size();
  if (i + 1 >= n) return n;
  unsigned char c = s[i + 1];
  if (in(c, 48, 126)) {  // two-character sequence
    if (c == 'E') {
      p.end_page();
      p.reset();
    }
    return i + 2;
  }
  if (!in(c, 33, 47)) return i + 1;  // a lone ESC: the next byte is read as usual

  unsigned char kind = c;
  size_t j = i + 2;
  unsigned char group = 0;
  if (j < n && in(s[j], 96, 126)) group = s[j++];
  for (;;) {
    bool sign = false;
    double value = read_value(s, j, sign);
    if (j >= n) return n;
    unsigned char param = s[j];
    bool last = in(param, 64, 94);
    if (!last && !in(param, 96, 126)) {
      // Not PCL: drop what was read, and the stray byte unless it starts
      // another sequence.
      return param == ESC ? j : j + 1;
    }
    if (!last) param -= 32;
    ++j;
    p.command(kind, group, param, value, sign);
    // Binary data follows these; skip it unread.
    if (param == 'W' || (kind == '&' && group == 'p' && param == 'X')) {
      size_t count = value > 0 ? static_cast<size_t>(value) : 0;
      j = count >= n - j ? n : j + count;
    }
    if (last) return j;
  }
}

}  // namespace

std::vector<Page> interpret(std::string_view s) {
  Printer p;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c == ESC) {
      i = escape(p, s, i);
      continue;
    }
    if (c == '\r') {
      p.x = 0;
    } else if (c == '\n') {
      p.line_feed();
    } else if (c >= 32 && c != 127) {
      p.print(c);
    }
    ++i;
  }
  p.end_page();
  return std::move(p.pages);
}

}  // namespace fjpdf
