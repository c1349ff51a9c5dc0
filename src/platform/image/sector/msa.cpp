// MSA images: a ten-byte big-endian header (0x0E0F, sectors a track, sides
// less one, first and last cylinder), then for each cylinder and side a
// two-byte length and the track: as it is when the length is the track's
// size, else compressed, 0xE5 followed by a byte and a two-byte count
// standing for that many of the byte.
#include "platform/image/sector/msa.h"

#include <algorithm>
#include <vector>

#include "platform/image/codec/bit_cells.h"
#include "platform/image/sector_map.h"

namespace dos::image {

Result decode_msa(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 2 || data[0] != 0x0E || data[1] != 0x0F) return Result::not_mine;
  // The signature is short: a header that does not hold together is no MSA.
  if (n < 10) return Result::not_mine;
  unsigned spt = be16(data + 2), sides = be16(data + 4) + 1, first = be16(data + 6), last = be16(data + 8);
  if (spt < 1 || spt > 64 || sides > 2 || first > last || last > 255) return Result::not_mine;
  const size_t track = size_t(spt) * 512;
  SectorMap map;
  std::vector<uint8_t> t(track);
  size_t at = 10;
  for (unsigned c = first; c <= last; c++)
    for (unsigned h = 0; h < sides; h++) {
      if (n - at < 2) return Result::damaged;
      size_t len = be16(data + at);
      at += 2;
      if (len > n - at) return Result::damaged;
      const uint8_t* p = data + at;
      at += len;
      if (len == track) {
        std::copy(p, p + len, t.begin());
      } else {
        size_t got = 0;
        for (size_t i = 0; i < len;) {
          if (p[i] != 0xE5) {
            if (got == track) return Result::damaged;
            t[got++] = p[i++];
            continue;
          }
          if (len - i < 4) return Result::damaged;
          size_t run = be16(p + i + 2);
          if (run > track - got) return Result::damaged;
          std::fill_n(t.begin() + got, run, p[i + 1]);
          got += run, i += 4;
        }
        if (got != track) return Result::damaged;
      }
      for (unsigned s = 0; s < spt; s++)
        if (!map.add(c, h, s + 1, t.data() + 512 * s, 512)) return Result::too_large;
    }
  // Cylinder 0's sectors, when the image begins later, are known to be
  // missing: the map then lays out the disk from cylinder 0.
  for (unsigned c = 0; c < first; c++)
    for (unsigned h = 0; h < sides; h++)
      for (unsigned s = 0; s < spt; s++) map.add(c, h, s + 1, nullptr, 512, "sector not found");
  return map.build(out);
}

}  // namespace dos::image
