// Whole headless passes over trees that test the walk, each against the
// lower-bound walker (bench/peers/lower_bound_walk.cpp: per directory one
// openat, getdents64 until empty and close, per entry one fstatat) and
// against find TREE -printf '%s %T@\n', all three timed in the same run:
// 100,000 files in 1,000 directories with 8.3 names, the same with long
// mixed-case names that all need short names, a chain 3,000 levels deep,
// a chain 300 levels deep with a side branch at every level, and 40,000
// subdirectories in one directory. Each figure is the best of five rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "best.h"

extern char** environ;

namespace {

std::string scratch;

struct TreeCase {
  const char* name;
  double goal;    // the most the pass may take, as a multiple of the lower bound
  long entries;   // the count the sleeve must show
  std::string root;
};

std::vector<TreeCase> trees = {
    {"files_8.3", 1.10, 101000, ""},     {"files_long", 1.20, 101000, ""}, {"deep_3000", 3.0, 3000, ""},
    {"side_300", 3.0, 900, ""},          {"wide_40000", 3.0, 40000, ""},
};

void touch(int dir, const char* name) {
  int fd = ::openat(dir, name, O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) ::close(fd);
}

// Ten directories of 99 subdirectories each: 1,000 directories of 100 files.
void hundred_thousand(const std::string& root, bool long_names) {
  ::mkdir(root.c_str(), 0755);
  auto files = [&](const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int f = 0; f < 100; ++f) {
      char name[64];
      std::snprintf(name, sizeof name, long_names ? "Quarterly Report Draft %03d.Text" : "F%03d.DAT", f);
      touch(fd, name);
    }
    ::close(fd);
  };
  for (int d = 0; d < 10; ++d) {
    std::string top = root + "/DIR" + std::to_string(d);
    ::mkdir(top.c_str(), 0755);
    files(top);
    for (int s = 0; s < 99; ++s) {
      std::string sub = top + "/SUB" + std::to_string(s);
      ::mkdir(sub.c_str(), 0755);
      files(sub);
    }
  }
}

// levels directories A, one in the other; with side, a directory Z holding
// F.TXT beside each.
void chain(const std::string& root, int levels, bool side) {
  ::mkdir(root.c_str(), 0755);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    ::mkdirat(fd, "A", 0755);
    if (side) {
      ::mkdirat(fd, "Z", 0755);
      int z = ::openat(fd, "Z", O_RDONLY | O_DIRECTORY);
      touch(z, "F.TXT");
      ::close(z);
    }
    int next = ::openat(fd, "A", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

void wide(const std::string& root, int count) {
  ::mkdir(root.c_str(), 0755);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%05d", i);
    ::mkdirat(fd, name, 0755);
  }
  ::close(fd);
}

// Runs argv with standard input and output redirected; the exit status.
int run(const std::vector<std::string>& args, const char* in, const char* out,
        const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> argp, envp;
  for (const std::string& a : args) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in ? in : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argp[0], &fa, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole headless pass: title, drive A, the 3½" sleeve to LPT1 (a file),
// N at the question.
int pass(const TreeCase& t) {
  return run({FJ_BINARY}, (scratch + "/keys").c_str(), "/dev/null",
             {{"FLOPPYJACKET_A", t.root}, {"FLOPPYJACKET_C", scratch}, {"FLOPPYJACKET_LPT1", scratch + "/sleeve.prn"}});
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_Pass(benchmark::State& state, const TreeCase* t) {
  if (pass(*t) != 0) {
    state.SkipWithError("the pass failed");
    return;
  }
  char want[64];
  std::snprintf(want, sizeof want, "Files on this disk: %9ld", t->entries);
  if (read_all(scratch + "/sleeve.prn").find(want) == std::string::npos) {
    state.SkipWithError("wrong count on the sleeve");
    return;
  }
  for (auto _ : state) pass(*t);
}

void BM_LowerBound(benchmark::State& state, const TreeCase* t) {
  std::string out = scratch + "/count";
  if (run({FJ_LOWER_BOUND, t->root}, nullptr, out.c_str()) != 0 || std::atol(read_all(out).c_str()) != t->entries) {
    state.SkipWithError("the lower-bound walker failed");
    return;
  }
  for (auto _ : state) run({FJ_LOWER_BOUND, t->root}, nullptr, "/dev/null");
}

void BM_Find(benchmark::State& state, const TreeCase* t) {
  for (auto _ : state)
    if (run({"find", t->root, "-printf", "%s %T@\n"}, nullptr, "/dev/null") != 0) state.SkipWithError("find failed");
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/fj-bench-walk-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  scratch = tmpl;
  std::ofstream(scratch + "/keys") << "BENCH\na31n";
  for (TreeCase& t : trees) t.root = scratch + "/" + t.name;
  hundred_thousand(trees[0].root, false);
  hundred_thousand(trees[1].root, true);
  chain(trees[2].root, 3000, false);
  chain(trees[3].root, 300, true);
  wide(trees[4].root, 40000);
  ::sync();

  // Five rounds, each timing every tool on every tree in turn, so that the
  // load of a shared machine falls alike on the pass and its peers.
  using Fn = void (*)(benchmark::State&, const TreeCase*);
  const std::pair<Fn, const char*> kinds[] = {{BM_Pass, "BM_Pass"}, {BM_LowerBound, "BM_LowerBound"}, {BM_Find, "BM_Find"}};
  for (int round = 1; round <= 5; ++round)
    for (const TreeCase& t : trees)
      for (const auto& [fn, label] : kinds)
        benchmark::RegisterBenchmark((std::string(label) + "/" + t.name + "/round:" + std::to_string(round)).c_str(),
                                     fn, &t)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  Best best;
  benchmark::RunSpecifiedBenchmarks(&best);
  for (const TreeCase& t : trees) {
    std::string suffix = std::string("/") + t.name;
    double p = best.ns["BM_Pass" + suffix], lb = best.ns["BM_LowerBound" + suffix], f = best.ns["BM_Find" + suffix];
    if (p > 0 && lb > 0)
      std::printf("%-11s pass / lower bound: %.2fx (goal <= %.2fx)", t.name, p / lb, t.goal);
    if (p > 0 && f > 0) std::printf("   pass / find -printf: %.2fx", p / f);
    std::printf("\n");
  }
  benchmark::Shutdown();
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
