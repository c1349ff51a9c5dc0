// 86Box images: "86BF", a version, the disk's flags, a table of 512 track
// offsets (a side of a track each, side 0 first), then each track: its
// flags, the count of its bit cells when the disk gives one, the index's
// position, the cells (most significant bit first) and, when the disk has
// them, as many bytes again marking weak cells. A 40-track disk may be
// stored double-stepped, each track twice.
#include "platform/image/bitcell/f86.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/mfm.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

constexpr size_t kTable = 8, kEntries = 512;

// The cells a revolution holds at a track's data rate, at 300 rpm.
size_t standard_cells(unsigned rate) {
  static const size_t kCells[8] = {200000, 120000, 100000, 400000, 0, 800000, 0, 0};
  return kCells[rate & 7];
}

}  // namespace

Result decode_86f(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 4 || memcmp(data, "86BF", 4) != 0) return Result::not_mine;
  if (n < kTable + 4 * kEntries) return Result::damaged;
  unsigned flags = le16(data + 6);
  if (data[5] != 2 || (flags & 0x0900)) return Result::unread;
  bool surface = flags & 1, counted = flags & 0x80, whole = flags & 0x1000;
  unsigned sides = flags & 8 ? 2 : 1;
  auto entry = [&](size_t k) -> size_t { return le32(data + kTable + 4 * k); };
  // Each track's header: flags, the cell count when given, the index.
  const size_t header = counted ? 10 : 6;
  auto track = [&](size_t k, const uint8_t*& cells, size_t& count) {
    size_t at = entry(k);
    if (at < kTable + 4 * kEntries || at > n || n - at < header) return false;
    unsigned tf = le16(data + at);
    count = standard_cells(tf);
    if (counted) {
      uint32_t c = le32(data + at + 2);
      int64_t extra = int64_t(count) + int32_t(c);
      count = whole ? c : extra < 0 ? 0 : size_t(extra);
    }
    if ((tf >> 3 & 3) != 1) count = 0;  // FM or GCR: no MFM sectors
    cells = data + at + header;
    size_t room = n - at - header;
    size_t bytes = (count + 7) / 8;
    if (surface) room /= 2;
    if (bytes > room) count = room * 8;
    return true;
  };
  // Double-stepped: the first two tracks of side 0 hold the same cells.
  bool doubled = false;
  const uint8_t *a, *b;
  size_t ca, cb;
  if (entry(0) && entry(sides) && track(0, a, ca) && track(sides, b, cb) && ca && ca == cb)
    doubled = memcmp(a, b, (ca + 7) / 8) == 0;
  SectorMap map;
  std::vector<uint8_t> cells;
  for (size_t k = 0; k < kEntries; k++) {
    if (!entry(k)) continue;
    unsigned physical = unsigned(k / sides), side = unsigned(k % sides);
    if (doubled && physical % 2) continue;
    const uint8_t* p;
    size_t count;
    if (!track(k, p, count)) return Result::damaged;
    unpack_cells(p, (count + 7) / 8, count, false, cells);
    if (!read_mfm_track(cells, doubled ? physical / 2 : physical, side, map)) return Result::too_large;
  }
  return map.build(out);
}

}  // namespace dos::image
