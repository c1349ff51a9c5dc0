// Processes as /proc shows them: a process's state, name and first child,
// and whether anything of a process group still runs, for tests that must
// leave nothing behind.
#pragma once
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fjtest {

struct ProcStat {
  char state = 0;  // 0 when there is no such process
  int ppid = 0, pgrp = 0;
};

// The state, parent and process group /proc/PID/stat tells.
inline ProcStat proc_stat(const std::string& pid) {
  // read(2), not a stream: a process that ends meanwhile fails the read
  // (ESRCH), which a stream would throw for.
  std::string stat;
  int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) stat.assign(buf, static_cast<size_t>(n));
    ::close(fd);
  }
  ProcStat s;
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos ||
      std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &s.state, &s.ppid, &s.pgrp) != 3)
    return ProcStat{};
  return s;
}

// Zombies count as ended: nothing runs there any more.
inline bool ended(const ProcStat& s) { return s.state == 0 || s.state == 'Z' || s.state == 'X'; }

inline bool running(pid_t pid) { return !ended(proc_stat(std::to_string(pid))); }

// The name the process runs under ("sleep").
inline std::string name_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

// The first child of a process, or 0.
inline pid_t child_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t c = 0;
  if (!(f >> c)) c = 0;
  return c;
}

// The processes of a process group that have not ended.
inline std::vector<pid_t> alive_in_group(pid_t group) {
  std::vector<pid_t> alive;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcStat s = proc_stat(name);
    if (s.pgrp == group && !ended(s)) alive.push_back(std::stoi(name));
  }
  return alive;
}

// True once nothing of the group runs; a killed process may take a moment.
inline bool group_gone(pid_t group) {
  for (int i = 0; i < 200; ++i) {
    if (alive_in_group(group).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace fjtest
