// The body of the codecs' fuzz targets: any bytes as one side of a track,
// the first byte its cylinder (of 80: every zone) and the rest its cells,
// eight a byte. The codec reads them without a read outside them, a crash
// or a loop without end, records no more IDs than a track may hold, and the
// track alone lays out as a disk whose holes lie inside it.
#pragma once
#include <vector>

#include "base/bytes.h"
#include "disk_check.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/cell_ring.h"
#include "platform/image/codec/track_codec.h"

namespace fuzzcheck {

inline int codec_track(dos::image::TrackReader read, const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned cyl = data[0] % 80;
  std::vector<uint8_t> cells;
  dos::image::unpack_cells(dos::Reader(data + 1, size - 1), (size - 1) * 8, false, cells);
  dos::image::SectorMap map;
  if (!read(cells, cyl, 0, map)) __builtin_trap();  // one track is far from the bound
  unsigned known, readable;
  map.count(cyl, 0, known, readable);
  if (known > dos::image::kMaxTrackIds || readable > known) __builtin_trap();
  dos::image::Raw out;
  check(map.build(out), out);
  return 0;
}

}  // namespace fuzzcheck
