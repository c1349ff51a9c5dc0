// The program's start-up: `floppyjacket --version`, and a command-line pass
// over a raw 1.44M image to standard output (/dev/null), each against
// /bin/true started the same way, in turn with it, in the same run; and
// --raw of the same image to standard output against that pass, which reads
// the same disk and writes a sleeve. All are started with posix_spawn, no
// shell between, so the figure is the loader's and the program's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "paired.h"

namespace {

std::string dir, image;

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
  std::vector<double> ours, peer;  // seconds, one a start
  std::vector<std::string> peer_args = {"/bin/true"};
  const char* peer_name = "/bin/true";
};

std::vector<Case> cases;

// Each iteration starts /bin/true and the program one after the other, so
// both meet the same load of the machine, first the one and then the other
// in turn; the time reported is the program's.
void BM_Start(benchmark::State& state, Case* c) {
  bool ok = true;
  for (auto _ : state) {
    time_pair({c->args}, {c->peer_args}, c->ours, c->peer, &ok);
    state.SetIterationTime(c->ours.back());
  }
  if (!ok) state.SkipWithError("a start failed");
}

}  // namespace

int main(int argc, char** argv) {
  make_image();
  cases = {{"version", "--version", {FJ_BINARY, "--version"}, {}, {}},
           {"raw", "a pass over a raw 1.44M image", {FJ_BINARY, "-o", "-", image}, {}, {}},
           // What any program that reads the image and writes a sleeve's
           // worth costs: the floor under the pass's figure.
           {"head", "head -c 6000 of the same image", {"/usr/bin/head", "-c", "6000", image}, {}, {}},
           // The image as it is: no more than the pass over it (goal <= 1.00x).
           {"raw_export",
            "--raw=- of the same image",
            {FJ_BINARY, "--raw=-", image},
            {},
            {},
            {FJ_BINARY, "-o", "-", image},
            "the pass over it"}};
  for (Case& c : cases)
    benchmark::RegisterBenchmark((std::string("BM_Start/") + c.name).c_str(), BM_Start, &c)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The figure is the median of the paired ratios: a start that the
  // machine's other work delayed counts little, and a slower spell of the
  // machine slows both starts of a pair. Beside it the medians of the times,
  // and the ratio of the fastest tenths: what a start costs on a machine
  // that does nothing else.
  for (const Case& c : cases) {
    double ratio = quantile(paired_ratios(c.ours, c.peer), 0.5);
    double ours = quantile(c.ours, 0.5), peer = quantile(c.peer, 0.5);
    double ours10 = quantile(c.ours, 0.1), peer10 = quantile(c.peer, 0.1);
    if (ratio > 0 && peer10 > 0)
      std::printf("start-up, %s / %s: %.2fx (median of %zu paired starts; medians %.0f us / %.0f us; "
                  "fastest tenth %.2fx)\n",
                  c.what, c.peer_name, ratio, c.ours.size(), ours * 1e6, peer * 1e6, ours10 / peer10);
  }
  std::system(("rm -rf " + dir).c_str());
  benchmark::Shutdown();
  return 0;
}
