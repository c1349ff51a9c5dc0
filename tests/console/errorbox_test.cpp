// error_message: the modal box, what it shows, and what it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "console/errorbox.h"
#include "dos/conio.h"
#include "support/console.h"

namespace {

using fjtest::ConsoleTest;
using fjtest::expect_frame;
using fjtest::text_at;

class ErrorBoxTest : public ConsoleTest {
 protected:
  // A busy screen and console state for the box to land on.
  void busy() {
    fjtest::fill_pattern(dos::screen());
    dos::window(8, 7, 74, 9);
    dos::textcolor(2);
    dos::textbackground(6);
    dos::gotoxy(3, 2);
  }
};

TEST_F(ErrorBoxTest, ShowsTheBoxWhileWaiting) {
  busy();
  dos::_setcursortype(2);
  keys.push("x");
  error_message("Invalid drive.");
  ASSERT_EQ(keys.shots.size(), 1u);
  const dos::Screen& s = keys.shots[0];
  expect_frame(s, 25, 11, 55, 16, 2, 0x4F, " ERROR ", 37);
  EXPECT_EQ(text_at(s, 26, 12, 29), std::string(29, ' '));
  EXPECT_EQ(text_at(s, 26, 13, 29), "    Invalid drive.           ");
  EXPECT_EQ(text_at(s, 26, 14, 29), "    Press any key . . .      ");
  EXPECT_EQ(text_at(s, 26, 15, 29), std::string(29, ' '));
  for (int y = 12; y <= 15; ++y) EXPECT_TRUE(fjtest::attr_run(s, 26, y, 29, 0x4F)) << y;
  EXPECT_EQ(s.cursor_shape, 0);  // hidden while the box is up
  EXPECT_EQ(s.beeps, 1u);        // the beep came first
}

// Whatever lay under the box comes back, characters and colours; the
// console keeps the box's window and colours and a solid block cursor.
TEST_F(ErrorBoxTest, RestoresTheRectangleAndLeavesBoxState) {
  for (int shape : {0, 2}) {
    busy();
    dos::_setcursortype(shape);
    const dos::Screen before = dos::screen();
    keys.push("x");
    error_message("Wrong output device.");
    const dos::Screen& s = dos::screen();
    EXPECT_TRUE(fjtest::same_cells(before, s));
    SCOPED_TRACE(shape);  // the cursor's shape before
    EXPECT_CONSOLE_STATE(s, 26, 12, 54, 15, 0x4F, 1);
  }
}

TEST_F(ErrorBoxTest, EscClosesTheBoxWithoutEndingTheProgram) {
  busy();
  const dos::Screen before = dos::screen();
  keys.push("\x1b" "q");
  EXPECT_NO_THROW(error_message("Invalid disk size."));
  EXPECT_TRUE(fjtest::same_cells(before, dos::screen()));
  EXPECT_EQ(keys.pending(), 1u);  // one key code, no more
}

// A long message stops at the inside's right edge and leaves the frame whole.
TEST_F(ErrorBoxTest, LongMessageIsCutInsideTheFrame) {
  busy();
  keys.push("x");
  std::string message = "This message is far too long for the box";
  error_message(message.c_str());
  const dos::Screen& s = keys.shots[0];
  expect_frame(s, 25, 11, 55, 16, 2, 0x4F, " ERROR ", 37);
  EXPECT_EQ(text_at(s, 30, 13, 25), message.substr(0, 25));
  EXPECT_EQ(text_at(s, 26, 14, 29), "    Press any key . . .      ");
  EXPECT_EQ(text_at(s, 26, 12, 29), std::string(29, ' '));
}

TEST_F(ErrorBoxTest, PercentInTheMessageIsShownAsIs) {
  keys.push("x");
  error_message("100% %s %n");
  EXPECT_EQ(text_at(keys.shots[0], 30, 13, 10), "100% %s %n");
}

TEST_F(ErrorBoxTest, HeadlessMessageGoesToStandardError) {
  keys.push("x");
  ::testing::internal::CaptureStderr();
  error_message("Invalid drive.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Invalid drive.\n");
}

}  // namespace
