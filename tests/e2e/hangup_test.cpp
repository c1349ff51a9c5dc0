// A program whose terminal goes away ends, even when its parent shell keeps
// the hang-up signal from it; it must never spin on a dead terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "e2e/tmux.h"
#include "support/tree.h"

namespace {

bool gone_within(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Hangup, ProgramEndsWhenItsTerminalCloses) {
  fjtest::Tree disk;
  std::ofstream(disk / "README.TXT") << "a file\n";
  fjtest::Tmux t;
  ASSERT_TRUE(t.start({FJ_BINARY}, {{"FLOPPYJACKET_A", disk.root()}}));
  ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:")) << t.capture();
  pid_t pid = t.pid();
  ASSERT_GT(pid, 0);
  t.run({"kill-server"});
  bool gone = gone_within(pid, 5000);
  if (!gone) ::kill(pid, SIGKILL);
  EXPECT_TRUE(gone) << "the program lived on after its terminal closed";
}

}  // namespace
