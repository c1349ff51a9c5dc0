// 86Box images: "86BF", a version, the disk's flags, a table of 512 track
// offsets (a side of a track each, side 0 first), then each track: its
// flags (data rate and encoding), the count of its bit cells when the disk
// gives one, the index's
// position, the cells (most significant bit first) and, when the disk has
// them, as many bytes again marking weak cells. A 40-track disk may be
// stored double-stepped, each track twice.
#include "platform/image/bitcell/f86.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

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
  const Reader file(data, n);
  Reader h = file.at(0);
  if (!h.signature("86BF", 4)) return Result::not_mine;
  h.skip(1);  // the minor version
  unsigned major = h.u8(), flags = h.le16();
  const Reader table = h.sub(4 * kEntries);
  if (!table.ok()) return Result::damaged;
  if (major != 2 || (flags & 0x0900)) return Result::unread;
  bool surface = flags & 1, counted = flags & 0x80, whole = flags & 0x1000;
  unsigned sides = flags & 8 ? 2 : 1;
  auto entry = [&table](size_t k) { return table.at(4 * k).le32(); };
  // Track k: its flags, its cell count when the disk gives them, the
  // index's position, then the cells, and as many bytes again marking weak
  // ones when the disk has them. False when it lies outside the file, in
  // whole or in part.
  auto track = [&](size_t k, Reader& cells, size_t& count) {
    uint32_t at = entry(k);
    if (at < kTable + 4 * kEntries) return false;
    Reader t = file.at(at);
    unsigned tf = t.le16();
    uint32_t c = counted ? t.le32() : 0;
    t.skip(4);
    count = standard_cells(tf);
    if (counted) {
      int64_t extra = int64_t(count) + int32_t(c);
      count = whole ? c : extra < 0 ? 0 : size_t(extra);
    }
    cells = t.sub((count + 7) / 8);
    if (surface) t.skip((count + 7) / 8);
    return t.ok();
  };
  // Double-stepped: the first two tracks of side 0 hold the same cells.
  bool doubled = false;
  Reader a, b;
  size_t ca, cb;
  if (entry(0) && entry(sides) && track(0, a, ca) && track(sides, b, cb) && ca && ca == cb)
    doubled = memcmp(a.take(a.left()), b.take(b.left()), (ca + 7) / 8) == 0;
  TrackDisk disk;
  std::vector<uint8_t> cells;
  for (size_t k = 0; k < kEntries; k++) {
    if (!entry(k)) continue;
    unsigned physical = unsigned(k / sides), side = unsigned(k % sides);
    if (doubled && physical % 2) continue;
    Reader bytes;
    size_t count;
    if (!track(k, bytes, count)) return Result::damaged;
    unpack_cells(bytes, count, false, cells);
    if (!disk.cells(cells, doubled ? physical / 2 : physical, side)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
