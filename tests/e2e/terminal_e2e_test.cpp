// The terminal backend in a real terminal (tmux): what is drawn, its
// colours, the keys, a terminal of the wrong size, and the terminal given
// back after every way out.
#include <gtest/gtest.h>
#include <stdlib.h>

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
using fjtest::read_file;

const std::string kScreen = FJ_PROGRAMS_DIR "/fj_screen";

// The same cells on terminals that erase in the background colour or not,
// with 256, 8 or no colours, with or without an alternate screen.
TEST(TerminalScreen, DrawnCellsAreTheModelsGlyphs) {
  for (const char* term : {"xterm-256color", "tmux-256color", "xterm", "vt100"}) {
    SCOPED_TRACE(term);
    fjtest::Tmux t;
    ASSERT_TRUE(t.start_shell(std::string("TERM=") + term + " '" + kScreen + "'"));
    ASSERT_TRUE(t.wait_for("KEYS#0:")) << t.capture();
    std::vector<std::string> rows = lines(t.capture());
    ASSERT_EQ(rows.size(), 25u) << t.capture();
    const char* want[] = {
        "FJ SCREEN TEST", "", "  ╔════╗", "  ║ RED║", "  ╚════╝", "",
        "  GREEN▓▓▓──│┌┐└┘ éèüÜñ ☺♥→⌂", "", "  BLINKING",
    };
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i], want[i]) << "row " << i + 1;
    for (int i = 9; i < 24; ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
    EXPECT_EQ(rows[24], "KEYS#0:");
    EXPECT_EQ(t.alternate_screen(), std::string(term) != "vt100");
    fjtest::Tmux::Cursor c = t.cursor();
    EXPECT_EQ(c.x, 2);  // column 3, row 11
    EXPECT_EQ(c.y, 10);
    t.send_text("Q");
    EXPECT_EQ(t.wait_exit(), 0) << t.capture();
  }
}

TEST(TerminalScreen, ColoursAreThePcColours) {
  fjtest::Tmux t;
  ASSERT_TRUE(t.start({kScreen}));
  ASSERT_TRUE(t.wait_for("KEYS#0:"));
  std::string e = t.capture(true);
  struct Case {
    const char* what;
    std::string sgr_then_text;
  } cases[] = {
      {"yellow (bright) on blue", "\x1b[93m\x1b[44mFJ SCREEN TEST"},
      {"white on red frame", "\x1b[97m\x1b[41m╔════╗"},
      {"green on black", "\x1b[32m\x1b[40mGREEN"},
  };
  for (const auto& c : cases) EXPECT_NE(e.find(c.sgr_then_text), std::string::npos) << c.what << "\n" << e;
  // Blinking white on black: the blink attribute and bright white before the text.
  size_t at = e.find("BLINKING");
  ASSERT_NE(at, std::string::npos);
  std::string before = e.substr(e.rfind("GREEN", at), at - e.rfind("GREEN", at));
  EXPECT_NE(before.find("5"), std::string::npos) << before;
  EXPECT_NE(before.find("97"), std::string::npos) << before;
}

TEST(TerminalScreen, CursorShapes) {
  struct Case {
    const char* shape;
    bool visible;
  } cases[] = {{"0", false}, {"1", true}, {"2", true}};
  for (const auto& c : cases) {
    fjtest::Tmux t;
    ASSERT_TRUE(t.start({kScreen}, {{"FJ_CURSOR", c.shape}}));
    ASSERT_TRUE(t.wait_for("KEYS#0:"));
    EXPECT_EQ(t.cursor().visible, c.visible) << "shape " << c.shape;
  }
}

TEST(TerminalKeys, TerminalKeysGiveDosCodes) {
  struct Case {
    std::vector<std::string> named;  // tmux key names; empty when text is typed
    std::string text;
    std::string codes;
  } cases[] = {
      {{}, "a", "97"},
      {{}, "é", "130"},
      {{}, "€b", "98"},  // no such PC character
      {{"Enter"}, "", "13"},
      {{"Tab"}, "", "9"},
      {{"BSpace"}, "", "8"},
      {{"C-h"}, "", "8"},
      {{"Escape"}, "", "27"},
      {{"M-x"}, "", "0 45"},
      {{"M-a"}, "", "0 30"},
      {{"C-a"}, "", "1"},
      {{"C-j"}, "", "10"},
      {{"C-s"}, "", "19"},
      {{"C-q"}, "", "17"},
      {{"C-v"}, "", "22"},
      {{"F1"}, "", "0 59"},
      {{"F5"}, "", "0 63"},
      {{"F10"}, "", "0 68"},
      {{"F11"}, "", "0 133"},
      {{"F12"}, "", "0 134"},
      {{"Home"}, "", "0 71"},
      {{"Up"}, "", "0 72"},
      {{"PPage"}, "", "0 73"},
      {{"Left"}, "", "0 75"},
      {{"Right"}, "", "0 77"},
      {{"End"}, "", "0 79"},
      {{"Down"}, "", "0 80"},
      {{"NPage"}, "", "0 81"},
      {{"IC"}, "", "0 82"},
      {{"DC"}, "", "0 83"},
      {{"Escape", "Escape"}, "", "27 27"},
  };
  fjtest::Tmux t;
  ASSERT_TRUE(t.start({kScreen}));
  ASSERT_TRUE(t.wait_for("KEYS#0:"));
  int generation = 0;
  for (const auto& c : cases) {
    t.send_text("~");
    ++generation;
    std::string mark = "KEYS#" + std::to_string(generation) + ":";
    ASSERT_TRUE(t.wait_for(mark + "\n")) << t.capture();
    if (c.named.empty()) t.send_text(c.text); else t.send_keys(c.named);
    std::string key = c.named.empty() ? c.text : c.named[0];
    EXPECT_TRUE(t.wait_for(mark + " " + c.codes + "\n", 3000))
        << key << " should give " << c.codes << "\n" << lines(t.capture()).back();
  }
  t.send_text("Q");
  EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}

