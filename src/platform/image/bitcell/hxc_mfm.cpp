// HxC MFM images: a 19-byte header (the count of tracks and sides, and
// where the track table lies), then an 11-byte entry a track side: its
// cylinder, side, length in bytes and offset. The cells are stored most
// significant bit first.
#include "platform/image/bitcell/hxc_mfm.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/mfm.h"
#include "platform/image/sector_map.h"

namespace dos::image {

Result decode_hxc_mfm(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 7 || memcmp(data, "HXCMFM", 7) != 0) return Result::not_mine;
  if (n < 19) return Result::damaged;
  unsigned tracks = le16(data + 7), sides = data[9];
  size_t table = le32(data + 15);
  if (sides < 1 || sides > 2 || tracks > 255 || table > n || (n - table) / 11 < size_t(tracks) * sides)
    return Result::damaged;
  SectorMap map;
  std::vector<uint8_t> cells;
  for (size_t k = 0; k < size_t(tracks) * sides; k++) {
    const uint8_t* e = data + table + 11 * k;
    unsigned cyl = le16(e), side = e[2];
    size_t size = le32(e + 3), at = le32(e + 7);
    if (side > 1 || cyl > 255 || at > n || size > n - at) return Result::damaged;
    unpack_cells(data + at, size, size * 8, false, cells);
    if (!read_mfm_track(cells, cyl, side, map)) return Result::too_large;
  }
  return map.build(out);
}

}  // namespace dos::image
