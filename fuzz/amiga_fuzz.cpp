// Any bytes as an Amiga floppy, laid out as a floppy's blocks are used
// after a format: the first 1024 bytes are its boot blocks and the rest
// its blocks from the root on (block 880 of a DD disk; 1760 of an HD one
// when the input's length is odd), every other block zero. The drive must
// find a volume or none, leaving the bytes where they were when it finds
// none, and walk whatever tree it finds, before and after a refresh,
// without reading outside the disk, crashing or going round for ever.
// Short names are unique in their directory, carry no control byte and are
// no path: no "\", "/", ":", "*" or "?", no dot but the one before the
// extension; a long name is UTF-8 of at most 107 characters with no NUL;
// the label at most 30 characters and no control; the free blocks no more
// than the disk's.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/drive/fs/amiga.h"
#include "volume_check.h"

namespace {

// AmigaDOS's own promise beside every file system's: free space counted
// in blocks of 512 bytes.
void check(dos::Volume& v) {
  dos::dfree df;
  if (v.free_space(df) && df.df_bsec * df.df_sclus != 512) __builtin_trap();
  fuzzcheck::check_volume(v, {30, 0, 107});
}

class Floppy final : public dos::Source {
 public:
  Floppy(const uint8_t* data, size_t n, uint64_t blocks)
      : Source(blocks * 512), data_(data), boot_(std::min<size_t>(n, 1024)), rest_(n - boot_), root_(blocks / 2 * 512) {}

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override {
    auto* out = static_cast<uint8_t*>(buf);
    std::memset(out, 0, n);
    // Each stretch of the disk the input holds: where it lies on the disk,
    // its length, and where it is in the input.
    const uint64_t stretches[2][3] = {{0, boot_, 0}, {root_, std::min<uint64_t>(rest_, size() - root_), boot_}};
    for (const auto& [at, len, from] : stretches) {
      uint64_t lo = std::max(off, at), hi = std::min(off + n, at + len);
      if (lo < hi) std::memcpy(out + (lo - off), data_ + from + (lo - at), hi - lo);
    }
    return true;
  }
  const uint8_t* data_;
  size_t boot_, rest_;
  uint64_t root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t blocks = size % 2 ? 3520 : 1760;
  dos::Medium m;
  m.bytes = std::make_unique<Floppy>(data, size, blocks);
  auto v = dos::probe_amiga(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();
    return 0;
  }
  check(*v);
  return 0;
}
