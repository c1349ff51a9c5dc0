// SCP files: a 16-byte header (revolutions, first and last track, flags,
// flux width, heads, resolution of 25 ns ticks), a table of 168 track
// offsets, and at each a "TRK" header with, for each revolution, its length
// in ticks, its flux count and where its flux lies: big-endian 16-bit
// intervals, a 0 adding 65536 ticks to the next.
#include "platform/image/flux/scp.h"

#include <algorithm>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/pll.h"
#include "platform/image/flux/revolution.h"

namespace dos::image {
namespace {

constexpr unsigned kTracks = 168;
constexpr unsigned kRevolutions = 5;
constexpr size_t kTable = 0x10, kExtendedTable = 0x80;  // the track table, as the flags place it
// The header and either table: all of the file a header is read from.
constexpr size_t kHead = kExtendedTable + 4 * kTracks;
// The flux read at a time: no more of a revolution is kept in memory.
constexpr size_t kChunk = size_t(64) << 10;

}  // namespace

Result decode_scp(const uint8_t* data, size_t n, Raw& out) {
  return decode_scp_at(n, [data](uint64_t off, size_t) { return data + off; }, out);
}

Result decode_scp_at(uint64_t n, const ReadAt& read, Raw& out) {
  out = Raw{};
  // The header: the signature, version, disk type, revolutions, first and
  // last track, flags, flux width, heads, resolution and a checksum.
  size_t head = size_t(std::min<uint64_t>(n, kHead));
  const uint8_t* at0 = read(0, head);
  if (!at0) return head < 3 ? Result::not_mine : Result::damaged;
  std::vector<uint8_t> header(at0, at0 + head);
  const Reader file(header.data(), header.size());
  Reader h = file.at(0);
  if (!h.signature("SCP", 3)) return Result::not_mine;
  h.skip(2);
  unsigned revs = h.u8(), first = h.u8(), last = h.u8(), flags = h.u8(), width = h.u8();
  h.skip(6);
  if (!h.ok()) return Result::damaged;
  if (width != 0 && width != 16) return Result::unread;
  Reader table = file.at(flags & 0x40 ? kExtendedTable : kTable).sub(4 * (size_t(last) + 1));
  if (revs == 0 || first > last || last >= kTracks || !table.ok()) return Result::damaged;
  revs = std::min(revs, kRevolutions);
  table.skip(4 * size_t(first));
  FluxDisk disk;
  Revolution rev;
  // No flux is read twice over: a file whose revolutions share their flux
  // gets no more work than its own size.
  uint64_t budget = n / 2;
  for (unsigned t = first; t <= last; t++) {
    // The track: "TRK", its number, then each revolution's length in ticks,
    // its flux count and where its flux lies from the track's start.
    uint32_t at = table.le32();
    if (at == 0) continue;  // not recorded
    size_t trk_size = 4 + 12 * size_t(revs);
    if (at > n || n - at < trk_size) return Result::damaged;
    const uint8_t* trk_at = read(at, trk_size);
    if (!trk_at) return Result::damaged;
    uint8_t trk_bytes[4 + 12 * kRevolutions];
    std::copy(trk_at, trk_at + trk_size, trk_bytes);
    Reader trk(trk_bytes, trk_size);
    if (!trk.signature("TRK", 3) || trk.u8() != t) continue;
    disk.begin(t / 2, t % 2);
    for (unsigned r = 0; r < revs && disk.wants_more(); r++) {
      uint32_t ticks = trk.le32(), count = trk.le32(), offset = trk.le32();
      uint64_t from = uint64_t(at) + offset;
      if (from > n || (n - from) / 2 < count) return Result::damaged;
      uint64_t k = std::min<uint64_t>(count, budget);
      budget -= k;
      // The flux read from the file a part at a time, no more of them kept
      // than the loop takes, nor read past those once the header gives the
      // revolution's length.
      rev.clear();
      uint32_t over = 0;
      for (bool more = k > 0; more;) {
        size_t m = size_t(std::min<uint64_t>(k, kChunk / 2));
        const uint8_t* p = read(from, 2 * m);
        if (!p) return Result::damaged;
        from += 2 * m, k -= m;
        more = k > 0;
        for (const uint8_t* e = p + 2 * m; p < e; p += 2) {
          uint32_t v = be16(p);
          if (v == 0) {
            over += over < 0xFFFF0000u ? 0x10000 : 0;
            continue;
          }
          rev.add(v + over);
          over = 0;
          if (rev.full() && ticks != 0) {
            more = false;
            break;
          }
        }
      }
      if (!disk.revolution(rev.flux.data(), rev.flux.size(), rev.length(ticks))) return Result::too_large;
    }
  }
  return disk.build(out);
}

}  // namespace dos::image