TEST(TerminalSize, TooSmallShowsMessageUntilResizedAndIgnoresKeys) {
  fjtest::Tmux t(72, 20);
  ASSERT_TRUE(t.start({kScreen}));
  ASSERT_TRUE(t.wait_for("floppyjacket needs an 80×25 terminal; this one is 72×20.")) << t.capture();
  EXPECT_EQ(t.capture().find("FJ SCREEN TEST"), std::string::npos);
  t.send_text("a");  // nobody can see what it would act on

  t.resize(79, 25);
  ASSERT_TRUE(t.wait_for("this one is 79×25.")) << t.capture();

  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for("FJ SCREEN TEST")) << t.capture();
  EXPECT_EQ(t.capture().find("needs an"), std::string::npos);
  t.send_text("b");
  ASSERT_TRUE(t.wait_for("KEYS#0: 98\n")) << lines(t.capture()).back();

  // A larger terminal shows the screen at the top left, the rest blank.
  t.resize(100, 30);
  t.send_text("c");
  ASSERT_TRUE(t.wait_for("KEYS#0: 98 99\n"));
  std::vector<std::string> rows = lines(t.capture());
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], "FJ SCREEN TEST");
  EXPECT_EQ(rows[2], "  ╔════╗");
  EXPECT_EQ(rows[24], "KEYS#0: 98 99");
  for (int i = 25; i < 30; ++i) EXPECT_EQ(rows[i], "") << i;
  t.send_text("Q");
  EXPECT_EQ(t.wait_exit(), 0) << t.capture();
}

// The program runs under a shell that notes the terminal's modes before and
// after it, and its status; the shell lives on through Ctrl-C and Ctrl-Z.
struct Wrapped {
  fjtest::Tree dir;
  fjtest::Tmux t;
  bool start() {
    std::string cmd = "ulimit -c 0; stty -g > " + dir / "before" + "; trap : INT QUIT TSTP; echo BEFORE-MARK; " +
                      kScreen + "; echo \"status=$?\"; stty -g > " + dir / "after" + "; sleep 30";
    return t.start_shell(cmd) && t.wait_for("KEYS#0:");
  }
  // The terminal is as it was: same modes, normal screen with what the
  // shell wrote before, cursor shown.
  void expect_given_back(const std::string& status) {
    ASSERT_TRUE(t.wait_for("status=" + status)) << t.capture();
    ASSERT_TRUE(t.wait_for("\n", 100));
    std::string screen = t.capture();
    EXPECT_NE(screen.find("BEFORE-MARK"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("FJ SCREEN TEST"), std::string::npos) << screen;
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor().visible);
    for (int i = 0; i < 100 && !std::filesystem::exists(dir / "after"); ++i) usleep(20000);
    EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before"));
    EXPECT_FALSE(read_file(dir / "before").empty());
  }
};

TEST(TerminalRestore, AfterEachSignalTheProgramDiesOfIt) {
  struct Case {
    const char* what;
    int sig;
    const char* key;  // the key that sends it, or null for kill()
  } cases[] = {
      {"Ctrl-C", SIGINT, "C-c"},
      {"Ctrl-\\", SIGQUIT, "C-\\"},
      {"SIGINT", SIGINT, nullptr},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"SIGQUIT", SIGQUIT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Wrapped w;
    ASSERT_TRUE(w.start()) << w.t.capture();
    w.t.send_text("~");  // the program reads keys, no drawing is pending
    ASSERT_TRUE(w.t.wait_for("KEYS#1:"));
    if (c.key) {
      w.t.send_keys({c.key});
    } else {
      pid_t p = w.t.pid();
      ASSERT_GT(p, 0);
      ASSERT_EQ(kill(p, c.sig), 0);
    }
    w.expect_given_back(std::to_string(128 + c.sig));
  }
}

