// PRI images: after the "PRI " header, a "TRAK" chunk opens each track
// (cylinder, head, length in cells, clock) and a "DATA" chunk holds its
// cells, most significant bit first. Other chunks (comments, weak cells,
// other clocks) are passed over; a chunk whose CRC fails is too.
#include "platform/image/bitcell/pri.h"

#include <cstring>
#include <vector>

#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"
#include "platform/image/pce_chunks.h"

namespace dos::image {

Result decode_pri(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  PceChunks chunks(data, n);
  if (Result r = pce_open(data, n, "PRI ", 2, chunks); r != Result::decoded) return r;
  PceChunk c;
  TrackDisk disk;
  std::vector<uint8_t> cells;
  bool track = false;
  uint32_t cyl = 0, head = 0, count = 0;
  while (chunks.next(c)) {
    if (!c.sound) continue;
    if (strcmp(c.id, "TRAK") == 0 && c.data.left() >= 16) {
      cyl = c.data.be32(), head = c.data.be32(), count = c.data.be32();
      if (cyl > 255 || head > 1) return Result::damaged;
      track = true;
    } else if (strcmp(c.id, "DATA") == 0 && track) {
      unpack_cells(c.data, count, false, cells);
      if (!disk.cells(cells, cyl, head)) return Result::too_large;
      track = false;
    }
  }
  return disk.build(out);
}

}  // namespace dos::image
