// The walk through the real program, headless: a drive without a disk ends
// it, and a disk of more rows than the table still reports its true count.
#include <gtest/gtest.h>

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

}  // namespace
