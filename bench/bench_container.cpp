// A command-line pass over the full 1.44M floppy (full_disk.h) kept as an
// xz stream and as a 7z archive, its sleeve written into a file, each
// against its own decompressor unpacking the same file into a raw image
// (xz -dc, 7z x -so), timed in pairs in the same run (paired.h). All are
// started with posix_spawn, no shell between.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "full_disk.h"
#include "paired.h"

namespace {

struct Case {
  const char* name;
  const char* make;  // the shell command that makes the file from full.img
  std::vector<std::string> peer;
  const char* peer_name;
  std::vector<double> ours, peer_s;
};

std::string dir;
std::vector<Case> cases;

void BM_Container(benchmark::State& state, Case* c) {
  Start ours{{FJ_BINARY, "-o", dir + "/sleeve.prn", dir + "/" + c->name}};
  Start peer{c->peer, dir + "/" + c->name + ".raw"};
  bool ok = true;
  for (auto _ : state) {
    time_pair(ours, peer, c->ours, c->peer_s, &ok);
    state.SetIterationTime(c->ours.back());
  }
  if (!ok) state.SkipWithError("a start failed");
}

}  // namespace

int main(int argc, char** argv) {
  char t[] = "/tmp/fj-bench-container-XXXXXX";
  dir = mkdtemp(t);
  fjbench::make_full_disk(dir + "/full.img", dir + "/src");
  cases = {{"full.img.xz", "xz -c full.img > full.img.xz", {"xz", "-dc", dir + "/full.img.xz"}, "xz -dc", {}, {}},
           {"full.7z", "7z a -bd -bso0 full.7z full.img", {"7z", "x", "-so", dir + "/full.7z"}, "7z x -so", {}, {}}};
  for (Case& c : cases) {
    fjbench::mtools("cd " + dir + " && " + c.make);
    benchmark::RegisterBenchmark((std::string("BM_Container/") + c.name).c_str(), BM_Container, &c)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double load[3] = {};
  getloadavg(load, 3);
  for (const Case& c : cases) {
    double ratio = quantile(paired_ratios(c.ours, c.peer_s), 0.5);
    if (ratio > 0)
      std::printf("a pass over a full 1.44M disk as %s / %s of it: %.2fx (goal <= 1.00x; median of %zu paired "
                  "starts; medians %.0f us / %.0f us; load average %.2f)\n",
                  c.name, c.peer_name, ratio, c.ours.size(), quantile(c.ours, 0.5) * 1e6, quantile(c.peer_s, 0.5) * 1e6,
                  load[0]);
  }
  std::system(("rm -rf " + dir).c_str());
  benchmark::Shutdown();
  return 0;
}
