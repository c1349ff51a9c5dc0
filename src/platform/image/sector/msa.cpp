// MSA images: a ten-byte big-endian header (0x0E0F, sectors a track, sides
// less one, first and last cylinder), then for each cylinder and side a
// two-byte length and the track: as it is when the length is the track's
// size, else compressed, 0xE5 followed by a byte and a two-byte count
// standing for that many of the byte.
#include "platform/image/sector/msa.h"

#include <algorithm>
#include <vector>

#include "base/bytes.h"
#include "platform/image/sector_map.h"

namespace dos::image {

Result decode_msa(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  Reader r(data, n);
  if (r.be16() != 0x0E0F) return Result::not_mine;
  // The signature is short: a header that does not hold together is no MSA.
  unsigned spt = r.be16(), sides = r.be16() + 1u, first = r.be16(), last = r.be16();
  if (!r.ok() || spt < 1 || spt > 64 || sides > 2 || first > last || last > 255) return Result::not_mine;
  const size_t track = size_t(spt) * 512;
  SectorMap map;
  std::vector<uint8_t> t(track);
  for (unsigned c = first; c <= last; c++)
    for (unsigned h = 0; h < sides; h++) {
      uint16_t len = r.be16();
      Reader packed = r.sub(len);
      if (!r.ok()) return Result::damaged;
      if (len == track) {
        const uint8_t* p = packed.take(len);
        std::copy(p, p + len, t.begin());
      } else {
        size_t got = 0;
        while (packed.left() > 0) {
          uint8_t b = packed.u8();
          if (b != 0xE5) {
            if (got == track) return Result::damaged;
            t[got++] = b;
            continue;
          }
          uint8_t v = packed.u8();
          uint16_t run = packed.be16();
          if (!packed.ok() || run > track - got) return Result::damaged;
          std::fill_n(t.begin() + got, run, v);
          got += run;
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
