// The command line's batch over 1,000 floppy images, run from the directory
// that holds them against the same run from an empty directory elsewhere,
// both timed in the same run: the directory started in is drive C:, which
// no pass of the batch uses, so its 1,000 entries must cost nothing. Each
// figure is the best of five rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "best.h"
#include "spawn.h"

namespace {

constexpr int kImages = 1000;
std::string scratch, images, elsewhere;
std::vector<std::string> relative, absolute;

void BM_Batch(benchmark::State& state, const std::vector<std::string>* disks, const std::string* cwd) {
  std::vector<std::string> args{FJ_BINARY, "-o", "/dev/null"};
  args.insert(args.end(), disks->begin(), disks->end());
  if (run(args, *cwd) != 0) {
    state.SkipWithError("the batch failed");
    return;
  }
  for (auto _ : state) run(args, *cwd);
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/fj-bench-batch-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  scratch = tmpl;
  images = scratch + "/images";
  elsewhere = scratch + "/elsewhere";
  ::mkdir(images.c_str(), 0755);
  ::mkdir(elsewhere.c_str(), 0755);
  // One 360K floppy with a file on it, copied sparsely 1,000 times.
  std::string first = images + "/d0000.img";
  if (std::system(("mformat -C -f 360 -i '" + first + "' :: && echo sleeve | mcopy -i '" + first + "' - ::/README.TXT")
                      .c_str()) != 0)
    return 1;
  for (int i = 0; i < kImages; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%04d.img", i);
    relative.emplace_back(name);
    absolute.push_back(images + "/" + name);
    if (i > 0 && std::system(("cp --sparse=always '" + first + "' '" + absolute.back() + "'").c_str()) != 0) return 1;
  }
  ::sync();

  for (int round = 1; round <= 5; ++round) {
    std::string r = "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark(("BM_Batch/own_directory" + r).c_str(), BM_Batch, &relative, &images)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_Batch/elsewhere" + r).c_str(), BM_Batch, &absolute, &elsewhere)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  Best best;
  benchmark::RunSpecifiedBenchmarks(&best);
  double own = best.ns["BM_Batch/own_directory"], away = best.ns["BM_Batch/elsewhere"];
  if (own > 0 && away > 0)
    std::printf("batch of %d images, from their directory / from elsewhere: %.2fx (goal <= 1.10x)\n", kImages,
                own / away);
  benchmark::Shutdown();
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}
