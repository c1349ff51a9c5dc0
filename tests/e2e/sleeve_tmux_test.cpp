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

}  // namespace
