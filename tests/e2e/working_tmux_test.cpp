// The real program in tmux while it works: the screen it shows while the
// printer keeps it waiting, the cursor after an error box and in a second
// pass, and a printer command that never outlives the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux.h"
#include "support/files.h"
#include "support/procs.h"
#include "support/tree.h"

namespace {

using fjtest::child_of;
using fjtest::lines;
using fjtest::name_of;
using fjtest::running;

// A row of the pane as its 80 characters (code points), blanks included.
std::u32string row_cells(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t u = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < utf8.size(); ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
    out += u;
    i += n;
  }
  out.resize(80, U' ');
  return out;
}

// A scratch tree with a disk of one file in it, at disk/.
struct WorkDir : fjtest::Tree {
  WorkDir() {
    dir("disk");
    fjtest::write_file(path("disk/README.TXT"), "a file on the disk\n");
  }
};

// The shell command that runs the program with the given terminal description.
std::string on(const std::string& term) { return "TERM=" + term + " '" FJ_BINARY "'"; }

template <class F>
bool within(int ms, F done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// While the printer command holds the program (until the test lets it go),
// the screen is the form's last state: the answer in its cell, the status
// box over the bottom, the cursor hidden. Then the closing question.
TEST(Working, TheWorkingScreenShowsWhileThePrinterKeepsTheProgramWaiting) {
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    WorkDir d;
    fjtest::Tmux t;
    std::string printer = "|cat >/dev/null; while [ ! -e '" + d / "go' ]; do sleep 0.05; done";
    ASSERT_TRUE(t.start_shell(on(term), {{"FLOPPYJACKET_A", d / "disk"}, {"FLOPPYJACKET_LPT1", printer}}));
    ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:")) << t.capture();
    t.send_text("working");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Drive letter (A or B):"));
    t.send_text("a");
    ASSERT_TRUE(t.wait_for("Press 3 or 5:"));
    t.send_text("3");
    ASSERT_TRUE(t.wait_for("F for DISK FILE: ▓"));
    std::vector<std::string> asked = lines(t.capture());
    ASSERT_EQ(asked.size(), 25u);

    t.send_text("1");
    ASSERT_TRUE(t.wait_for("WORKING . . . PLEASE WAIT")) << t.capture();
    std::vector<std::string> working = lines(t.capture());
    ASSERT_EQ(working.size(), 25u) << t.capture();
    for (int r = 0; r < 18; ++r) EXPECT_EQ(working[r], asked[r]) << "row " << r + 1;
    std::u32string before = row_cells(asked[18]), now = row_cells(working[18]);
    EXPECT_EQ(before[58], U'▓');
    EXPECT_EQ(now[58], U'1');
    EXPECT_EQ(now.substr(0, 19), before.substr(0, 19));  // left of the status box
    std::u32string top = row_cells(working[19]);
    EXPECT_EQ(top[19], U'┌');
    EXPECT_EQ(top[59], U'┐');
    EXPECT_NE(working[19].find("─ STATUS ─"), std::string::npos) << working[19];
    EXPECT_EQ(row_cells(working[21]).substr(27, 25), U"WORKING . . . PLEASE WAIT");
    EXPECT_EQ(row_cells(working[23]).substr(19, 41), U"└───────────────────────────────────────┘");
    EXPECT_FALSE(t.cursor().visible);
    EXPECT_NE(lines(t.capture(true))[21].find("5m"), std::string::npos) << "the notice blinks";

    // A resize while the printer keeps the program waiting is answered then.
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_for("this one is 80×24.")) << t.capture();
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for("WORKING . . . PLEASE WAIT")) << t.capture();
    EXPECT_EQ(lines(t.capture()), working);

    std::ofstream(d / "go") << "";
    ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?")) << t.capture();
    t.send_text("n");
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

// The cursor shows at every question after an error box, and throughout the
// second pass, also where the terminal's "very visible" string alone would
// not show it.
TEST(Working, CursorShowsAfterAnErrorBoxAndInTheSecondPass) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen-256color"}) {
    SCOPED_TRACE(term);
    WorkDir d;
    fjtest::Tmux t;
    ASSERT_TRUE(t.start_shell(on(term), {{"FLOPPYJACKET_A", d / "disk"}, {"FLOPPYJACKET_LPT1", d / "lpt1.prn"}}));
    ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:"));
    EXPECT_TRUE(t.cursor().visible);
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Drive letter (A or B):"));
    t.send_text("x");
    ASSERT_TRUE(t.wait_for("Invalid drive."));
    EXPECT_FALSE(t.cursor().visible) << "hidden while the box is up";
    t.send_text(" ");
    ASSERT_TRUE(t.wait_gone("Invalid drive."));
    fjtest::Tmux::Cursor c = t.cursor();
    EXPECT_TRUE(c.visible) << "at the drive question again";
    EXPECT_EQ(c.x, 31);  // the answer cell, column 32 of row 12
    EXPECT_EQ(c.y, 11);
    t.send_text("a");
    ASSERT_TRUE(t.wait_for("Press 3 or 5:"));
    EXPECT_TRUE(t.cursor().visible);
    t.send_text("3");
    ASSERT_TRUE(t.wait_for("F for DISK FILE:"));
    t.send_text("1");
    ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?")) << t.capture();
    EXPECT_FALSE(t.cursor().visible);
    t.send_text("y");
    ASSERT_TRUE(t.wait_gone("PRINT ANOTHER SLEEVE?"));
    ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:"));
    EXPECT_TRUE(t.cursor().visible) << "second pass";
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Drive letter (A or B):"));
    EXPECT_TRUE(t.cursor().visible) << "second pass";
    t.send_keys({"Escape"});
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

// A signal that ends the program during the pass ends the printer command
// too, and whatever the command started, on a terminal and headless; the
// program dies of the signal. The shell around it lives on, so no hang-up
// of the terminal ends the command in its place.
TEST(Working, ASignalEndsThePrinterCommandWithTheProgram) {
  for (bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "terminal");
    WorkDir d;
    std::ofstream(d / "keys") << "T\na31";
    fjtest::Tmux t;
    std::string run = std::string("'") + FJ_BINARY + "'" + (headless ? " < '" + d / "keys'" : "");
    ASSERT_TRUE(t.start_shell(run + "; echo status=$?; sleep 30",
                              {{"FLOPPYJACKET_A", d / "disk"}, {"FLOPPYJACKET_LPT1", "|sleep 1000"}}));
    if (!headless) {
      ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:"));
      t.send_text("T");
      t.send_keys({"Enter"});
      t.send_text("a31");
    }
    pid_t program = t.pid();
    ASSERT_GT(program, 0);
    // The shell running the command, and the sleep it started (the same
    // process where the shell runs its last command in its own place).
    pid_t command = 0, sleeper = 0;
    ASSERT_TRUE(within(5000, [&] {
      if ((command = child_of(program)) <= 0) return false;
      sleeper = name_of(command) == "sleep" ? command : child_of(command);
      return sleeper > 0;
    })) << t.capture();
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_TRUE(t.wait_for("status=" + std::to_string(128 + SIGTERM))) << t.capture();
    for (pid_t p : {command, sleeper}) {
      bool gone = within(3000, [&] { return !running(p); });
      if (!gone) ::kill(p, SIGKILL);
      EXPECT_TRUE(gone) << "the printer command outlived the program";
    }
    if (!headless) {
      EXPECT_FALSE(t.alternate_screen());
    }
  }
}

}  // namespace
