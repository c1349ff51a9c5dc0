// Runs a program as a child of the test: argv, added variables, bytes on
// standard input, a working directory; standard output and error come back
// as strings with the exit status. Nothing hangs: past its deadline the
// child's whole process group is killed and the test fails.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/tree.h"

extern char** environ;

namespace fjtest {

struct Command {
  std::vector<std::string> argv;            // argv[0] without a '/' is looked up in PATH
  std::map<std::string, std::string> env;   // added to the test's own, or replacing
  std::vector<std::string> unset_prefixes;  // inherited variables whose names start so are dropped
  std::string input;                        // standard input, then end of file
  std::string cwd;                          // empty: the test's own
  int seconds = 60;                         // the deadline
};

struct Result {
  int status = -1;  // exit status, or 128 + the signal that ended it
  bool timed_out = false;
  std::string out, err;
};

// The child's environment: the test's own less the dropped names, with the
// additions over it.
inline std::vector<std::string> child_environment(const Command& c) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e, name = kv.substr(0, kv.find('='));
    bool drop = c.env.count(name) > 0;
    for (const auto& p : c.unset_prefixes) drop = drop || name.rfind(p, 0) == 0;
    if (!drop) env.push_back(kv);
  }
  for (const auto& [k, v] : c.env) env.push_back(k + "=" + v);
  return env;
}

inline Result run(const Command& c) {
  Result r;
  if (c.argv.empty()) {
    ADD_FAILURE() << "run: no program";
    return r;
  }
  Tree io;
  std::ofstream(io.path("in"), std::ios::binary) << c.input;
  int in = ::open(io.path("in").c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(io.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = ::open(io.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || err < 0) {
    ADD_FAILURE() << "run: cannot open the standard streams' files";
    return r;
  }
  std::vector<std::string> env = child_environment(c);
  std::vector<char*> argp, envp;
  for (const auto& a : c.argv) argp.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argp.push_back(nullptr);
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (!c.cwd.empty() && ::chdir(c.cwd.c_str()) != 0) ::_exit(126);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execvpe(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(in), ::close(out), ::close(err);
  if (pid < 0) {
    ADD_FAILURE() << "run: fork failed";
    return r;
  }
  ::setpgid(pid, pid);  // the child does so too; whichever comes first

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.seconds);
  int ws = 0;
  while (::waitpid(pid, &ws, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &ws, 0);
      r.timed_out = true;
      ADD_FAILURE() << c.argv[0] << " still running after " << c.seconds << " s; killed";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  r.out = io.read("out");
  r.err = io.read("err");
  return r;
}

// A shell command line, with the given variables added.
inline Result shell(const std::string& line, const std::map<std::string, std::string>& env = {}) {
  Command c;
  c.argv = {"/bin/sh", "-c", line};
  c.env = env;
  return run(c);
}

// The real program, headless: the keys are its standard input (one byte a
// key, LF is Enter, the end of input is Esc). None of the test's own drive
// or port variables reach it; env sets the ones the test wants.
inline Result run_program(const std::string& keys, const std::map<std::string, std::string>& env = {},
                          const std::string& cwd = "") {
  Command c;
  c.argv = {FJ_BINARY};
  c.env = env;
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.input = keys;
  c.cwd = cwd;
  return run(c);
}

}  // namespace fjtest
