// The screen model and the console calls' output rules.
#include <gtest/gtest.h>

#include "dos/conio.h"
#include "base/screen.h"
#include "dos/session.h"
#include "support/keys.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::start_headless(&keys); }
  fjtest::ScriptedKeys keys;
};

TEST_F(ScreenTest, GotoxyOutsideWindowLeavesCursor) {
  dos::window(10, 5, 20, 8);
  dos::gotoxy(3, 2);
  dos::gotoxy(12, 1);  // past the right edge
  dos::gotoxy(1, 5);   // below the bottom
  dos::gotoxy(0, 1);
  EXPECT_EQ(dos::wherex(), 3);
  EXPECT_EQ(dos::wherey(), 2);
  EXPECT_EQ(dos::screen().cur_x, 12);
  EXPECT_EQ(dos::screen().cur_y, 6);
}

TEST_F(ScreenTest, CprintfWritesInAttributeAndCarriageReturnGoesLeft) {
  dos::window(10, 5, 20, 8);
  dos::textbackground(4);
  dos::textcolor(143);
  dos::gotoxy(2, 1);
  dos::cprintf("AB\rC");
  const dos::Screen& s = dos::screen();
  EXPECT_EQ(s.at(11, 5).ch, 'A');
  EXPECT_EQ(s.at(12, 5).ch, 'B');
  EXPECT_EQ(s.at(10, 5).ch, 'C');
  EXPECT_EQ(s.at(10, 5).attr, 0xCF);  // blinking white on red
  EXPECT_EQ(dos::wherex(), 2);
}

TEST_F(ScreenTest, WritingPastRightEdgeWrapsAndScrollsAtBottom) {
  dos::window(1, 1, 4, 2);
  dos::cprintf("abcdefgh");  // fills both rows; the last cell scrolls
  const dos::Screen& s = dos::screen();
  EXPECT_EQ(s.at(1, 1).ch, 'e');
  EXPECT_EQ(s.at(4, 1).ch, 'h');
  EXPECT_EQ(s.at(1, 2).ch, ' ');
  EXPECT_EQ(dos::wherex(), 1);
  EXPECT_EQ(dos::wherey(), 2);
}

TEST_F(ScreenTest, GettextPuttextUseScreenPositionsWhateverTheWindow) {
  dos::gotoxy(5, 3);
  dos::cprintf("XY");
  unsigned char buf[8];
  dos::window(30, 10, 40, 12);
  dos::gettext(5, 3, 6, 3, buf);
  EXPECT_EQ(buf[0], 'X');
  EXPECT_EQ(buf[1], 0x07);
  EXPECT_EQ(buf[2], 'Y');
  dos::puttext(1, 25, 2, 25, buf);
  EXPECT_EQ(dos::screen().at(1, 25).ch, 'X');
  EXPECT_EQ(dos::screen().at(2, 25).ch, 'Y');
}

TEST_F(ScreenTest, ColoursKeepTheOtherHalf) {
  dos::textbackground(15);  // shows as light grey
  dos::textcolor(14);
  EXPECT_EQ(dos::screen().attr, 0x7E);
  dos::textcolor(143);
  EXPECT_EQ(dos::screen().attr, 0xFF);
  dos::textbackground(1);
  EXPECT_EQ(dos::screen().attr, 0x9F);
}

}  // namespace
