// The two ways out that restore the screen: quit (Esc in the form) and the
// normal end after the question, and the screens they leave.
#include <gtest/gtest.h>

#include "control/control.h"
#include "platform/conio.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "support/exit.h"

namespace {

using fjtest::Exited;
using fjtest::throw_exit;

struct WayOut {
  const char* name;
  int (*leave)();
  uint8_t attr;      // every cell's colour afterwards
  bool undelivered;  // a sleeve of the run did not arrive
  int status;
};

// quit leaves light grey on black; the normal end keeps the white text colour
// of the question box it follows. Either ends with 1 after a lost sleeve.
const WayOut kWaysOut[] = {
    {"quit", quit, 0x07, false, 0},
    {"normal_end", normal_end, 0x0F, false, 0},
    {"quit_after_a_lost_sleeve", quit, 0x07, true, 1},
    {"normal_end_after_a_lost_sleeve", normal_end, 0x0F, true, 1},
};

class WayOutTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(WayOutTest, LeavesAClearedScreenAndNormalCursor) {
  const WayOut& w = GetParam();
  dos::ScriptedKeys keys;
  dos::start_test_console(&keys);
  dos::set_exit_hook(throw_exit);
  dos::Screen& s = dos::screen();
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x) s.at(x, y) = dos::Cell{'#', 0x5F};
  dos::window(21, 21, 59, 23);
  dos::textcolor(15);
  dos::textbackground(4);
  dos::_setcursortype(0);
  dos::gotoxy(5, 2);
  undelivered = w.undelivered;
  int status = -1;
  try {
    w.leave();
  } catch (const Exited& e) {
    status = e.status;
  }
  dos::set_exit_hook(nullptr);
  undelivered = false;
  EXPECT_EQ(status, w.status);
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x)
      ASSERT_EQ(s.at(x, y), (dos::Cell{' ', w.attr})) << x << "," << y;
  EXPECT_EQ(s.win_left, 1);
  EXPECT_EQ(s.win_top, 1);
  EXPECT_EQ(s.win_right, 80);
  EXPECT_EQ(s.win_bottom, 25);
  EXPECT_EQ(s.cur_x, 1);
  EXPECT_EQ(s.cur_y, 1);
  EXPECT_EQ(s.cursor_shape, 2);
  EXPECT_EQ(s.attr, w.attr);
}

INSTANTIATE_TEST_SUITE_P(Control, WayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
