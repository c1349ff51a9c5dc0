// The walk through the real program, headless: a drive without a disk, or a
// directory that cannot be read, ends it, and a disk of more rows than the
// table still reports its true count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/deep_tree.h"
#include "support/run.h"
#include "support/tree.h"

namespace {

using fjtest::run_program;

// An empty A: or B: that no variable maps says, after the screen, how to
// name a disk for it; one that a variable maps to nothing says why instead.
TEST(WalkPass, DriveWithoutDiskPrintsThreeLinesAndExitsOne) {
  fjtest::Tree a, c;
  struct Case {
    char letter;
    std::map<std::string, std::string> env;
    std::string err;
  } cases[] = {
      {'B', {{"FLOPPYJACKET_A", a.root()}},
       "floppyjacket: drive B: has no disk; name one with FLOPPYJACKET_B=DIR|IMAGE|DEVICE\n"},
      {'A', {}, "floppyjacket: drive A: has no disk; name one with FLOPPYJACKET_A=DIR|IMAGE|DEVICE\n"},
      {'A', {{"FLOPPYJACKET_A", "/nonexistent/fj"}},
       "floppyjacket: /nonexistent/fj: No such file or directory; the drive has no disk.\n"},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.err);
    k.env["FLOPPYJACKET_C"] = c.root();
    fjtest::Result r = run_program(std::string("T\n") + k.letter + "3fOUT.PRN\nx", k.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("\n") + k.letter +
                         ":\\ is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
    if (::access("/dev/fd0", R_OK) != 0) {  // no floppy drive to default to
      EXPECT_EQ(r.err, k.err);
    }
    EXPECT_FALSE(std::filesystem::exists(c.path("OUT.PRN")));
  }
}

// Under a small stack a tree 10,000 levels deep still gives its true count
// where the soft limit may be raised, and the failure path where it may not;
// it never crashes.
TEST(WalkPass, SmallStacksGiveTheCountOrTheFailurePath) {
  fjtest::Tree a, c;
  fjtest::make_chain(a.root(), 10000, false);
  struct Case {
    const char* limit;
    bool counted;
  } cases[] = {{"ulimit -S -s 512", true}, {"ulimit -s 512", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    fjtest::Command cmd;
    cmd.argv = {"/bin/sh", "-c", std::string(k.limit) + " && exec \"$0\"", FJ_BINARY};
    cmd.env = {{"FLOPPYJACKET_A", a.root()}, {"FLOPPYJACKET_C", c.root()}};
    cmd.unset_prefixes = {"FLOPPYJACKET_"};
    cmd.input = "T\na3fC:\\OUT.PRN\nn";
    fjtest::Result r = fjtest::run(cmd);
    if (k.counted) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(c.read("OUT.PRN").find(" Files on this disk:     10000"), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "\nA is not a directory.\nPlease reload program and try again!\nPress any key . . . ");
      EXPECT_FALSE(std::filesystem::exists(c.path("OUT.PRN")));
    }
    std::filesystem::remove(c.path("OUT.PRN"));
  }
  fjtest::remove_below(a.root());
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
