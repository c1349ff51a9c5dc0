// The form in a real terminal: the program in an 80x25 tmux pane, typed at
// like a user, its screen read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux.h"
#include "support/files.h"
#include "support/tree.h"

namespace {

using fjtest::lines;

class FormTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.dir("disk");
    std::ofstream(dir_ / "disk/README.TXT") << "a file on the disk\n";
    // The shell writes down the exit status: tmux does not always know it.
    ASSERT_TRUE(t.start_shell("cd '" + dir_.root() + "' && '" FJ_BINARY "'; echo $? > status",
                              {{"FLOPPYJACKET_A", dir_ / "disk"},
                               {"FLOPPYJACKET_LPT1", dir_ / "lpt1.prn"}}));
    ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:")) << t.capture();
  }
  // The program's exit status once it has ended; nothing at the deadline.
  std::optional<int> exit_status() {
    for (int i = 0; i < 250; ++i) {
      std::ifstream f(dir_ / "status");
      int status;
      if (f >> status) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // The pane's row (1-based), as text.
  std::string row(int n) {
    auto l = lines(t.capture());
    return n <= static_cast<int>(l.size()) ? l[n - 1] : "";
  }
  // The pane's row with its colour escapes.
  std::string coloured_row(int n) {
    auto l = lines(t.capture(true));
    return n <= static_cast<int>(l.size()) ? l[n - 1] : "";
  }
  // Checks the colours in which a row's first frame character edge shows:
  // the PC colours as xterm's (PC order is BGR, so PC 1 blue is ANSI 4).
  void expect_box_colours(int row, int fg, int bg, const char* edge = "\u2502") {
    std::string line = coloured_row(row);
    size_t at = line.find(edge);
    ASSERT_NE(at, std::string::npos) << "row " << row << ": " << line;
    int cur_fg = 39, cur_bg = 49;
    for (size_t i = 0; i < at; ++i) {
      if (line.compare(i, 2, "\x1b[") != 0) continue;
      size_t m = line.find('m', i);
      std::istringstream params(line.substr(i + 2, m - i - 2));
      for (std::string p; std::getline(params, p, ';');) {
        int v = p.empty() ? 0 : std::stoi(p);
        if (v == 0) cur_fg = 39, cur_bg = 49;
        if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) cur_fg = v;
        if ((v >= 40 && v <= 49) || (v >= 100 && v <= 107)) cur_bg = v;
      }
      i = m;
    }
    EXPECT_EQ(cur_fg, fg) << "row " << row << ": " << line;
    EXPECT_EQ(cur_bg, bg) << "row " << row << ": " << line;
  }
  fjtest::Tree dir_;  // outlives the pane
  fjtest::Tmux t;
};

TEST_F(FormTmuxTest, BannerAndTitleBoxAsDrawn) {
  EXPECT_EQ(row(1), "\u2554\u2550\u2550\u2550\u2550 3-1/2\" AND 5-1/4\" FLOPPYJACKETPRESS FOR DESKJET "
                    "PRINTERS Version 2.01 \u2550\u2550\u2550\u2557");
  EXPECT_NE(row(2).find("\u2551            Please place a disk in drive A or B, turn printer on,"),
            std::string::npos)
      << row(2);
  std::string field;
  for (int i = 0; i < 59; ++i) field += "\u2593";
  EXPECT_EQ(row(9).substr(0, row(9).find(field)), "      \u2502   ") << row(9);
  EXPECT_NE(row(9).find(field), std::string::npos) << row(9);
  // The cursor waits on the first cell of the title field.
  auto c = t.cursor();
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.y, 8);
  EXPECT_TRUE(c.visible);
}

// A whole form with a wrong drive and a wrong size, a file as destination,
// and N at the question.
TEST_F(FormTmuxTest, FullFormWithWrongAnswersThenNo) {
  t.send_text("my disk");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Drive letter (A or B):")) << t.capture();
  EXPECT_NE(row(9).find("MY DISK\u2593"), std::string::npos) << row(9);
  expect_box_colours(1, 93, 44, "\u2554");  // yellow on blue
  expect_box_colours(8, 97, 45);            // white on magenta
  expect_box_colours(12, 97, 42);           // white on green
  t.send_text("c");
  ASSERT_TRUE(t.wait_for("Invalid drive.")) << t.capture();
  EXPECT_NE(row(11).find("\u2550 ERROR \u2550"), std::string::npos) << row(11);
  EXPECT_NE(row(14).find("Press any key . . ."), std::string::npos) << row(14);
  expect_box_colours(13, 97, 41, "\u2551");  // white on red, double frame
  t.send_keys({"Escape"});  // closes the box, does not end the program
  ASSERT_TRUE(t.wait_gone("Invalid drive.")) << t.capture();
  t.send_text("a");
  ASSERT_TRUE(t.wait_for("Press 3 or 5:")) << t.capture();
  t.send_text("9");
  ASSERT_TRUE(t.wait_for("Invalid disk size.")) << t.capture();
  t.send_text("x");
  ASSERT_TRUE(t.wait_gone("Invalid disk size.")) << t.capture();
  t.send_text("3");
  ASSERT_TRUE(t.wait_for("F for DISK FILE:")) << t.capture();
  expect_box_colours(15, 97, 43);  // white on brown
  expect_box_colours(18, 97, 44);  // white on blue
  t.send_text("f");
  ASSERT_TRUE(t.wait_for("OUTPUT FILE NAME")) << t.capture();
  expect_box_colours(21, 30, 47);  // black on light grey
  t.send_text("out.prn");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?", 15000)) << t.capture();
  EXPECT_NE(row(23).find("'Y' for Yes, 'N' for No"), std::string::npos) << row(23);
  expect_box_colours(22, 97, 41);  // white on red
  EXPECT_EQ(t.capture().find("OUTPUT FILE NAME"), std::string::npos);
  EXPECT_FALSE(t.cursor().visible);
  t.send_text("n");
  EXPECT_EQ(exit_status(), 0);
  EXPECT_FALSE(t.alternate_screen());
}

TEST_F(FormTmuxTest, EscInTheTitleEndsTheProgram) {
  t.send_text("abc");
  t.send_keys({"Escape"});
  EXPECT_EQ(exit_status(), 0);
  EXPECT_FALSE(t.alternate_screen());
}

// Y at the question brings up an empty form again.
TEST_F(FormTmuxTest, YesAsksForAnotherSleeve) {
  t.send_text("first");
  t.send_keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Drive letter (A or B):")) << t.capture();
  t.send_text("a31");
  ASSERT_TRUE(t.wait_for("PRINT ANOTHER SLEEVE?", 15000)) << t.capture();
  t.send_text("y");
  ASSERT_TRUE(t.wait_gone("PRINT ANOTHER SLEEVE?")) << t.capture();
  ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:")) << t.capture();
  EXPECT_EQ(t.capture().find("FIRST"), std::string::npos);
  EXPECT_TRUE(t.alive());
  t.send_keys({"Escape"});
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
