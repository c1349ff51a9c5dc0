// Frames and captions of textbox, and clear_window.
#include <gtest/gtest.h>

#include <string>

#include "console/textbox.h"
#include "dos/conio.h"
#include "support/console.h"

namespace {

using fjtest::ConsoleTest;
using fjtest::expect_frame;
using fjtest::text_at;

class TextboxTest : public ConsoleTest {};

std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

struct CaptionCase {
  const char* name;
  int left, top, right, bottom, style;
  std::string caption;
  int caption_col;  // where its first character would stand
};

// Box (10,5)-(40,9) has right - left = 30.
const CaptionCase kCaptions[] = {
    {"error_box", 25, 11, 55, 16, 2, " ERROR ", 37},
    {"disk_title", 7, 6, 75, 10, 1, " DISK TITLE ", 36},
    {"banner_width", 1, 1, 80, 4, 2, letters(71), 6},
    {"odd_edge_left_gets_extra", 10, 5, 40, 9, 1, "abcd", 24},
    {"fills_edge_exactly", 10, 5, 40, 9, 1, letters(29), 11},
    {"last_char_under_corner", 10, 5, 40, 9, 2, letters(30), 11},
    {"overhangs_both_sides", 10, 5, 40, 9, 1, letters(40), 6},
    {"odd_overhang_rounds_down", 10, 5, 40, 9, 1, letters(33), 9},
    {"percent_shown_as_is", 10, 5, 40, 9, 1, " 100% %s %d ", 20},
    {"empty_caption", 10, 5, 40, 9, 2, "", 26},
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class CaptionTest : public ConsoleTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, FrameAndCaptionInTheirCells) {
  const CaptionCase& c = GetParam();
  dos::Screen& s = dos::screen();
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x) s.at(x, y) = dos::Cell{'.', 0x01};
  dos::textbackground(3);
  dos::textcolor(14);
  textbox(c.left, c.top, c.right, c.bottom, c.style, c.caption.c_str());
  expect_frame(s, c.left, c.top, c.right, c.bottom, c.style, 0x3E, c.caption.c_str(), c.caption_col);
  // The caption's overhang left and right of the frame, the inside, and
  // everything around stay as they were.
  int end = c.caption_col + static_cast<int>(c.caption.size());
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x) {
      bool frame = (y == c.top || y == c.bottom) ? (x >= c.left && x <= c.right)
                                                 : (y > c.top && y < c.bottom && (x == c.left || x == c.right));
      bool overhang = y == c.top && x >= c.caption_col && x < end;
      if (frame || overhang) continue;
      ASSERT_EQ(s.at(x, y), (dos::Cell{'.', 0x01})) << "column " << x << " row " << y;
    }
  if (c.caption_col < c.left) {
    EXPECT_EQ(text_at(s, c.caption_col, c.top, c.left - c.caption_col),
              c.caption.substr(0, c.left - c.caption_col));
  }
  // The cursor ends just right of the bottom-left corner; nothing else moved.
  EXPECT_CONSOLE_STATE(s, 1, 1, 80, 25, 0x3E, 2, c.left + 1, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionTest, ::testing::ValuesIn(kCaptions),
                         [](const auto& info) { return std::string(info.param.name); });

// A caption column below 1 is a move the console ignores: the caption goes
// where the bottom edge left the cursor, and the corner covers its first
// character.
TEST_F(TextboxTest, CaptionColumnBelowOneStartsAtBottomRight) {
  dos::Screen& s = dos::screen();
  std::string caption = letters(40);  // column 2 + (30 - 40) / 2 = -3
  textbox(1, 3, 31, 7, 1, caption.c_str());
  EXPECT_EQ(s.at(31, 7).ch, 0xD9);
  EXPECT_EQ(text_at(s, 32, 7, 39), caption.substr(1));
  // The top edge has no caption: edge cells between the corners.
  EXPECT_EQ(s.at(1, 3).ch, 0xDA);
  for (int x = 2; x <= 30; ++x) EXPECT_EQ(s.at(x, 3).ch, 0xC4) << x;
  EXPECT_EQ(s.at(31, 3).ch, 0xBF);
}

TEST_F(TextboxTest, CaptionColumnExactlyOneIsWrittenThere) {
  dos::Screen& s = dos::screen();
  std::string caption = letters(32);  // column 2 + (30 - 32) / 2 = 1
  textbox(1, 3, 31, 7, 2, caption.c_str());
  EXPECT_EQ(s.at(1, 3).ch, 0xC9);  // the corner covers the first character
  EXPECT_EQ(text_at(s, 2, 3, 29), caption.substr(1, 29));
  EXPECT_EQ(s.at(31, 3).ch, 0xBB);
  EXPECT_EQ(text_at(s, 32, 3, 1), caption.substr(31));
}

TEST_F(TextboxTest, StyleZeroDrawsNothingAndKeepsTheCursor) {
  dos::Screen& s = dos::screen();
  fjtest::fill_pattern(s);
  dos::gotoxy(33, 17);
  const dos::Screen before = s;
  textbox(10, 5, 40, 9, 0, " NOTHING ");
  EXPECT_TRUE(fjtest::same_cells(before, s));
  EXPECT_EQ(s.cur_x, 33);
  EXPECT_EQ(s.cur_y, 17);
}

TEST_F(TextboxTest, ClearWindowResetsOnlyTheWindow) {
  dos::Screen& s = dos::screen();
  fjtest::fill_pattern(s);
  dos::window(21, 21, 59, 23);
  dos::textcolor(143);
  dos::textbackground(4);
  dos::_setcursortype(0);
  const dos::Screen before = s;
  clear_window();
  EXPECT_TRUE(fjtest::same_cells(before, s));
  EXPECT_CONSOLE_STATE(s, 1, 1, 80, 25, 0xCF, 0);
}

}  // namespace
