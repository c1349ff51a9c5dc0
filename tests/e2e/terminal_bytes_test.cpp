// What the program sends to a terminal: the first frame stays small, a
// character typed into the title costs the character alone, and a Backspace
// little more, whatever the terminal description (with or without erasing
// in the background colour).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct Pty {
  pid_t pid = -1;
  int fd = -1;
  explicit Pty(const char* term) {
    struct winsize ws {};
    ws.ws_row = 25, ws.ws_col = 80;
    pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", term, 1);
      setenv("FLOPPYJACKET_A", FJ_SOURCE_DIR "/examples/sample-disk", 1);
      execl(FJ_BINARY, "floppyjacket", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Pty() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
  // What arrives until nothing more has come for quiet_ms.
  std::string read_all(int quiet_ms) {
    std::string out;
    char buf[4096];
    for (;;) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return out;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }
  // Reads until text has arrived (or 5 s have passed).
  std::string read_until(const std::string& text) {
    std::string out;
    for (int i = 0; i < 50 && out.find(text) == std::string::npos; ++i) out += read_all(100);
    return out;
  }
};

TEST(TerminalBytes, FirstFrameAndTypedCharacters) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "linux", "xterm", "vt100"}) {
    SCOPED_TRACE(term);
    Pty p(term);
    ASSERT_GT(p.pid, 0);
    // The cursor's shape comes last: the frame is complete.
    std::string first = p.read_until("Title of Disk [ENTER for none]:");
    first += p.read_all(300);
    ASSERT_NE(first.find("Title of Disk [ENTER for none]:"), std::string::npos);
    EXPECT_LE(first.size(), 3072u);
    // Each character costs itself alone: the cursor already stands in its
    // cell, and the pen is the field's.
    for (const char* c : {"M", "Y", " ", "D", "1"}) {
      ASSERT_EQ(write(p.fd, c, 1), 1);
      EXPECT_EQ(p.read_until(c), c);
    }
    // A Backspace puts the fill back: back a cell, the fill, back again.
    const std::string back = "\b\xE2\x96\x93\b";
    ASSERT_EQ(write(p.fd, "\x7f", 1), 1);
    EXPECT_EQ(p.read_until(back), back);
    ASSERT_EQ(write(p.fd, "\x1b", 1), 1);
    p.read_all(200);
  }
}

}  // namespace
