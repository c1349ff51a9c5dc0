// The walk through the real program, headless: a drive without a disk, or a
// directory that cannot be read, ends it, and a disk of more rows than the
// table still reports its true count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run.h"
#include "support/tree.h"

namespace {

using fjtest::run_program;

TEST(WalkPass, DriveWithoutDiskPrintsThreeLinesAndExitsOne) {
  fjtest::Tree a, c;
  fjtest::Result r = run_program("T\nb3fOUT.PRN\nx", {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nB:\\ is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  EXPECT_FALSE(std::filesystem::exists(c.path("OUT.PRN")));
}

TEST(WalkPass, MoreThanTwoHundredRowsCountInFull) {
  fjtest::Tree a, c;
  for (int i = 0; i < 1000; ++i) a.file("F" + std::to_string(i) + ".DAT", 1);
  for (const char* d : {"X1", "X2", "X3"})
    for (int i = 0; i < 10; ++i) a.file(std::string(d) + "/FILE" + std::to_string(i));
  for (char size : {'3', '5'}) {
    fjtest::Result r = run_program(std::string("T\na") + size + "fC:\\OUT.PRN\nn",
                    {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(c.read("OUT.PRN").find(" Files on this disk:      1033"), std::string::npos) << size;
  }
}

TEST(WalkPass, UnreadableDirectoryGivesItsCauseAfterTheThreeLines) {
  fjtest::Tree a, c;
  a.file("NOX/IN.TXT");
  ASSERT_EQ(::chmod(a.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(c.root().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(a.path("NOX").c_str(), 0644), 0);  // read, but no search
  fjtest::Command cmd;
  // Root reads everything: the program runs as nobody then.
  if (::geteuid() == 0) cmd.argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  cmd.argv.push_back(FJ_BINARY);
  cmd.env = {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}};
  cmd.unset_prefixes = {"FLOPPYJACKET_"};
  cmd.input = "T\na3fC:\\OUT.PRN\nx";
  fjtest::Result r = fjtest::run(cmd);
  ::chmod(a.path("NOX").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nNOX is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
  EXPECT_EQ(r.err, "floppyjacket: A:\\NOX: Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists(c.path("OUT.PRN")));
}

}  // namespace
