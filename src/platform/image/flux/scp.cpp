// SCP files: a 16-byte header (revolutions, first and last track, flags,
// flux width, heads, resolution of 25 ns ticks), a table of 168 track
// offsets, and at each a "TRK" header with, for each revolution, its length
// in ticks, its flux count and where its flux lies: big-endian 16-bit
// intervals, a 0 adding 65536 ticks to the next.
#include "platform/image/flux/scp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/pll.h"

namespace dos::image {
namespace {

constexpr unsigned kTracks = 168;
constexpr unsigned kRevolutions = 5;

}  // namespace

Result decode_scp(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 3 || memcmp(data, "SCP", 3) != 0) return Result::not_mine;
  if (n < 16) return Result::damaged;
  unsigned revs = data[5], first = data[6], last = data[7], flags = data[8], width = data[9];
  size_t table = flags & 0x40 ? 0x80 : 0x10;  // extended mode moves the table
  if (width != 0 && width != 16) return Result::unread;
  if (revs == 0 || first > last || last >= kTracks || table + 4 * (size_t(last) + 1) > n) return Result::damaged;
  revs = std::min(revs, kRevolutions);
  FluxDisk disk;
  std::vector<uint32_t> flux;
  // No flux is read twice over: a file whose revolutions share their flux
  // gets no more work than its own size.
  uint64_t budget = n / 2;
  for (unsigned t = first; t <= last; t++) {
    size_t at = le32(data + table + 4 * t);
    if (at == 0 || at > n || n - at < 4 + 12 * size_t(revs)) continue;
    if (memcmp(data + at, "TRK", 3) != 0 || data[at + 3] != t) continue;
    disk.begin(t / 2, t % 2);
    for (unsigned r = 0; r < revs && disk.wants_more(); r++) {
      const uint8_t* e = data + at + 4 + 12 * r;
      uint64_t ticks = le32(e), count = le32(e + 4), from = uint64_t(at) + le32(e + 8);
      if (from > n) continue;
      count = std::min<uint64_t>({count, (n - from) / 2, budget});
      budget -= count;
      flux.clear();
      uint32_t over = 0;
      for (const uint8_t* p = data + from; count--; p += 2) {
        uint32_t v = be16(p);
        if (v == 0) {
          over += over < 0xFFFF0000u ? 0x10000 : 0;
          continue;
        }
        flux.push_back(v + over);
        over = 0;
      }
      if (!disk.revolution(flux.data(), flux.size(), double(ticks))) return Result::too_large;
    }
  }
  return disk.build(out);
}

}  // namespace dos::image
