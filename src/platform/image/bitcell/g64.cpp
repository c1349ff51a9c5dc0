// G64 files: "GCR-1541", a version, the count of half tracks (84 at most)
// and the largest track's size; a table of each half track's offset (0 for
// none), then one of its speed zone (0 to 3, or where a table of a zone
// for each of its bytes lies); at each offset the track's length in bytes
// and its bits, most significant first. Whole track n is half track
// 2(n - 1). The zones tell the drive how fast to write; the bits are read
// as they are.
#include "platform/image/bitcell/g64.h"

#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {
namespace {

constexpr unsigned kMostHalfTracks = 84;

}  // namespace

Result decode_g64(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  Reader h = file.at(0);
  if (!h.signature("GCR-1541", 8)) return Result::not_mine;
  unsigned version = h.u8(), halves = h.u8();
  h.skip(2);
  Reader offsets = h.sub(4 * size_t(halves)), zones = h.sub(4 * size_t(halves));
  if (!h.ok() || halves > kMostHalfTracks) return Result::damaged;
  if (version != 0) return Result::unread;
  TrackDisk disk;
  std::vector<uint8_t> cells;
  for (unsigned i = 0; i < halves; i++) {
    uint32_t at = offsets.le32(), zone = zones.le32();
    // A zone past 3 is where the track's own table of zones lies: one a
    // byte, four to a byte.
    if (zone > 3 && !file.at(zone).ok()) return Result::damaged;
    if (at == 0 || i % 2) continue;  // none, or a half track
    Reader t = file.at(at);
    unsigned bytes = t.le16();
    Reader bits = t.sub(bytes);
    if (!bits.ok()) return Result::damaged;
    unpack_cells(bits, size_t(bytes) * 8, false, cells);
    if (!disk.cells(cells, i / 2, 0)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
