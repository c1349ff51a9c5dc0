// read_line: the line editor over a field of fill cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dataentr.h"
#include "dos/conio.h"
#include "support/console.h"

namespace {

using fjtest::ConsoleTest;
using fjtest::fill;
using fjtest::text_at;

std::string repeat(char c, int n) { return std::string(n, c); }

// The two fields of the form: the title's inside window with its 59-cell
// field, and the file-name pop-up's with its 30-cell field.
struct Field {
  int left, top, right, bottom;  // the window
  int x, y;                      // first field cell, in the window
  int cells, n;
  uint8_t attr;
};
const Field kTitle = {8, 7, 74, 9, 4, 3, 59, 60, 0x5F};
const Field kName = {31, 20, 74, 23, 11, 4, 30, 30, 0x70};

void draw_field(const Field& f) {
  dos::window(f.left, f.top, f.right, f.bottom);
  dos::textcolor(f.attr & 0x0F);
  dos::textbackground(f.attr >> 4);
  dos::clrscr();
  dos::gotoxy(f.x, f.y);
  for (int i = 0; i < f.cells; ++i) dos::cprintf("%c", 0xB2);
  dos::gotoxy(f.x, f.y);
}

struct LineCase {
  const char* name;
  const Field* field;
  std::vector<int> keys;
  std::string want;        // the answer
  std::string want_cells;  // the field's cells and the one right of it
  int want_x;              // cursor column afterwards, in the window
  unsigned beeps;
  size_t keys_left;
};

std::vector<int> codes(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

const LineCase kLines[] = {
    {"enter_first_gives_empty", &kTitle, {13}, "", fill(59) + " ", 1, 0, 0},
    {"n_minus_one_then_enter", &kTitle, codes(repeat('x', 59) + "\r"), repeat('X', 59),
     repeat('X', 59) + " ", 1, 0, 0},
    {"title_60th_key_ends_right_of_field", &kTitle, codes(repeat('k', 60) + "Z"), repeat('K', 59),
     repeat('K', 60), 64, 0, 1},
    {"name_30th_key_ends_on_last_cell", &kName, codes(repeat('n', 30) + "Z"), repeat('N', 29),
     repeat('N', 30) + " ", 41, 0, 1},
    {"backspace_then_type", &kTitle, codes("ABC\bD\r"), "ABD", "ABD" + fill(56) + " ", 1, 0, 0},
    {"backspace_to_empty_and_beyond", &kTitle, codes("AB\b\b\b\r"), "", fill(59) + " ", 1, 1, 0},
    {"empty_backspace_beeps_every_time", &kTitle, {8, 8, 8, 13}, "", fill(59) + " ", 1, 3, 0},
    {"lower_case_stored_as_capitals", &kTitle, codes("disk 1\r"), "DISK 1", "DISK 1" + fill(53) + " ",
     1, 0, 0},
    {"codes_127_to_255_kept", &kTitle, {127, 0x82, 0xB2, 0xFF, 13}, "\x7F\x82\xB2\xFF",
     "\x7F\x82\xB2\xFF" + fill(55) + " ", 1, 0, 0},
    // The second code of an extended key is dropped, even one that looks
    // like Backspace, Enter or Esc.
    {"extended_keys_consumed", &kTitle, {0, 71, 0, 83, 0, 8, 0, 13, 0, 27, 'A', 13}, "A",
     "A" + fill(58) + " ", 1, 0, 0},
    {"tab_and_ctrl_letters_ignored", &kTitle, {9, 1, 26, 31, 'A', 10, 13}, "A", "A" + fill(58) + " ", 1, 0,
     0},
    {"ctrl_h_and_ctrl_m_edit", &kName, {'A', 'B', 8, 'C', 13}, "AC", "AC" + fill(28) + " ", 1, 0, 0},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineTest : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, AnswerFieldAndCursor) {
  const LineCase& c = GetParam();
  const Field& f = *c.field;
  draw_field(f);
  for (int k : c.keys) keys.push_codes({k});
  char buffer[60];
  std::memset(buffer, '#', sizeof buffer);  // what it held before is never read
  EXPECT_EQ(read_line(buffer, f.n), 0);
  EXPECT_EQ(std::string(buffer), c.want);
  const dos::Screen& s = dos::screen();
  int sx = f.left + f.x - 1, sy = f.top + f.y - 1;
  EXPECT_EQ(text_at(s, sx, sy, f.cells + 1), c.want_cells);
  EXPECT_TRUE(fjtest::attr_run(s, sx, sy, f.cells, f.attr));
  EXPECT_EQ(dos::wherex(), c.want_x);
  EXPECT_EQ(dos::wherey(), f.y);
  EXPECT_EQ(s.beeps, c.beeps);
  EXPECT_EQ(keys.pending(), c.keys_left);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, BackspaceShowsFillAndLeavesCursorOnIt) {
  draw_field(kTitle);
  keys.push("ABC\bD\r");
  char buffer[60];
  read_line(buffer, 60);
  // Just before D is read.
  const dos::Screen& s = keys.shots[4];
  EXPECT_EQ(text_at(s, 11, 9, 4), "AB" + fill(2));
  EXPECT_EQ(s.at(13, 9).attr, 0x5F);
  EXPECT_EQ(s.cur_x, 13);
  EXPECT_EQ(s.cur_y, 9);
}

TEST_F(ConsoleTest, EscInTheFieldLeavesTheProgram) {
  draw_field(kTitle);
  keys.push("AB\x1b" "CD\r");
  char buffer[60];
  EXPECT_EQ(fjtest::exit_status([&] { read_line(buffer, 60); }), 0);
  EXPECT_EQ(keys.pending(), 3u);
  EXPECT_EQ(dos::screen().at(11, 9).ch, ' ');  // quit cleared the screen
}

TEST_F(ConsoleTest, OneByteBufferTakesNothing) {
  draw_field(kTitle);
  keys.push("QZ");
  char buffer[1] = {'#'};
  read_line(buffer, 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(keys.pending(), 1u);
}

}  // namespace
