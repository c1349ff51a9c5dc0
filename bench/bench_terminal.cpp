// What the program costs on a terminal: bytes of the first frame, bytes per
// keystroke and per Backspace in the title field, time from start to the first frame, time
// from the destination key to the working notice (with a slow printer), peak
// memory. It runs the real program on a pseudo-terminal of 80x25, once
// with TERM=xterm-256color and once with TERM=tmux-256color. The peer, run
// the same way under the same TERM in the same run, is "tput clear"
// followed by cat of an 80x25 text file: the least any program can send to
// put a full screen of text up.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  pid_t pid = -1;
  int fd = -1;
  Clock::time_point start;
};

Run spawn(const std::vector<std::string>& argv, const char* term) {
  Run r;
  struct winsize ws {};
  ws.ws_row = 25, ws.ws_col = 80;
  r.start = Clock::now();
  r.pid = forkpty(&r.fd, nullptr, nullptr, &ws);
  if (r.pid == 0) {
    setenv("TERM", term, 1);
    setenv("FLOPPYJACKET_A", FJ_SOURCE_DIR "/examples/sample-disk", 1);
    setenv("FLOPPYJACKET_LPT1", "|sleep 0.3; cat >/dev/null", 1);  // a slow printer
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  return r;
}

// Reads until `quiet_ms` pass with nothing new (or the end); gives the bytes
// and when the last of them came.
size_t drain(const Run& r, int quiet_ms, Clock::time_point* last, bool* ended) {
  size_t total = 0;
  char buf[65536];
  for (;;) {
    struct pollfd p = {r.fd, POLLIN, 0};
    int n = poll(&p, 1, quiet_ms);
    if (n <= 0) return total;
    ssize_t got = read(r.fd, buf, sizeof buf);
    if (got <= 0) {
      if (ended) *ended = true;
      return total;
    }
    total += static_cast<size_t>(got);
    if (last) *last = Clock::now();
  }
}

// Reads until text has come (or 5 s have passed); gives when it came.
Clock::time_point wait_for(const Run& r, const std::string& text) {
  std::string seen;
  char buf[65536];
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    struct pollfd p = {r.fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t got = read(r.fd, buf, sizeof buf);
    if (got <= 0) break;
    seen.append(buf, static_cast<size_t>(got));
    if (seen.find(text) != std::string::npos) return Clock::now();
  }
  return deadline;
}

long reap(const Run& r) {
  int status;
  struct rusage ru {};
  wait4(r.pid, &status, 0, &ru);
  close(r.fd);
  return ru.ru_maxrss;  // KiB
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void measure(const char* term, const char* text_path) {
  const int kRuns = 5, kKeys = 10;
  std::vector<double> peer_ms, prog_ms, echo_ms, working_ms;
  size_t peer_bytes = 0, prog_bytes = 0;
  double key_bytes = 0, back_bytes = 0;
  long prog_rss = 0, peer_rss = 0;
  bool form = true;
  for (int i = 0; i < kRuns; ++i) {
    Run p = spawn({"/bin/sh", "-c", std::string("tput clear; cat ") + text_path}, term);
    Clock::time_point last = p.start;
    peer_bytes = drain(p, 300, &last, nullptr);
    peer_ms.push_back(ms(last - p.start));
    reap(p);
    if (i == 0) {
      struct rusage c {};
      getrusage(RUSAGE_CHILDREN, &c);  // the largest of sh, tput and cat
      peer_rss = c.ru_maxrss;
    }

    Run r = spawn({FJ_BINARY}, term);
    last = r.start;
    bool ended = false;
    prog_bytes = drain(r, 300, &last, &ended);
    prog_ms.push_back(ms(last - r.start));
    if (!ended) {
      size_t keys = 0;
      for (int k = 0; k < kKeys && !ended; ++k) {
        if (write(r.fd, "A", 1) != 1) break;
        keys += drain(r, 150, nullptr, &ended);
      }
      key_bytes = static_cast<double>(keys) / kKeys;
      // Half of them rubbed out again: the character before the cursor
      // becomes the field's fill.
      size_t backs = 0;
      for (int k = 0; k < kKeys / 2 && !ended; ++k) {
        if (write(r.fd, "\x7f", 1) != 1) break;
        backs += drain(r, 150, nullptr, &ended);
      }
      back_bytes = static_cast<double>(backs) / (kKeys / 2);
      // One key echoed, then the destination key and the working notice.
      Clock::time_point typed = Clock::now();
      if (write(r.fd, "\r", 1) != 1) break;
      echo_ms.push_back(ms(wait_for(r, "Drive letter") - typed));
      if (write(r.fd, "a3", 2) != 2) break;
      wait_for(r, "F for DISK FILE");
      typed = Clock::now();
      if (write(r.fd, "1", 1) != 1) break;
      working_ms.push_back(ms(wait_for(r, "WORKING . . . PLEASE WAIT") - typed));
      wait_for(r, "PRINT ANOTHER SLEEVE?");
      if (write(r.fd, "n", 1) != 1) kill(r.pid, SIGTERM);
      drain(r, 300, nullptr, &ended);
    } else {
      form = false;
    }
    prog_rss = std::max(prog_rss, reap(r));
  }

  double p_ms = median(peer_ms), f_ms = median(prog_ms);
  std::printf("terminal, 80x25 %s pty, %d runs; peer = \"tput clear; cat\" of an 80x25 text\n", term, kRuns);
  std::printf("  first frame:          %6zu bytes   peer %6zu bytes   ratio %.2f   (goal <= 3072)\n", prog_bytes,
              peer_bytes, peer_bytes ? static_cast<double>(prog_bytes) / static_cast<double>(peer_bytes) : 0.0);
  if (form) {
    std::printf("  per title keystroke:  %6.1f bytes   peer %6d bytes   ratio %.2f   (goal <= 2; peer: the one byte echoed)\n",
                key_bytes, 1, key_bytes);
    std::printf("  per title Backspace:  %6.1f bytes   peer %6d bytes   ratio %.2f   (peer: backspace, the fill, backspace)\n",
                back_bytes, 5, back_bytes / 5);
  } else {
    std::printf("  per title keystroke:  n/a (the program ended without waiting for a key)\n");
  }
  if (!working_ms.empty())
    std::printf("  key to working notice:%6.2f ms      peer %6.2f ms      ratio %.2f   (goal <= 100 ms; peer: Enter in the title to the drive box)\n",
                median(working_ms), median(echo_ms), median(echo_ms) > 0 ? median(working_ms) / median(echo_ms) : 0.0);
  std::printf("  start to first frame: %6.2f ms      peer %6.2f ms      ratio %.2f\n", f_ms, p_ms, p_ms > 0 ? f_ms / p_ms : 0.0);
  std::printf("  peak RSS:             %6ld KiB     peer %6ld KiB     ratio %.2f   (goal <= 4096)\n", prog_rss,
              peer_rss, peer_rss ? static_cast<double>(prog_rss) / static_cast<double>(peer_rss) : 0.0);
}

}  // namespace

int main() {
  // The peer's screen: 25 rows of 80 characters.
  char text_path[] = "/tmp/fj-bench-XXXXXX";
  int tfd = mkstemp(text_path);
  std::string text;
  for (int y = 0; y < 25; ++y) text += std::string(80, 'A' + y % 26) + (y < 24 ? "\n" : "");
  if (tfd < 0 || write(tfd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
  close(tfd);
  for (const char* term : {"xterm-256color", "tmux-256color"}) measure(term, text_path);
  unlink(text_path);
  return 0;
}
