// SCP files: a 16-byte header (revolutions, first and last track, flags,
// flux width, heads, resolution of 25 ns ticks), a table of 168 track
// offsets, and at each a "TRK" header with, for each revolution, its length
// in ticks, its flux count and where its flux lies: big-endian 16-bit
// intervals, a 0 adding 65536 ticks to the next.
#include "platform/image/flux/scp.h"

#include <algorithm>

#include "base/bytes.h"
#include "platform/image/codec/pll.h"
#include "platform/image/flux/revolution.h"

namespace dos::image {
namespace {

constexpr unsigned kTracks = 168;
constexpr unsigned kRevolutions = 5;
constexpr size_t kTable = 0x10, kExtendedTable = 0x80;  // the track table, as the flags place it

}  // namespace

Result decode_scp(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  // The header: the signature, version, disk type, revolutions, first and
  // last track, flags, flux width, heads, resolution and a checksum.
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
    Reader trk = file.at(at).sub(4 + 12 * size_t(revs));
    if (!trk.ok()) return Result::damaged;
    if (!trk.signature("TRK", 3) || trk.u8() != t) continue;
    disk.begin(t / 2, t % 2);
    for (unsigned r = 0; r < revs && disk.wants_more(); r++) {
      uint32_t ticks = trk.le32(), count = trk.le32(), offset = trk.le32();
      Reader p = file.at(uint64_t(at) + offset).sub(2 * uint64_t(count));
      if (!p.ok()) return Result::damaged;
      uint64_t k = std::min<uint64_t>(count, budget);
      budget -= k;
      // The flux read from the bytes where they lie, no more of them kept
      // than the loop takes, nor read past those once the header gives the
      // revolution's length.
      rev.clear();
      uint32_t over = 0;
      for (; k > 0 && (!rev.full() || ticks == 0); k--) {
        uint32_t v = p.be16();
        if (v == 0) {
          over += over < 0xFFFF0000u ? 0x10000 : 0;
          continue;
        }
        rev.add(v + over);
        over = 0;
      }
      if (!disk.revolution(rev.flux.data(), rev.flux.size(), rev.length(ticks))) return Result::too_large;
    }
  }
  return disk.build(out);
}

}  // namespace dos::image
