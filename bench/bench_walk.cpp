// Passes over trees that test the walk, each against the lower-bound
// walker (bench/peers/lower_bound_walk.cpp: per directory one openat,
// getdents64 until empty and close, per entry one fstatat), timed in pairs
// in the same run, and beside it find TREE -printf '%s %T@\n'. The trees:
// 100,000 files in 1,000 directories with 8.3 names, the same with long
// mixed-case names that all need short names, a chain 3,000 levels deep, a
// chain 300 levels deep with a side branch at every level, 40,000
// subdirectories in one directory, 100,000 files with 8.3 names in one
// directory and 30,000 names of 120 characters in one directory. Each is
// walked by a whole headless pass of the form, and some of them by the
// command line (-o, --list=csv). Each iteration starts the lower bound and
// the pass one after the other, first the one and then the other in turn;
// the figure is the median of the paired ratios, as in bench_startup.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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
  long entries;  // the count the sleeve must show
  std::string root;
};

std::vector<TreeCase> trees = {
    {"files_8.3", 101000, ""}, {"files_long", 101000, ""}, {"deep_3000", 3000, ""},     {"side_300", 900, ""},
    {"wide_40000", 40000, ""}, {"one_100000", 100000, ""}, {"long_30000", 30000, ""},
};

// How a tree is walked: the form's pass, or the command line's.
enum class How { form, sleeve, csv };
const char* const kHowName[] = {"pass", "-o", "--list=csv"};

struct Case {
  How how;
  const TreeCase* tree;
  double goal;  // the most the pass may take, as a multiple of the lower bound
  std::vector<double> ours, bound;  // seconds, one a run
};
std::vector<Case> cases;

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

// count files in one directory, named by pattern (a printf format of the
// file's number).
void flat(const std::string& root, int count, const char* pattern) {
  ::mkdir(root.c_str(), 0755);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < count; ++i) {
    char name[256];
    std::snprintf(name, sizeof name, pattern, i);
    touch(fd, name);
  }
  ::close(fd);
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

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One walk of the tree: a whole headless pass of the form (title, drive A,
// the 3½" sleeve to LPT1, a file; N at the question), or the command line's
// sleeve or list into out.
int pass(How how, const TreeCase& t, const std::string& out) {
  if (how == How::form)
    return run({FJ_BINARY}, (scratch + "/keys").c_str(), "/dev/null",
               {{"FLOPPYJACKET_A", t.root}, {"FLOPPYJACKET_C", scratch}, {"FLOPPYJACKET_LPT1", out}});
  if (how == How::csv) return run({FJ_BINARY, "--list=csv", "-o", out, t.root}, nullptr, "/dev/null");
  return run({FJ_BINARY, "-o", out, t.root}, nullptr, "/dev/null");
}

// Whether the walk saw every entry: the count on the sleeve, or a line of
// the list for each entry, the header and the root.
bool counted(How how, const TreeCase& t, const std::string& out) {
  std::string text = read_all(out);
  if (how == How::csv) return std::count(text.begin(), text.end(), '\n') == t.entries + 2;
  char want[64];
  std::snprintf(want, sizeof want, "Files on this disk: %9ld", t.entries);
  return text.find(want) != std::string::npos;
}

double seconds_of(const std::function<int()>& f, bool* ok) {
  auto t0 = std::chrono::steady_clock::now();
  *ok = f() == 0 && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Walk(benchmark::State& state, Case* c) {
  const TreeCase& t = *c->tree;
  std::string out = scratch + "/out", count = scratch + "/count";
  if (pass(c->how, t, out) != 0 || !counted(c->how, t, out)) {
    state.SkipWithError("the pass failed, or missed entries");
    return;
  }
  if (run({FJ_LOWER_BOUND, t.root}, nullptr, count.c_str()) != 0 || std::atol(read_all(count).c_str()) != t.entries) {
    state.SkipWithError("the lower-bound walker failed");
    return;
  }
  bool ok = true;
  auto ours = [&] { return pass(c->how, t, out); };
  auto bound = [&] { return run({FJ_LOWER_BOUND, t.root}, nullptr, "/dev/null"); };
  for (auto _ : state) {
    bool bound_first = c->ours.size() % 2 == 0;
    if (bound_first) c->bound.push_back(seconds_of(bound, &ok));
    c->ours.push_back(seconds_of(ours, &ok));
    if (!bound_first) c->bound.push_back(seconds_of(bound, &ok));
    state.SetIterationTime(c->ours.back());
  }
  if (!ok) state.SkipWithError("a run failed");
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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
  flat(trees[5].root, 100000, "F%05d.DAT");
  flat(trees[6].root, 30000,
       "Quarterly Report of the Floppy Archive, Number %05d, Kept for Reference and Review by the "
       "Committee of the Club.Text");
  ::sync();

  cases = {{How::form, &trees[0], 1.05, {}, {}}, {How::form, &trees[1], 1.20, {}, {}},
           {How::form, &trees[2], 3.0, {}, {}},  {How::form, &trees[3], 3.0, {}, {}},
           {How::form, &trees[4], 3.0, {}, {}},  {How::sleeve, &trees[0], 1.05, {}, {}},
           {How::sleeve, &trees[5], 1.10, {}, {}}, {How::sleeve, &trees[6], 1.20, {}, {}},
           {How::csv, &trees[5], 1.20, {}, {}},  {How::csv, &trees[6], 1.30, {}, {}}};
  for (Case& c : cases)
    benchmark::RegisterBenchmark((std::string("BM_Walk/") + c.tree->name + "/" + kHowName[int(c.how)]).c_str(),
                                 BM_Walk, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(15);
  for (const TreeCase& t : trees)
    benchmark::RegisterBenchmark((std::string("BM_Find/") + t.name).c_str(), BM_Find, &t)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  Best best;
  benchmark::RunSpecifiedBenchmarks(&best);
  for (const Case& c : cases) {
    std::vector<double> r;
    for (size_t i = 0; i < c.ours.size() && i < c.bound.size(); i++)
      if (c.bound[i] > 0) r.push_back(c.ours[i] / c.bound[i]);
    if (r.empty()) continue;
    std::printf("%-11s %-10s / lower bound: %.2fx (goal <= %.2fx; median of %zu paired runs)", c.tree->name,
                kHowName[int(c.how)], median(r), c.goal, r.size());
    if (double f = best.ns[std::string("BM_Find/") + c.tree->name]; f > 0)
      std::printf("   / find -printf: %.2fx", median(c.ours) * 1e9 / f);
    std::printf("\n");
  }
  benchmark::Shutdown();
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
