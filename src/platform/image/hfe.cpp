// HFE images: a 512-byte header, a table of tracks, and each track's bit
// cells for both sides in alternating 256-byte blocks, least significant
// bit first. The cells are MFM, read by mfm.cpp.
#include "platform/image/hfe.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/image/mfm.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

uint8_t reversed(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

Result decode_hfe(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 512) return Result::not_mine;
  bool v3 = memcmp(data, "HXCHFEV3", 8) == 0;
  if (!v3 && memcmp(data, "HXCPICFE", 8) != 0) return Result::not_mine;
  if (!v3 && data[8] != 0) return Result::unread;  // version 2: opcodes of its own
  unsigned tracks = data[9], sides = data[10];
  size_t lut = size_t(le16(data + 18)) * 512;
  if (sides < 1 || sides > 2 || lut > n || (n - lut) / 4 < tracks) return Result::damaged;
  SectorMap map;
  std::vector<uint8_t> cells;
  for (unsigned t = 0; t < tracks; t++) {
    const uint8_t* e = data + lut + 4 * t;
    size_t at = size_t(le16(e)) * 512, len = size_t(le16(e + 2)) / 2;
    for (unsigned s = 0; s < sides; s++) {
      cells.resize(len * 8);
      size_t got = 0;
      auto byte_at = [&](size_t i, uint8_t& b) {
        size_t pos = at + i / 256 * 512 + s * 256 + i % 256;
        if (pos >= n) return false;
        b = data[pos];
        return true;
      };
      auto push = [&](uint8_t b, unsigned from) {
        for (unsigned k = from; k < 8; k++) cells[got++] = b >> k & 1;
      };
      for (size_t i = 0; i < len; i++) {
        uint8_t b;
        if (!byte_at(i, b)) break;
        // Version 3's opcodes are bytes whose first four cells are 1111,
        // which MFM never records.
        if (!v3 || (b & 0x0F) != 0x0F) {
          push(b, 0);
          continue;
        }
        uint8_t count, next;
        switch (reversed(b)) {
          case 0xF2:  // new bit rate: one byte follows
            i++;
            break;
          case 0xF3:  // the next byte after skipping its first `count` cells
            if (i + 2 < len && byte_at(i + 1, count) && byte_at(i + 2, next) && reversed(count) < 8)
              push(next, reversed(count));
            i += 2;
            break;
          case 0xF4:  // a byte of weak, random cells: no flux read back
            push(0, 0);
            break;
          default:  // no-op, index mark
            break;
        }
      }
      cells.resize(got);
      if (!read_mfm_track(cells, t, s, map)) return Result::too_large;
    }
  }
  return map.build(out);
}

}  // namespace dos::image
