// The shelf's lists over 1,000 floppy images of 200 entries each: the page
// (--list=html) and the disks' list (--list=disks), which read and hash
// every disk whole, against the entries' CSV (--list=csv), which reads only
// what the walk needs, and the hashing against sha256sum of the same files.
// Each figure is the best of three rounds.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "best.h"
#include "spawn.h"

namespace {

constexpr int kImages = 1000;
std::string scratch;
std::vector<std::string> images;

void BM_Run(benchmark::State& state, std::vector<std::string> head) {
  head.insert(head.end(), images.begin(), images.end());
  if (run(head) != 0) {
    state.SkipWithError("the run failed");
    return;
  }
  for (auto _ : state) run(head);
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/fj-bench-shelf-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  scratch = tmpl;
  // One 1.44M floppy with 190 files in its root and 9 in a subdirectory,
  // copied 1,000 times.
  std::string first = scratch + "/d0000.img", files = scratch + "/files";
  std::string make = "mkdir -p '" + files + "/SUB' && for i in $(seq 1 190); do echo $i > '" + files +
                     "'/F$i.TXT; done && for i in $(seq 1 9); do echo $i > '" + files + "'/SUB/S$i.DAT; done" +
                     " && mformat -C -f 1440 -v SHELF -i '" + first + "' :: && mcopy -s -i '" + first + "' '" +
                     files + "'/* ::/";
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  if (std::system((make + " >/dev/null").c_str()) != 0) return 1;
  for (int i = 0; i < kImages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/d%04d.img", i);
    images.push_back(scratch + name);
    if (i > 0 && std::system(("cp '" + first + "' '" + images.back() + "'").c_str()) != 0) return 1;
  }

  for (int round = 1; round <= 3; ++round) {
    std::string r = "/round:" + std::to_string(round);
    for (const char* format : {"csv", "disks", "html"})
      benchmark::RegisterBenchmark(("BM_List/" + std::string(format) + r).c_str(), BM_Run,
                                   std::vector<std::string>{FJ_BINARY, std::string("--list=") + format, "-o", "/dev/null"})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_Hash/sha256sum" + r).c_str(), BM_Run, std::vector<std::string>{"sha256sum"})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  Best best;
  benchmark::RunSpecifiedBenchmarks(&best);
  double csv = best.ns["BM_List/csv"], disks = best.ns["BM_List/disks"], html = best.ns["BM_List/html"],
         sum = best.ns["BM_Hash/sha256sum"];
  if (csv > 0 && html > 0 && disks > 0 && sum > 0) {
    std::printf("%d images of 200 entries: --list=html / --list=csv: %.1fx\n", kImages, html / csv);
    std::printf("--list=disks / sha256sum of the same images: %.2fx\n", disks / sum);
  }
  benchmark::Shutdown();
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
