// A whole headless pass of the program over a full 1.44M floppy kept as an
// archival image or a container, against the peer that unpacks the same
// file to a raw image (dsktrans -otype raw, unzip -p, gzip -dc, xz -dc,
// 7z x -so), in the same run; and over the floppy as flux (an SCP file and
// a zip of KryoFlux streams, three revolutions each, as the tests make
// them), against the pass over its raw image; and over a disk of each of
// the other encodings as an SCP of three revolutions (FM, Amiga MFM,
// Commodore, Apple II and Macintosh GCR, written by the tests' track
// writers), against the MFM pass over the 1.44M SCP, per flux transition.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "full_disk.h"
#include "support/acorn_disc.h"
#include "support/adf.h"
#include "support/apple_disks.h"
#include "support/flux.h"
#include "support/track_encoders.h"

namespace {

std::string dir, image;

int sh(const std::string& cmd) {
  return std::system(("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + cmd).c_str());
}

// The full disk (full_disk.h), and a folder for what the passes write.
void make_image() {
  char t[] = "/tmp/fj-bench-archival-XXXXXX";
  dir = mkdtemp(t);
  image = dir + "/full.img";
  fjbench::make_full_disk(image, dir + "/src");
  sh("mkdir -p " + dir + "/out");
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

// Flux transitions in the first revolution of every side of each SCP: what
// a pass over a disk whose first revolutions are good decodes.
std::map<std::string, double> flux_of;

double first_revolutions(const std::vector<fjtest::FluxSide>& sides) {
  double n = 0;
  for (const auto& s : sides)
    if (!s.revs.empty()) n += double(s.revs[0].size());
  return n;
}

void save(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<uint8_t> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void make_flux(const Format& f) {
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool scp = std::string(f.name) == "scp";
  std::vector<fjtest::FluxSide> sides =
      fjtest::disk_flux(raw, fjtest::kFlux1440K, scp ? 25 : fjtest::kKryoFluxTickNs, 3, false);
  std::vector<uint8_t> b = scp ? fjtest::scp_file(sides) : fjtest::kryoflux_zip(dir, sides, 2);
  flux_of[f.name] = first_revolutions(sides);
  save(dir + "/disk." + f.name, b);
}

// A disk of each other encoding, holding a file system the program reads
// (the 8" disk is a freshly formatted CP/M disk: read as one with no files).
std::deque<Format> encodings;

void make_encoding(const char* name, const std::vector<fjtest::WrittenTrack>& tracks, double rev_ns, int status) {
  std::mt19937 rng(2024);
  std::vector<fjtest::FluxSide> sides;
  for (const auto& t : tracks) sides.push_back(fjtest::track_flux(t, rev_ns, 3, false, rng));
  save(dir + "/disk." + name, fjtest::scp_file(sides));
  flux_of[name] = first_revolutions(sides);
  encodings.push_back({name, nullptr, nullptr, nullptr, status});
}

void make_encodings() {
  using namespace fjtest;
  std::vector<WrittenTrack> t;
  std::vector<uint8_t> cpm(77 * 26 * 128, 0xE5);
  for (unsigned c = 0; c < 77; c++) t.push_back(fm_track(cpm, kFm3740, c, 0)), t.emplace_back();
  make_encoding("scp-fm-3740", t, kFm3740.rev_ns, 0);

  DfsSide side{"BENCH", 400, {}};
  for (int i = 0; i < 20; i++) side.files.push_back({"FILE" + std::to_string(i), '$', false, 4000});
  std::string ssd = dfs_side(laid_out(side), 400);
  FmShape dfs = kFmDfs;
  t.clear();
  for (unsigned c = 0; c < 40; c++)
    t.push_back(fm_track(std::vector<uint8_t>(ssd.begin(), ssd.end()), dfs, c, 0)), t.emplace_back();
  make_encoding("scp-fm-dfs", t, dfs.rev_ns, 0);

  std::vector<adf::Node> files;
  for (int i = 0; i < 40; i++) files.push_back(adf::file("file" + std::to_string(i), std::string(18000, char('a' + i % 26))));
  std::vector<uint8_t> amiga = adf::write(adf::Options{}, files).bytes;
  t.clear();
  for (unsigned c = 0; c < 80; c++)
    for (unsigned h = 0; h < 2; h++) t.push_back(amiga_track(amiga, kAmigaDD, c, h));
  make_encoding("scp-amiga", t, kAmigaDD.rev_ns, 0);

  std::string d64 = dir + "/c64.d64";
  sh("cd " + dir + " && head -c 7000 full.img > part && cc1541 -q -n bench -f a -w part -f b -w part -f c -w part " + d64 +
     " >/dev/null");
  std::vector<uint8_t> c64 = load(d64);
  t.clear();
  for (unsigned k = 1; k <= 35; k++) t.push_back(cbm_track(c64, k)), t.emplace_back();
  make_encoding("scp-c64", t, 200e6, 0);

  Dos33Disk apple;
  for (int i = 0; i < 12; i++) apple.add("FILE " + std::to_string(i), 0x04, 8000);
  t.clear();
  for (unsigned k = 0; k < 35; k++) t.push_back(apple_track(apple.dos_order(), k)), t.emplace_back();
  make_encoding("scp-apple2", t, 200e6, 0);

  std::string mac = dir + "/mac.img";
  sh("cd " + dir + " && dd if=/dev/zero of=mac.img bs=1k count=800 2>/dev/null && HOME=" + dir +
     " hformat -l Bench mac.img >/dev/null && HOME=" + dir + " hcopy -r full.img :Full && HOME=" + dir +
     " humount >/dev/null 2>&1; true");
  std::vector<uint8_t> blocks = load(mac);
  blocks.resize(819200, 0);
  t.clear();
  for (unsigned c = 0; c < 80; c++)
    for (unsigned h = 0; h < 2; h++) t.push_back(mac_track(blocks, c, h, 2));
  make_encoding("scp-mac800k", t, 200e6, 0);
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
  make_encodings();
  for (const Format& f : encodings)
    benchmark::RegisterBenchmark((std::string("BM_Pass/") + f.name).c_str(), BM_Pass, &f)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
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
  double mfm = r.times["BM_Pass/scp"] / flux_of["scp"];
  for (const Format& f : encodings)
    if (double ours = r.times[std::string("BM_Pass/") + f.name]; ours > 0 && mfm > 0)
      std::printf("headless pass over an SCP of %s, per flux transition / the MFM pass over a 1.44M SCP: %.3fx "
                  "(goal: 1.5x)\n",
                  f.name + 4, ours / flux_of[f.name] / mfm);
  if (const char* keep = getenv("FJ_BENCH_KEEP")) sh("cp " + dir + "/disk.* " + keep);
  sh("rm -rf " + dir);
  benchmark::Shutdown();
  return 0;
}
