// The program's start-up: `floppyjacket --version`, and a command-line pass
// over a raw 1.44M image into /dev/null, each against /bin/true started the
// same way in the same run. Both programs are started with posix_spawn, no
// shell between, so the figure is the loader's and the program's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string dir, image;

// Runs argv with standard output and error on /dev/null; its exit status.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A 1.44M floppy with a few files, as a small user disk holds.
void make_image() {
  char t[] = "/tmp/fj-bench-startup-XXXXXX";
  dir = mkdtemp(t);
  image = dir + "/disk.img";
  std::string files;
  for (int i = 0; i < 12; i++) {
    std::string f = dir + "/FILE" + std::to_string(i) + ".TXT";
    std::ofstream(f) << std::string(3000, char('a' + i));
    files += " " + f;
  }
  std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 mformat -C -f 1440 -v BENCH -i " + image +
               " :: && MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 mcopy -m -i " + image + files + " ::/")
                  .c_str());
}

struct Case {
  const char* name;
  const char* what;
  std::vector<std::string> args;
};

std::vector<Case> cases;

void BM_Ours(benchmark::State& state, const Case* c) {
  for (auto _ : state)
    if (run(c->args) != 0) state.SkipWithError("the program failed");
}

void BM_True(benchmark::State& state) {
  for (auto _ : state)
    if (run({"/bin/true"}) != 0) state.SkipWithError("/bin/true failed");
}

class Ratio : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      times[name.substr(0, name.find("/min_time"))] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  make_image();
  cases = {{"version", "--version", {FJ_BINARY, "--version"}},
           {"raw", "a pass over a raw 1.44M image", {FJ_BINARY, "-o", "/dev/null", image}}};
  benchmark::RegisterBenchmark("BM_True", BM_True)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
  for (const Case& c : cases)
    benchmark::RegisterBenchmark((std::string("BM_Ours/") + c.name).c_str(), BM_Ours, &c)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  Ratio r;
  benchmark::RunSpecifiedBenchmarks(&r);
  double peer = r.times["BM_True"];
  for (const Case& c : cases) {
    double ours = r.times[std::string("BM_Ours/") + c.name];
    if (ours > 0 && peer > 0) std::printf("start-up, %s / /bin/true: %.2fx\n", c.what, ours / peer);
  }
  std::system(("rm -rf " + dir).c_str());
  benchmark::Shutdown();
  return 0;
}