TEST(TerminalRestore, NormalExitAndPrintedText) {
  Wrapped w;
  ASSERT_TRUE(w.start());
  w.t.send_text("P");
  w.expect_given_back("3");
  std::string screen = w.t.capture();
  size_t before = screen.find("BEFORE-MARK"), printed = screen.find("PRINTED BEFORE EXIT");
  EXPECT_NE(printed, std::string::npos) << screen;
  EXPECT_LT(before, printed);
}

TEST(TerminalRestore, CtrlZGivesTheTerminalBackAndContinueRedraws) {
  Wrapped w;
  ASSERT_TRUE(w.start());
  pid_t p = w.t.pid();
  ASSERT_GT(p, 0);
  w.t.send_text("x");
  ASSERT_TRUE(w.t.wait_for("KEYS#0: 120"));
  w.t.send_keys({"C-z"});
  ASSERT_TRUE(w.t.wait_gone("FJ SCREEN TEST")) << w.t.capture();
  EXPECT_NE(w.t.capture().find("BEFORE-MARK"), std::string::npos);
  EXPECT_FALSE(w.t.alternate_screen());
  EXPECT_TRUE(w.t.cursor().visible);

  ASSERT_EQ(kill(p, SIGCONT), 0);
  ASSERT_TRUE(w.t.wait_for("FJ SCREEN TEST")) << w.t.capture();
  EXPECT_TRUE(w.t.wait_for("KEYS#0: 120"));
  EXPECT_TRUE(w.t.alternate_screen());
  w.t.send_text("y");
  EXPECT_TRUE(w.t.wait_for("KEYS#0: 120 121")) << w.t.capture();
  w.t.send_text("Q");
  w.expect_given_back("0");
}

// A signal ignored when the program starts (nohup, a shell's trap '') stays
// ignored: the program lives on and still ends as usual.
TEST(TerminalRestore, SignalsIgnoredAtStartStayIgnored) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    fjtest::Tmux t;
    ASSERT_TRUE(t.start_shell("trap '' " + std::to_string(sig) + "; '" + kScreen + "'"));
    ASSERT_TRUE(t.wait_for("KEYS#0:"));
    ASSERT_TRUE(t.kill(sig));
    t.send_text("k");
    ASSERT_TRUE(t.wait_for("KEYS#0: 107")) << t.capture();
    EXPECT_TRUE(t.alternate_screen());
    t.send_text("Q");
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

// A terminal the program cannot draw on is refused with its reason, before
// anything is drawn: a person there would type blind.
TEST(TerminalRefused, WithoutCursorAddressingOrWithoutAControllingTerminal) {
  fjtest::Tree broken;
  fjtest::write_file(broken / "libncursesw.so.6", "not a shared library\n");
  struct Case {
    const char* what;
    std::string command;
    std::string message;
  } cases[] = {
      {"dumb", "TERM=dumb '" FJ_BINARY "'", "floppyjacket: cannot draw on this terminal (TERM=dumb)."},
      {"unknown", "TERM=no-such-terminal '" FJ_BINARY "'",
       "floppyjacket: cannot draw on this terminal (TERM=no-such-terminal)."},
      {"no controlling terminal", "setsid -w '" FJ_BINARY "'",
       "floppyjacket: cannot draw here: the program has no controlling terminal."},
      // The library that draws cannot be loaded: that is the reason, not the terminal.
      {"no ncurses", "LD_LIBRARY_PATH='" + broken.path() + "' TERM=xterm '" FJ_BINARY "'",
       "floppyjacket: cannot draw on the terminal: libncursesw.so.6 cannot be loaded ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fjtest::Tmux t;
    ASSERT_TRUE(t.start_shell(c.command + "; echo status=$?; sleep 30"));
    ASSERT_TRUE(t.wait_for("status=1")) << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Title of Disk"), std::string::npos) << screen;
    EXPECT_FALSE(t.alternate_screen());
  }
}

// Where the terminal has no alternate screen, the form does not stay behind
// when the program ends: the screen is cleared on the way out.
TEST(TerminalRestore, NoAlternateScreenIsClearedOnTheWayOut) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // after the title's first letter
  } cases[] = {
      {"Esc", {"Escape"}},
      {"SIGTERM", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fjtest::Tree d;
    fjtest::Tmux t;
    ASSERT_TRUE(t.start_shell("FLOPPYJACKET_A='" + d.path() + "' TERM=vt100 '" FJ_BINARY "'; echo status=$?; sleep 30"));
    ASSERT_TRUE(t.wait_for("Title of Disk [ENTER for none]:")) << t.capture();
    EXPECT_FALSE(t.alternate_screen());
    t.send_text("X");
    ASSERT_TRUE(t.wait_for("X▓"));
    if (c.keys.empty()) ASSERT_TRUE(t.kill(SIGTERM)); else t.send_keys(c.keys);
    ASSERT_TRUE(t.wait_for("status=")) << t.capture();
    EXPECT_EQ(t.capture().find("Title of Disk"), std::string::npos) << t.capture();
  }
}

}  // namespace
