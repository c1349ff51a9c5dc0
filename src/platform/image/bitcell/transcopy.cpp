// TransCopy images: two comment lines, the disk's type, its first and last
// cylinder, sides and cylinder step at 0x100, then tables of two bytes a
// track side (cylinder * 2 + side): where its cells start (big-endian, in
// 256-byte units) at 0x305, their length in bytes (little-endian) at 0x505,
// its flags and type at 0x705. The cells are stored most significant bit
// first, and given to the disk's codec.
#include "platform/image/bitcell/transcopy.h"

#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {
namespace {

constexpr size_t kDisk = 0x100;  // the disk's type, first and last cylinder, sides, step
constexpr size_t kStarts = 0x305, kLengths = 0x505, kTypes = 0x705, kHeader = 0x905;

// The track types of the encodings read: MFM (0x02 high density, 0x03
// and 0x07 double), Apple II GCR (0x04), FM (0x05, and 0x0C the Atari's),
// Commodore GCR (0x06) and Amiga MFM (0x08).
bool known_type(uint8_t t) { return (t >= 0x02 && t <= 0x08) || t == 0x0C; }

}  // namespace

Result decode_transcopy(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  Reader h = file.at(0).sub(kHeader);
  if (!h.ok() || !h.signature("\x5A\xA5", 2)) return Result::not_mine;
  Reader shape = h.at(kDisk);
  shape.skip(1);
  unsigned first = shape.u8(), last = shape.u8(), sides = shape.u8(), step = shape.u8();
  if (first > last || sides < 1 || sides > 2 || step < 1 || step > 2 || last * 2 + 1 >= 256)
    return Result::not_mine;
  // Track side k's two bytes in one of the tables.
  auto entry = [&h](size_t table, size_t k) { return h.at(table + 2 * k).sub(2); };
  TrackDisk disk;
  std::vector<uint8_t> cells;
  bool any_known = false;
  for (unsigned c = first; c <= last; c += step)
    for (unsigned s = 0; s < sides; s++) {
      size_t k = size_t(c) * 2 + s;
      size_t at = size_t(entry(kStarts, k).be16()) << 8, size = entry(kLengths, k).le16();
      uint8_t type = entry(kTypes, k).at(1).u8();  // after the flags
      if (at == 0 || !known_type(type)) continue;
      any_known = true;
      Reader bytes = file.at(at).sub(size);
      if (!bytes.ok()) return Result::damaged;
      unpack_cells(bytes, size * 8, false, cells);
      if (!disk.cells(cells, c / step, s)) return Result::too_large;
    }
  if (!any_known) return Result::unread;
  return disk.build(out);
}

}  // namespace dos::image
