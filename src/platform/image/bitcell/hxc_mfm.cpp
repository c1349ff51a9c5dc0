// HxC MFM images: a 19-byte header (the count of tracks and sides, and
// where the track table lies), then an 11-byte entry a track side: its
// cylinder, side, length in bytes and offset. The cells are stored most
// significant bit first.
#include "platform/image/bitcell/hxc_mfm.h"

#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {

Result decode_hxc_mfm(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  // The header: the signature with its NUL, the tracks, the sides, RPM, bit
  // rate, the interface, and where the track table lies.
  Reader h = file.at(0);
  if (!h.signature("HXCMFM", 7)) return Result::not_mine;
  unsigned tracks = h.le16(), sides = h.u8();
  h.skip(5);
  uint32_t table_at = h.le32();
  if (!h.ok()) return Result::damaged;
  Reader table = file.at(table_at).sub(11 * size_t(tracks) * sides);
  if (sides < 1 || sides > 2 || tracks > 255 || !table.ok()) return Result::damaged;
  TrackDisk disk;
  std::vector<uint8_t> cells;
  for (size_t k = 0; k < size_t(tracks) * sides; k++) {
    unsigned cyl = table.le16(), side = table.u8();
    uint32_t size = table.le32(), at = table.le32();
    Reader bytes = file.at(at).sub(size);
    if (side > 1 || cyl > 255 || !bytes.ok()) return Result::damaged;
    unpack_cells(bytes, size_t(size) * 8, false, cells);
    if (!disk.cells(cells, cyl, side)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
