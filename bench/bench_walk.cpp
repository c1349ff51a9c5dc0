// The walk of a 100,000-file tree in 1,000 directories, against
// find TREE -printf '%s %T@\n' >/dev/null over the same tree in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "control/control.h"
#include "platform/dir.h"
#include "platform/drive.h"

namespace {

std::string tree;

// Ten directories of 99 subdirectories each: 1,000 directories, each with
// 100 files, one in ten of them with a long lower-case name.
void build_tree() {
  char t[] = "/tmp/fjbench.XXXXXX";
  tree = ::mkdtemp(t);
  auto files = [](const std::string& dir) {
    for (int f = 0; f < 100; ++f) {
      char name[64];
      if (f % 10 == 0)
        std::snprintf(name, sizeof name, "/long file name %03d.data", f);
      else
        std::snprintf(name, sizeof name, "/F%03d.DAT", f);
      int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) {
        if (::write(fd, name, f % 7) < 0) std::perror("write");
        ::close(fd);
      }
    }
  };
  for (int d = 0; d < 10; ++d) {
    std::string top = tree + "/DIR" + std::to_string(d);
    ::mkdir(top.c_str(), 0755);
    files(top);
    for (int s = 0; s < 99; ++s) {
      std::string sub = top + "/SUB" + std::to_string(s);
      ::mkdir(sub.c_str(), 0755);
      files(sub);
    }
  }
}

void BM_walk(benchmark::State& state) {
  dos::unmount_all();
  dos::mount(0, dos::open_host_directory(tree.c_str()));
  dos::mount(2, dos::open_host_directory(tree.c_str()));
  for (auto _ : state) {
    counter = 0;
    std::strcpy(dpath, "A:\\");
    cdrive = dos::getdisk();
    std::strcpy(cpath, "\\");
    dos::getcurdir(0, cpath + 1);
    dos::setdisk(0);  // the disk is read afresh
    scan_root(dpath);
    show_dir(dpath);
    dos::setdisk(cdrive);
    benchmark::DoNotOptimize(counter);
  }
  if (counter != 1 + 100000 + 1000) state.SkipWithError("wrong row count");
}

void BM_find(benchmark::State& state) {
  for (auto _ : state) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execlp("find", "find", tree.c_str(), "-printf", "%s %T@\n", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("find failed");
  }
}

BENCHMARK(BM_walk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_find)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration for the ratio.
class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  build_tree();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.ns.count("BM_walk") && reporter.ns.count("BM_find"))
    std::printf("walk / find: %.2fx (goal <= 1.00x)\n", reporter.ns["BM_walk"] / reporter.ns["BM_find"]);
  std::filesystem::remove_all(tree);
  benchmark::Shutdown();
}
