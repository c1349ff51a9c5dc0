// The two ways out that restore the screen: quit (Esc in the form) and the
// normal end after the question, and the screens they leave.
#include <gtest/gtest.h>

#include "control/control.h"
#include "dos/conio.h"
#include "base/screen.h"
#include "support/console.h"
#include "support/exit.h"

namespace {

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

class WayOutTest : public fjtest::ConsoleTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WayOutTest, LeavesAClearedScreenAndNormalCursor) {
  const WayOut& w = GetParam();
  dos::Screen& s = dos::screen();
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x) s.at(x, y) = dos::Cell{'#', 0x5F};
  dos::window(21, 21, 59, 23);
  dos::textcolor(15);
  dos::textbackground(4);
  dos::_setcursortype(0);
  dos::gotoxy(5, 2);
  undelivered = w.undelivered;
  int status = fjtest::exit_status(w.leave);
  undelivered = false;
  EXPECT_EQ(status, w.status);
  for (int y = 1; y <= dos::kRows; ++y)
    for (int x = 1; x <= dos::kColumns; ++x)
      ASSERT_EQ(s.at(x, y), (dos::Cell{' ', w.attr})) << x << "," << y;
  EXPECT_CONSOLE_STATE(s, 1, 1, 80, 25, w.attr, 2, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(Control, WayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
