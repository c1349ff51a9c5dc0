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

namespace {

int budget;  // directory listings left for this input

void check_names(const std::vector<dos::DirEntry>& es) {
  std::set<std::string> seen;
  for (const dos::DirEntry& e : es) {
    size_t n = strnlen(e.name, sizeof e.name);
    if (n == 0 || n == sizeof e.name || e.name[0] == '.' || !seen.insert(e.name).second) __builtin_trap();
    int dots = 0;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(e.name[i]);
      if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
      dots += c == '.';
    }
    if (dots > 1) __builtin_trap();
    size_t chars = 0;
    for (char c : e.long_name) {
      if (c == 0) __builtin_trap();
      chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    if (chars > 107) __builtin_trap();
  }
}

void walk(dos::Volume& v, dos::DirPath& at) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !v.list(at, es)) return;
  check_names(es);
  for (const dos::DirEntry& e : es) {
    if (!(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk(v, at);
    at.pop_back();
  }
}

void check(dos::Volume& v) {
  dos::dfree df;
  if (v.free_space(df) && (df.df_avail > df.df_total || df.df_bsec * df.df_sclus != 512)) __builtin_trap();
  std::string label = v.label();
  if (label.size() > 30) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  if (!v.serial().empty() || v.create_file({}, "X") != nullptr) __builtin_trap();
  budget = 64;
  dos::DirPath root;
  walk(v, root);
}

// The input as the floppy: its boot blocks, then its blocks from the root
// on, and zeros between and after them.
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
  v->refresh();
  check(*v);
  return 0;
}
