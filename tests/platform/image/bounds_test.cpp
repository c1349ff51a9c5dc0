// The readers' bounds, on the small files that unpack to the most a reader
// is given (support/bombs.h): each is decoded in a child process, whose
// peak memory (getrusage's ru_maxrss, past what it held when it was
// forked) stays within two of the readers' bound, whatever the decoder
// holds beside the member. How long each takes is bench_bounds's to say.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drive/fat.h"
#include "platform/image/image_file.h"
#include "support/archival.h"
#include "support/bombs.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;

// What the decoding of file took in a child: the most memory it held past
// what it held at the fork, in KiB, and what it gave. A child that does not
// report gives -1.
struct Peak {
  long kib = -1;
  long result = -1;
};
Peak decode_in_child(const std::vector<uint8_t>& file) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    Raw out;
    Result r = dos::image::decode_image(file.data(), file.size(), out, dos::holds_volume);
    getrusage(RUSAGE_SELF, &after);
    long report[2] = {after.ru_maxrss - before.ru_maxrss, long(r)};
    _exit(write(fds[1], report, sizeof report) == sizeof report ? 0 : 1);
  }
  close(fds[1]);
  Peak p;
  long report[2];
  if (pid > 0 && read(fds[0], report, sizeof report) == sizeof report) p = {report[0], report[1]};
  close(fds[0]);
  int status;
  if (pid > 0) waitpid(pid, &status, 0);
  return p;
}

struct Bomb {
  const char* name;
  const char* file;  // its name: zip wants its own ending
  bool (*make)(const std::string& dir, const std::string& path);
  Result want;
};

void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }

class Bounded : public ::testing::TestWithParam<Bomb> {};

TEST_P(Bounded, PeakMemoryStaysWithinTwoBounds) {
  Tree t;
  std::string file = t / GetParam().file;
  ASSERT_TRUE(GetParam().make(t.path(), file));
  std::vector<uint8_t> b = load(file);
  ASSERT_LT(b.size(), size_t(2) << 20);  // a small file
  Peak p = decode_in_child(b);
  ASSERT_GE(p.kib, 0) << "the child did not report";
  EXPECT_EQ(Result(p.result), GetParam().want);
  EXPECT_LE(p.kib, long(2 * dos::image::kMaxDecoded >> 10)) << p.kib / 1024 << " MiB";
  std::printf("%s: %ld MiB at most\n", GetParam().name, p.kib / 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, Bounded,
    ::testing::Values(
        Bomb{"kryoflux_stream", "stream.zip", bombs::kryoflux_stream_zip, Result::damaged},
        Bomb{"kryoflux_sets", "sets.zip", bombs::kryoflux_sets_zip, Result::damaged},
        Bomb{"scp_revolution", "scp.xz", [](const std::string&, const std::string& p) { return bombs::scp_one_revolution_xz(p); },
             Result::damaged},
        Bomb{"pri_chunk", "pri.xz", [](const std::string&, const std::string& p) { return bombs::pri_one_chunk_xz(p); },
             Result::damaged},
        Bomb{"psi_sectors", "psi.xz", [](const std::string&, const std::string& p) { return bombs::psi_sector_chunks_xz(p); },
             Result::decoded}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
