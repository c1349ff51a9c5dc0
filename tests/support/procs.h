// Processes as /proc shows them: whether anything of a process group still
// runs, for tests that must leave nothing behind.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fjtest {

// The processes of a process group that have not ended (zombies count as
// ended: nothing runs there any more).
inline std::vector<pid_t> alive_in_group(pid_t group) {
  std::vector<pid_t> alive;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') alive.push_back(std::stoi(name));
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
