// The readers on the small files that unpack to the most a reader is given
// (tests/support/bombs.h): the program's --list over each, which unpacks
// and decodes it and finds no disk in it, against the peer that only
// unpacks the same file (unzip -p, xz -dc), in the same run. The tests hold
// their memory; this says how long each takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "best.h"
#include "support/bombs.h"

namespace {

std::string dir;

struct Bomb {
  const char* name;
  const char* file;
  bool (*make)(const std::string& dir, const std::string& path);
  const char* peer;  // %f: the file; unpacks it to nothing
  const char* peer_name;
};

bool kf_stream(const std::string& d, const std::string& p) { return fjtest::bombs::kryoflux_stream_zip(d, p); }
bool kf_sets(const std::string& d, const std::string& p) { return fjtest::bombs::kryoflux_sets_zip(d, p); }
bool scp(const std::string&, const std::string& p) { return fjtest::bombs::scp_one_revolution_xz(p); }
bool pri(const std::string&, const std::string& p) { return fjtest::bombs::pri_one_chunk_xz(p); }
bool psi(const std::string&, const std::string& p) { return fjtest::bombs::psi_sector_chunks_xz(p); }

const Bomb kBombs[] = {
    {"kryoflux_stream", "stream.zip", kf_stream, "unzip -p %f >/dev/null", "unzip -p"},
    {"kryoflux_sets", "sets.zip", kf_sets, "unzip -p %f >/dev/null", "unzip -p"},
    {"scp_revolution", "scp.xz", scp, "xz -dc %f >/dev/null", "xz -dc"},
    {"pri_chunk", "pri.xz", pri, "xz -dc %f >/dev/null", "xz -dc"},
    {"psi_sectors", "psi.xz", psi, "xz -dc %f >/dev/null", "xz -dc"},
};

std::string path_of(const Bomb& b) { return dir + "/" + b.file; }

std::string with(std::string cmd, const std::string& file) {
  for (size_t at; (at = cmd.find("%f")) != std::string::npos;) cmd.replace(at, 2, file);
  return cmd;
}

// The list of a file that holds no disk ends with status 1.
void BM_List(benchmark::State& state, const Bomb* b) {
  std::string cmd = FJ_BINARY " --list=csv " + path_of(*b) + " >/dev/null 2>&1";
  for (auto _ : state)
    if (WEXITSTATUS(std::system(cmd.c_str())) != 1) state.SkipWithError("the list did not end as it should");
}

void BM_Peer(benchmark::State& state, const Bomb* b) {
  std::string cmd = with(b->peer, path_of(*b));
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the peer failed");
}

}  // namespace

int main(int argc, char** argv) {
  char t[] = "/tmp/fj-bench-bounds-XXXXXX";
  dir = mkdtemp(t);
  const int kRounds = 3;
  for (const Bomb& b : kBombs) {
    if (!b.make(dir, path_of(b))) {
      std::fprintf(stderr, "cannot make %s\n", b.name);
      return 1;
    }
    for (int round = 0; round < kRounds; round++) {
      std::string r = "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(("BM_List/" + std::string(b.name) + r).c_str(), BM_List, &b)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
      benchmark::RegisterBenchmark(("BM_Peer/" + std::string(b.name) + r).c_str(), BM_Peer, &b)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
    }
  }
  benchmark::Initialize(&argc, argv);
  Best best;
  benchmark::RunSpecifiedBenchmarks(&best);
  for (const Bomb& b : kBombs) {
    double ours = best.ns["BM_List/" + std::string(b.name)], theirs = best.ns["BM_Peer/" + std::string(b.name)];
    if (ours > 0 && theirs > 0)
      std::printf("--list of %s (%.0f ms) / %s of it: %.2fx\n", b.name, ours / 1e6, b.peer_name, ours / theirs);
  }
  std::system(("rm -rf " + dir).c_str());
  benchmark::Shutdown();
  return 0;
}
