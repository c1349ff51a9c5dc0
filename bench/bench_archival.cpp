// A whole headless pass of the program over a full 1.44M floppy kept as an
// archival image or a container, against the peer that unpacks the same
// file to a raw image (dsktrans -otype raw, unzip -p, gzip -dc, xz -dc,
// 7z x -so), in the same run; and over the floppy as flux (an SCP file and
// a zip of KryoFlux streams, three revolutions each, as the tests make
// them), against the pass over its raw image.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/flux.h"

namespace {

std::string dir, image;

int sh(const std::string& cmd) {
  return std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + cmd).c_str());
}

// 100 files in the root and ten subdirectories of 60 files each, nearly
// filling the disk.
void make_image() {
  char t[] = "/tmp/fj-bench-archival-XXXXXX";
  dir = mkdtemp(t);
  image = dir + "/full.img";
  sh("mformat -C -f 1440 -v BENCH -i " + image + " ::");
  std::string src = dir + "/src", root;
  sh("mkdir -p " + src + " " + dir + "/out");
  for (int i = 0; i < 100; i++) {
    std::string f = src + "/R" + std::to_string(i) + ".TXT";
    std::ofstream(f) << std::string(900, char('a' + i % 26));
    root += " " + f;
  }
  sh("mcopy -m -i " + image + root + " ::/");
  for (int d = 0; d < 10; d++) {
    std::string sub = "::/DIR" + std::to_string(d), files;
    sh("mmd -i " + image + " " + sub);
    for (int i = 0; i < 60; i++) {
      std::string f = src + "/D" + std::to_string(d) + "F" + std::to_string(i) + ".DAT";
      std::ofstream out(f);
      for (int k = 0; k < 1800; k++) out << char('0' + (k * 7 + i + d) % 64);
      files += " " + f;
    }
    sh("mcopy -m -i " + image + files + " " + sub + "/");
  }
}

struct Format {
  const char* name;
  const char* make;  // %i: the raw image, %o: the file made of it
  const char* peer;  // %o: the file; unpacks it to a raw image
  const char* peer_name;
  int status = 0;  // of the pass
};

const Format kFormats[] = {
    // The floor: the same pass over the raw image itself, against unzip.
    {"img", "cp %i %o", "unzip -p %o.imz > %o.raw", "unzip -p of the .imz"},
    {"imd", "dsktrans -itype raw -otype imd %i %o >/dev/null 2>&1",
     "dsktrans -itype imd -otype raw %o %o.raw >/dev/null 2>&1", "dsktrans -otype raw"},
    {"td0", "dsktrans -itype raw -otype tele %i %o >/dev/null 2>&1",
     "dsktrans -itype tele -otype raw %o %o.raw >/dev/null 2>&1", "dsktrans -otype raw"},
    // No tool here writes advanced compression: the shared 360K test-pattern
    // floppy made by TeleDisk itself stands in. It holds no FAT volume, so
    // the pass reads and decodes it and ends on its failure path.
    {"td0-advanced-360k", "cp " FJ_SOURCE_DIR "/tests/fixtures/archival/sector_test_360k.td0 %o",
     "dsktrans -itype tele -otype raw %o %o.raw >/dev/null 2>&1", "dsktrans -otype raw", 1},
    {"imz", "zip -q -j %o %i", "unzip -p %o > %o.raw", "unzip -p"},
    // The compressed streams and the other archive, each against its own
    // decompressor unpacking the whole file.
    {"img.gz", "gzip -c %i > %o", "gzip -dc %o > %o.raw", "gzip -dc"},
    {"img.xz", "xz -c %i > %o", "xz -dc %o > %o.raw", "xz -dc"},
    {"7z", "7z a -bd -bso0 %o %i", "7z x -so %o > %o.raw", "7z x -so"},
    // Made here (no make command): measured against the raw image's pass
    // too, and the zip against merely unpacking it.
    {"scp", nullptr, nullptr, nullptr},
    {"kf.zip", nullptr, "unzip -p %o > %o.raw", "unzip -p"},
};

void make_flux(const Format& f) {
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool scp = std::string(f.name) == "scp";
  std::vector<fjtest::FluxSide> sides =
      fjtest::disk_flux(raw, fjtest::kFlux1440K, scp ? 25 : fjtest::kKryoFluxTickNs, 3, false);
  std::vector<uint8_t> b = scp ? fjtest::scp_file(sides) : fjtest::kryoflux_zip(dir, sides, 2);
  std::ofstream(dir + "/disk." + f.name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string with(std::string cmd, const std::string& in, const std::string& out) {
  for (size_t at; (at = cmd.find("%i")) != std::string::npos;) cmd.replace(at, 2, in);
  for (size_t at; (at = cmd.find("%o")) != std::string::npos;) cmd.replace(at, 2, out);
  return cmd;
}

std::string file_of(const Format& f) { return dir + "/disk." + f.name; }

void BM_Pass(benchmark::State& state, const Format* f) {
  std::string cmd = "printf 'BENCH\\na3fC:\\\\OUT.PRN\\nn' | FLOPPYJACKET_A=" + file_of(*f) +
                    " FLOPPYJACKET_C=" + dir + "/out " FJ_BINARY " >/dev/null 2>&1";
  for (auto _ : state)
    if (WEXITSTATUS(sh(cmd)) != f->status) state.SkipWithError("the pass failed");
}

void BM_Peer(benchmark::State& state, const Format* f) {
  std::string cmd = with(f->peer, "", file_of(*f));
  for (auto _ : state)
    if (sh(cmd) != 0) state.SkipWithError("the peer failed");
}

// Keeps each benchmark's time per iteration, to print them as ratios.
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
  sh("cd " + dir + " && zip -q -j disk.img.imz full.img");
  for (const Format& f : kFormats) {
    if (f.make) sh(with(f.make, image, file_of(f)));
    else make_flux(f);
    benchmark::RegisterBenchmark((std::string("BM_Pass/") + f.name).c_str(), BM_Pass, &f)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    if (!f.peer) continue;
    benchmark::RegisterBenchmark((std::string("BM_Peer/") + f.name).c_str(), BM_Peer, &f)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  Ratio r;
  benchmark::RunSpecifiedBenchmarks(&r);
  for (const Format& f : kFormats) {
    double ours = r.times[std::string("BM_Pass/") + f.name], raw = r.times["BM_Pass/img"];
    const char* disk = f.status ? "the test floppy" : "a full 1.44M disk";
    if (double theirs = f.peer ? r.times[std::string("BM_Peer/") + f.name] : 0; ours > 0 && theirs > 0)
      std::printf("headless pass over %s as %s / %s: %.3fx\n", disk, f.name, f.peer_name, ours / theirs);
    if (!f.make && ours > 0 && raw > 0)
      std::printf("headless pass over %s as %s / the pass over its raw image: %.3fx\n", disk, f.name, ours / raw);
  }
  if (const char* keep = getenv("FJ_BENCH_KEEP")) sh("cp " + dir + "/disk.* " + keep);
  sh("rm -rf " + dir);
  benchmark::Shutdown();
  return 0;
}
