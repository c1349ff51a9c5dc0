// The tmux harness itself: a pane of the right size and terminal type, typed
// keys reaching the command, and its exit status or signal coming back.
#include "e2e/tmux.h"

#include <gtest/gtest.h>

TEST(Tmux, PaneIsEightyByTwentyFiveXterm) {
  fjtest::Tmux t;
  ASSERT_TRUE(t.start_shell("echo \"$TERM $(tput cols)x$(tput lines) $FJ_X\"; sleep 30", {{"FJ_X", "a b"}}));
  EXPECT_TRUE(t.wait_for("xterm-256color 80x25 a b")) << t.capture();
}

TEST(Tmux, TypedTextAndKeysReachTheCommandAndStatusComesBack) {
  fjtest::Tmux t;
  ASSERT_TRUE(t.start_shell("read x; echo \"got:$x\"; sh -c 'exit 3'"));
  t.send_text("it's \"quoted\" $HOME");
  t.send_keys({"Enter"});
  EXPECT_TRUE(t.wait_for("got:it's \"quoted\" $HOME")) << t.capture();
  EXPECT_EQ(t.wait_exit(), 3);
}

TEST(Tmux, DeathBySignalIsReportedAsOneTwentyEightPlusSignal) {
  fjtest::Tmux t;
  ASSERT_TRUE(t.start({"sleep", "30"}));
  ASSERT_TRUE(t.alive());
  ASSERT_TRUE(t.kill(SIGTERM));
  EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
}

TEST(Tmux, WaitsEndAtTheirDeadline) {
  fjtest::Tmux t;
  ASSERT_TRUE(t.start({"sleep", "30"}));
  EXPECT_FALSE(t.wait_for("never shown", 200));
  EXPECT_FALSE(t.wait_exit(200).has_value());
}
