// A program run on a pseudo-terminal of its own, for what it asks and
// shows on /dev/tty: its standard output and error go to files, its
// terminal is read and typed on. Every wait has a deadline; the program is
// killed when the object goes.
//
//   fjtest::Pty p({FJ_BINARY, "--each", "drive.img"}, t / "out", t / "err");
//   ASSERT_TRUE(p.wait_for("press Enter"));
//   p.type("q\n");
//   EXPECT_EQ(p.wait_exit(), 0);
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fjtest {

class Pty {
 public:
  Pty(const std::vector<std::string>& argv, const std::string& out, const std::string& err, const std::string& cwd = "") {
    struct winsize ws {};
    ws.ws_row = 25, ws.ws_col = 200;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::unsetenv("TMUX");
      for (const char* v : {"FLOPPYJACKET_A", "FLOPPYJACKET_B", "FLOPPYJACKET_C"}) ::unsetenv(v);
      ::setenv("TZ", "UTC", 1);
      std::vector<char*> a;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      ::execv(a[0], a.data());
      ::_exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool started() const { return pid_ > 0; }

  // Everything the terminal has shown so far.
  const std::string& shown() {
    drain(0);
    return seen_;
  }

  // Waits until the terminal has shown text `times` times in all; false at
  // the deadline.
  bool wait_for(const std::string& text, int times = 1, int timeout_ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (count(text) < times) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      drain(50);
    }
    return true;
  }

  // How often the terminal has shown text.
  int count(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = seen_.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }

  // Types on the terminal as a user does ("\n" for Enter, "\x03" for
  // Ctrl-C, "\x04" for Ctrl-D).
  void type(const std::string& keys) { (void)!::write(fd_, keys.data(), keys.size()); }

  // The exit status, or 128 + the signal; nothing at the deadline.
  std::optional<int> wait_exit(int timeout_ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!status_) {
      int ws;
      if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
        status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      drain(20);
    }
    drain(0);
    return status_;
  }

 private:
  // Reads what the terminal shows, waiting up to ms for the first of it.
  void drain(int ms) {
    char buf[4096];
    for (struct pollfd p = {fd_, POLLIN, 0}; ::poll(&p, 1, ms) > 0; ms = 0) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      seen_.append(buf, size_t(n));
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
  std::optional<int> status_;
};

}  // namespace fjtest
