// A detached tmux session for end-to-end tests: an 80x25 pane running one
// command with TERM=xterm-256color, on a server of its own (its own socket in
// a temporary directory), so tests run in parallel and without a terminal.
// Every wait has a deadline; the server is killed when the object goes.
//
//   fjtest::Tmux t;
//   ASSERT_TRUE(t.start({FJ_BINARY}, {{"FLOPPYJACKET_A", dir}}));
//   ASSERT_TRUE(t.wait_for("DISK TITLE"));
//   t.send_text("MY DISK");
//   t.send_keys({"Enter"});
//   auto status = t.wait_exit();   // exit code, or 128 + signal
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/procs.h"
#include "support/tree.h"

namespace fjtest {

class Tmux {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  explicit Tmux(int width = 80, int height = 25) : width_(width), height_(height) {
    socket_ = dir_ / "sock";
    // No status line, so the pane is the whole window; the pane stays after
    // its command ends so its exit status can be read.
    write_file(dir_ / "tmux.conf",
               "set -g status off\n"
               "set -g default-terminal xterm-256color\n"
               "set -g remain-on-exit on\n"
               "set -g escape-time 0\n"
               "set -g history-limit 2000\n");
  }
  ~Tmux() {
    if (started_) run({"kill-server"});
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts argv in the pane, with the given variables added to the
  // environment. False when tmux fails.
  bool start(const std::vector<std::string>& argv, const Env& env = {}) {
    return launch("\"$@\"", argv, env);
  }

  // Starts a shell command line in the pane; its status is that of its last
  // command (an "exit" in it would leave no status).
  bool start_shell(const std::string& command, const Env& env = {}) { return launch(command, {}, env); }

  // Types text exactly as given (no key names).
  void send_text(const std::string& text) { run({"send-keys", "-t", "fj", "-l", "--", text}); }

  // Presses named keys: "Enter", "Escape", "BSpace", "Tab", "Up", "F1",
  // "C-c", "M-x", "Home", "NPage", ...
  void send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> a = {"send-keys", "-t", "fj"};
    a.insert(a.end(), keys.begin(), keys.end());
    run(a);
  }

  // The pane's text, one line per row, trailing blanks dropped; with
  // colours, the SGR escapes as well (capture-pane -e).
  std::string capture(bool colours = false) {
    std::vector<std::string> a = {"capture-pane", "-p", "-t", "fj"};
    if (colours) a.push_back("-e");
    std::string out;
    run(a, &out);
    return out;
  }

  // Polls the pane until text appears on it; false at the deadline.
  bool wait_for(const std::string& text, int timeout_ms = 5000) {
    return poll(timeout_ms, [&] { return capture().find(text) != std::string::npos; });
  }

  // Polls until text is gone from the pane; false at the deadline.
  bool wait_gone(const std::string& text, int timeout_ms = 5000) {
    return poll(timeout_ms, [&] { return capture().find(text) == std::string::npos; });
  }

  // Waits for the command to end and gives its exit status, or 128 + the
  // signal that killed it; nothing at the deadline.
  std::optional<int> wait_exit(int timeout_ms = 5000) {
    std::optional<int> status;
    poll(timeout_ms, [&] {
      std::FILE* f = std::fopen((dir_ / "status").c_str(), "r");
      if (!f) return false;
      int code;
      if (std::fscanf(f, "%d", &code) == 1) status = code;
      std::fclose(f);
      return status.has_value();
    });
    return status;
  }

  // Whether the command still runs.
  bool alive() { return started_ && access((dir_ / "status").c_str(), F_OK) != 0; }

  // Process id of the command (the first child of the pane's shell), or 0;
  // waits up to timeout_ms for it to appear.
  pid_t pid(int timeout_ms = 2000) {
    pid_t found = 0;
    poll(timeout_ms, [&] {
      std::string out;
      run({"display-message", "-p", "-t", "fj", "#{pane_pid}"}, &out);
      found = child_of(std::atoi(out.c_str()));
      return found > 0;
    });
    return found;
  }

  // Sends a signal to the command in the pane.
  bool kill(int sig) {
    pid_t p = pid(0);
    return p > 0 && ::kill(p, sig) == 0;
  }

  // Resizes the pane (the program sees SIGWINCH).
  void resize(int width, int height) {
    width_ = width, height_ = height;
    run({"resize-window", "-t", "fj", "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  // Cursor column and row (0-based) and whether it is shown.
  struct Cursor {
    int x = -1, y = -1;
    bool visible = false;
  };
  Cursor cursor() {
    std::string out;
    run({"display-message", "-p", "-t", "fj", "#{cursor_x} #{cursor_y} #{cursor_flag}"}, &out);
    Cursor c;
    int f = 0;
    if (std::sscanf(out.c_str(), "%d %d %d", &c.x, &c.y, &f) == 3) c.visible = f != 0;
    return c;
  }

  // Whether the pane is showing the alternate screen.
  bool alternate_screen() {
    std::string out;
    run({"display-message", "-p", "-t", "fj", "#{alternate_on}"}, &out);
    return out.rfind("1", 0) == 0;
  }

  // Runs tmux with these arguments against this server; gives its exit
  // status and, when asked, its standard output.
  int run(const std::vector<std::string>& args, std::string* out = nullptr) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      dup2(pipefd[1], 1);
      close(pipefd[0]);
      close(pipefd[1]);
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) dup2(devnull, 0);
      unsetenv("TMUX");
      std::vector<std::string> all = {"tmux", "-S", socket_, "-f", dir_ / "tmux.conf"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> cargs;
      for (auto& s : all) cargs.push_back(s.data());
      cargs.push_back(nullptr);
      execvp("tmux", cargs.data());
      _exit(127);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0 && out) out->append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int st = 0;
    while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  // The pane runs a shell that runs the command and writes its status to a
  // file. The shell itself lives on through Ctrl-C, Ctrl-Z and signals sent
  // to the terminal's process group (a caught signal is reset to its default
  // in the command, so the command sees them as usual).
  bool launch(const std::string& command, const std::vector<std::string>& argv, const Env& env) {
    std::string script = "trap : INT QUIT TERM HUP TSTP\n" + command + "\necho $? > '" + dir_ / "status.tmp" +
                         "'; mv '" + dir_ / "status.tmp" + "' '" + dir_ / "status" + "'\n";
    std::vector<std::string> a = {"new-session", "-d", "-s", "fj", "-x", std::to_string(width_),
                                  "-y", std::to_string(height_), "-e", "TERM=xterm-256color"};
    for (const auto& [k, v] : env) a.insert(a.end(), {"-e", k + "=" + v});
    a.insert(a.end(), {"--", "/bin/sh", "-c", script, "sh"});
    a.insert(a.end(), argv.begin(), argv.end());
    started_ = run(a) == 0;
    if (started_) run({"resize-window", "-t", "fj", "-x", std::to_string(width_), "-y", std::to_string(height_)});
    return started_;
  }

  template <class F>
  static bool poll(int timeout_ms, F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  int width_, height_;
  Tree dir_;  // the socket, the configuration and the exit status; outlives the server
  std::string socket_;
  bool started_ = false;
};

}  // namespace fjtest
