// The sleeve written alone, against cat copying the same bytes; and a whole
// headless pass over a 100,000-file tree, against find listing every file
// with its size and time, and against the lower-bound walker.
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

#include "catalogue/rows.h"
#include "dos/stdio.h"
#include "sleeve/five_inch.h"
#include "sleeve/stream.h"
#include "sleeve/three_inch.h"

extern char** environ;

namespace {

std::string scratch;  // a private directory for the run

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs argv with standard input and output redirected; returns the status.
int run(const char* const* argv, const char* in, const char* out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in) posix_spawn_file_actions_addopen(&fa, 0, in, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void fill_catalogue() {
  std::strcpy(entries[0], "[ROOT DIRECTORY]");
  for (int i = 1; i < kRowCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%d.TXT", i);
    std::snprintf(entries[i], kRowSize, "%12s %8s %7d", name, "04-09-91", i * 37);
  }
}

void print_sleeve(void (*layout)(const char*, int32_t, int32_t)) {
  prn_choice = dos::fopen("LPT1", "w");
  layout("A BENCHMARK DISK", 200, 1457664);
  dos::fclose(prn_choice);
}

void BM_ThreeInchToFile(benchmark::State& state) {
  for (auto _ : state) print_sleeve(three_inch);
}
void BM_FiveInchToFile(benchmark::State& state) {
  for (auto _ : state) print_sleeve(five_inch);
}
void BM_CatSameBytes(benchmark::State& state) {
  print_sleeve(three_inch);
  std::string src = scratch + "/cat-source.prn", dst = scratch + "/cat-copy.prn";
  std::rename((scratch + "/sleeve.prn").c_str(), src.c_str());
  const char* argv[] = {"cat", src.c_str(), nullptr};
  for (auto _ : state) run(argv, nullptr, dst.c_str());
}

// 100 directories of 1,000 empty files.
std::string make_tree() {
  std::string root = scratch + "/tree";
  mkdir(root.c_str(), 0755);
  for (int d = 0; d < 100; ++d) {
    std::string dir = root + "/D" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    for (int f = 0; f < 1000; ++f) {
      int fd = open((dir + "/F" + std::to_string(f) + ".TXT").c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) close(fd);
    }
  }
  return root;
}

std::string tree;
bool pass_works = false;
void prepare_tree();

// Title, drive A, size 3, port 1, then N at the question.
void headless_pass() {
  std::string keys = scratch + "/keys", out = scratch + "/stdout";
  const char* argv[] = {FJ_BINARY, nullptr};
  run(argv, keys.c_str(), out.c_str());
}

void BM_FullPass100k(benchmark::State& state) {
  prepare_tree();
  if (!pass_works) {
    state.SkipWithError("a whole pass does not print a sleeve in this build");
    return;
  }
  for (auto _ : state) headless_pass();
}
void BM_Find100k(benchmark::State& state) {
  prepare_tree();
  const char* argv[] = {"find", tree.c_str(), "-printf", "%s %T@\n", nullptr};
  for (auto _ : state) run(argv, nullptr, "/dev/null");
}
void BM_LowerBound100k(benchmark::State& state) {
  prepare_tree();
  const char* argv[] = {FJ_LOWER_BOUND, tree.c_str(), nullptr};
  for (auto _ : state) run(argv, nullptr, "/dev/null");
}

// Made once, on first use; checks that a whole pass prints the sleeve.
void prepare_tree() {
  if (!tree.empty()) return;
  tree = make_tree();
  setenv("FLOPPYJACKET_A", tree.c_str(), 1);
  std::ofstream(scratch + "/keys") << "BENCH\na31n";
  headless_pass();
  std::string sleeve = read_all(scratch + "/sleeve.prn");
  pass_works = sleeve.size() > 2 && sleeve.compare(sleeve.size() - 2, 2, "\x1b" "E") == 0 &&
               sleeve.find("Files on this disk:    100100") != std::string::npos;
}

void BM_ThreeInchToNul(benchmark::State& state) {
  for (auto _ : state) {
    prn_choice = dos::fopen("NUL", "w");
    three_inch("A BENCHMARK DISK", 200, 1457664);
    dos::fclose(prn_choice);
  }
}

BENCHMARK(BM_ThreeInchToNul)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreeInchToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveInchToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatSameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPass100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LowerBound100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration, for the ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        ns[r.run_name.function_name] = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/fj-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  scratch = tmpl;
  setenv("FLOPPYJACKET_LPT1", (scratch + "/sleeve.prn").c_str(), 1);
  fill_catalogue();

  benchmark::Initialize(&argc, argv);
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  auto ratio = [&](const char* a, const char* b) {
    if (rec.ns.count(a) && rec.ns.count(b))
      std::printf("%s / %s = %.3f\n", a, b, rec.ns[a] / rec.ns[b]);
  };
  ratio("BM_ThreeInchToFile", "BM_CatSameBytes");
  ratio("BM_FiveInchToFile", "BM_CatSameBytes");
  ratio("BM_FullPass100k", "BM_Find100k");
  ratio("BM_FullPass100k", "BM_LowerBound100k");
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
