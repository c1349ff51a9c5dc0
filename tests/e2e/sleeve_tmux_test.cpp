// One whole interactive pass on a terminal, from the form to the question,
// with the sleeve written to a file.
#include <gtest/gtest.h>

#include "e2e/small_disk.h"
#include "e2e/tmux.h"
#include "support/files.h"
#include "support/sleeve.h"
#include "support/tree.h"

namespace {

using namespace fjtest;

TEST(SleeveTmux, InteractivePassToAFile) {
  Tree disk, out;
  std::vector<std::string> rows = small_disk(disk);
  Tmux t;
  ASSERT_TRUE(t.start({FJ_BINARY},
                      {{"FLOPPYJACKET_A", disk.path()}, {"FLOPPYJACKET_C", out.path()}, {"TZ", "UTC"}}));
  ASSERT_TRUE(t.wait_for("Title of Disk")) << t.capture();
  t.send_text("my disk");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Drive letter (A or B)")) << t.capture();
  t.send_text("a");
  ASSERT_TRUE(t.wait_for("Press 3 or 5")) << t.capture();
  t.send_text("5");
  ASSERT_TRUE(t.wait_for("F for DISK FILE")) << t.capture();
  t.send_text("f");
  ASSERT_TRUE(t.wait_for("Name:")) << t.capture();
  t.send_text("c:\\out.prn");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?")) << t.capture();
  std::string printed = read_file(out / "OUT.PRN");
  EXPECT_EQ(printed, sleeve('5', "MY DISK", rows, 6, free_shown(printed)));
  t.send_text("n");
  EXPECT_EQ(t.wait_exit(), 0);
}

// A printer command's error messages do not land on the form; they are
// shown on the terminal's own screen when the program has ended.
TEST(SleeveTmux, PrinterCommandErrorsShownAfterTheEnd) {
  Tree disk;
  small_disk(disk);
  Tmux t;
  // The shell stays, so that the pane keeps the screen as the program left it.
  ASSERT_TRUE(t.start_shell(std::string("echo BEFORE-MARK; '") + FJ_BINARY + "'; echo status=$?; sleep 30",
                            {{"FLOPPYJACKET_A", disk.path()},
                             {"FLOPPYJACKET_LPT1", "|echo printer says hello >&2; cat >/dev/null"}}));
  ASSERT_TRUE(t.wait_for("Title of Disk")) << t.capture();
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Drive letter (A or B)")) << t.capture();
  t.send_text("a3");
  ASSERT_TRUE(t.wait_for("F for DISK FILE")) << t.capture();
  t.send_text("1");
  ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?")) << t.capture();
  EXPECT_EQ(t.capture().find("printer says hello"), std::string::npos) << t.capture();
  t.send_text("n");
  ASSERT_TRUE(t.wait_for("status=0")) << t.capture();
  std::string screen = t.capture();
  size_t before = screen.find("BEFORE-MARK"), told = screen.find("printer says hello");
  EXPECT_NE(told, std::string::npos) << screen;
  EXPECT_LT(before, told) << screen;
}

}  // namespace
