// A headless pass (-o to standard output) over a full 1.44M floppy kept as
// flux, against the floor of that work in the same run: flux_floor (the
// least a decoder must do: a simple clock, the MFM syncs, each field's CRC,
// a track done at its first good revolution) over the same file. The disk
// as an SCP file of 1, 3 and 5 revolutions and as a zip of KryoFlux streams
// of 2 and 5, made as the tests make them. Each iteration starts the floor
// and the pass one after the other, first the one and then the other in
// turn; the figure is the median of the paired ratios, as in bench_startup.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "full_disk.h"
#include "paired.h"
#include "support/flux.h"

namespace {

std::string dir;

int sh(const std::string& cmd) {
  return std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + cmd).c_str());
}

// The full disk of bench_archival (full_disk.h).
std::vector<uint8_t> make_image() {
  std::string image = dir + "/full.img";
  fjbench::make_full_disk(image, dir + "/src");
  std::ifstream in(image, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Case {
  const char* name;
  bool scp;  // else a KryoFlux zip
  unsigned revs;
  std::string file;
  std::vector<double> ours, floor;  // seconds, one a start
};

std::vector<Case> cases = {
    {"scp/1", true, 1, {}, {}, {}},    {"scp/3", true, 3, {}, {}, {}}, {"scp/5", true, 5, {}, {}, {}},
    {"kf.zip/2", false, 2, {}, {}, {}}, {"kf.zip/5", false, 5, {}, {}, {}},
};

void make_flux(const std::vector<uint8_t>& raw, Case& c) {
  std::vector<fjtest::FluxSide> sides =
      fjtest::disk_flux(raw, fjtest::kFlux1440K, c.scp ? 25 : fjtest::kKryoFluxTickNs, c.revs, false);
  std::vector<uint8_t> b = c.scp ? fjtest::scp_file(sides) : fjtest::kryoflux_zip(dir, sides, 2);
  c.file = dir + "/disk" + std::to_string(c.revs) + (c.scp ? ".scp" : ".kf.zip");
  std::ofstream(c.file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void BM_Flux(benchmark::State& state, Case* c) {
  bool ok = true;
  const Start ours{{FJ_BINARY, "-o", "-", c->file}}, floor{{FJ_FLUX_FLOOR_BINARY, c->file}};
  for (auto _ : state) {
    time_pair(ours, floor, c->ours, c->floor, &ok);
    state.SetIterationTime(c->ours.back());
  }
  if (!ok) state.SkipWithError("a pass or the floor failed");
}

}  // namespace

int main(int argc, char** argv) {
  char t[] = "/tmp/fj-bench-flux-XXXXXX";
  if (!mkdtemp(t)) return 1;
  dir = t;
  std::vector<uint8_t> raw = make_image();
  for (Case& c : cases) {
    make_flux(raw, c);
    // The floor must find the whole disk, or it measures nothing.
    std::string found = dir + "/found.img";
    if (sh(std::string(FJ_FLUX_FLOOR_BINARY) + " -o " + found + " " + c.file + " 2>/dev/null && cmp -s " + found +
           " " + dir + "/full.img") != 0)
      std::fprintf(stderr, "flux_floor did not read all of %s\n", c.file.c_str());
    benchmark::RegisterBenchmark((std::string("BM_Flux/") + c.name).c_str(), BM_Flux, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(11);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const Case& c : cases) {
    std::vector<double> r = paired_ratios(c.ours, c.floor);
    if (!r.empty())
      std::printf("pass over a full 1.44M disk as %s %u revolution%s / flux_floor: %.2fx (goal <= 1.30x; median of "
                  "%zu paired runs; medians %.1f ms / %.1f ms)\n",
                  c.scp ? "SCP" : "a KryoFlux zip", c.revs, c.revs == 1 ? "" : "s", quantile(r, 0.5), r.size(),
                  quantile(c.ours, 0.5) * 1e3, quantile(c.floor, 0.5) * 1e3);
  }
  sh("rm -rf " + dir);
  benchmark::Shutdown();
  return 0;
}
