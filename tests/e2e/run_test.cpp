// The runner the whole-program tests stand on: what goes in reaches the
// child, what comes out comes back, and a child that hangs is killed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "support/run.h"
#include "support/tree.h"

namespace {

TEST(Run, InputEnvironmentDirectoryAndStreams) {
  fjtest::Tree dir;
  setenv("FLOPPYJACKET_RUN_TEST", "inherited", 1);
  fjtest::Command c;
  c.argv = {"sh", "-c", "cat; echo \"$ADDED:${FLOPPYJACKET_RUN_TEST-gone}\"; pwd >&2; exit 3"};
  c.env = {{"ADDED", "yes"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.input = std::string("in\0put\n", 7);
  c.cwd = dir.root();
  fjtest::Result r = fjtest::run(c);
  unsetenv("FLOPPYJACKET_RUN_TEST");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, std::string("in\0put\n", 7) + "yes:gone\n");
  EXPECT_EQ(r.err, dir.root() + "\n");
}

TEST(Run, AHangingChildAndItsChildrenAreKilledAtTheDeadline) {
  fjtest::Command c;
  c.argv = {"sh", "-c", "sleep 30 & sleep 30"};
  c.seconds = 1;
  fjtest::Result r;
  auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(r = fjtest::run(c), "still running after 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, 128 + SIGKILL);
}

}  // namespace
