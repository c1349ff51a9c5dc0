// Listing a full 1.44M floppy image through the FAT drive, every directory
// and the free space, against `mdir -/ -a` over the same image.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fat.h"

namespace {

std::string dir, image;

int sh(const std::string& cmd) {
  return std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + cmd).c_str());
}

// 100 files in the root, ten subdirectories of 60 files with a nested one
// each, and one file taking what space is left.
void make_image() {
  char t[] = "/tmp/fj-bench-fat-XXXXXX";
  dir = mkdtemp(t);
  image = dir + "/full.img";
  sh("mformat -C -f 1440 -v BENCH -i " + image + " ::");
  std::string root, src = dir + "/src";
  sh("mkdir -p " + src);
  for (int i = 0; i < 100; i++) {
    std::string f = src + "/R" + std::to_string(i) + ".TXT";
    std::ofstream(f) << std::string(900, 'r');
    root += " " + f;
  }
  sh("mcopy -m -i " + image + root + " ::/");
  for (int d = 0; d < 10; d++) {
    std::string sub = "::/DIR" + std::to_string(d), files;
    sh("mmd -i " + image + " " + sub + " " + sub + "/NESTED");
    for (int i = 0; i < 60; i++) {
      std::string f = src + "/D" + std::to_string(d) + "F" + std::to_string(i) + ".DAT";
      std::ofstream(f) << std::string(1800, 'd');
      files += " " + f;
    }
    sh("mcopy -m -i " + image + files + " " + sub + "/");
  }
  std::string rest = src + "/REST.BIN";
  sh("mdir -i " + image + " :: | awk '/bytes free/ {gsub(/ /,\"\"); sub(/bytesfree/,\"\"); print}' > " + dir + "/free");
  long free = 0;
  std::ifstream(dir + "/free") >> free;
  std::ofstream(rest) << std::string(size_t(free), 'z');
  sh("mcopy -i " + image + " " + rest + " ::/DIR9/NESTED/");
}

size_t walk(dos::Volume& d, dos::DirPath& at) {
  std::vector<dos::DirEntry> es;
  if (!d.list(at, es)) return 0;
  size_t n = es.size();
  for (const auto& e : es) {
    if (e.name[0] == '.' || !(e.attrib & 0x10)) continue;
    at.push_back(e.name);
    n += walk(d, at);
    at.pop_back();
  }
  return n;
}

void BM_FatDrive(benchmark::State& state) {
  size_t rows = 0;
  for (auto _ : state) {
    auto d = dos::open_drive(image.c_str());
    if (!d) state.SkipWithError("image not readable");
    dos::DirPath root;
    rows = walk(*d, root);
    dos::dfree df;
    d->free_space(df);
    benchmark::DoNotOptimize(df);
  }
  state.counters["entries"] = double(rows);
}

void BM_Mdir(benchmark::State& state) {
  std::string cmd = "mdir -/ -a -i " + image + " :: >/dev/null";
  for (auto _ : state)
    if (sh(cmd) != 0) state.SkipWithError("mdir failed");
}

BENCHMARK(BM_FatDrive)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Mdir)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Keeps each benchmark's time per iteration, to print them as a ratio.
class Ratio : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      double t = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_FatDrive") == 0) ours = t;
      if (r.benchmark_name().find("BM_Mdir") == 0) theirs = t;
    }
  }
  double ours = 0, theirs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  make_image();
  benchmark::Initialize(&argc, argv);
  Ratio r;
  benchmark::RunSpecifiedBenchmarks(&r);
  if (r.theirs > 0)
    std::printf("FAT drive walk / mdir -/ -a over a full 1.44M image: %.3fx\n", r.ours / r.theirs);
  sh("rm -rf " + dir);
  benchmark::Shutdown();
  return 0;
}
