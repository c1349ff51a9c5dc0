// WOZ files: "WOZ1" or "WOZ2", FF 0A 0D 0A, the CRC-32 of everything after
// it, then chunks of a four-letter name, a 32-bit size and as many bytes.
// INFO gives the disk's type (1: 5¼", 2: 3½"); TMAP maps 160 places to
// tracks of TRKS (FF: none): a 5¼" disk's quarter tracks, whole track t at
// 4t, or a 3½" disk's track sides, cylinder c side s at 2c + s. In version
// 1 TRKS holds each track as 6,646 bytes of bits, the bytes used and the
// count of bits; in version 2 a table of 160 entries (the first 512-byte
// block of the file the bits start at, the blocks, the count of bits) and
// the blocks. Bits are stored most significant first.
#include "platform/image/bitcell/woz.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "platform/image/codec/bit_cells.h"
#include "platform/image/codec/track_codec.h"

namespace dos::image {
namespace {

constexpr size_t kPlaces = 160;
constexpr size_t kTrack1 = 6656, kBits1 = 6646;  // a version 1 track, and its bits

uint32_t crc32(const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = c & 1 ? c >> 1 ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = ~0u;
  for (size_t i = 0; i < n; i++) crc = crc >> 8 ^ table[(crc ^ p[i]) & 0xFF];
  return ~crc;
}

}  // namespace

Result decode_woz(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  const Reader file(data, n);
  Reader h = file.at(0);
  const uint8_t* head = h.take(8);
  if (!head || (memcmp(head, "WOZ1\xFF\n\r\n", 8) != 0 && memcmp(head, "WOZ2\xFF\n\r\n", 8) != 0))
    return Result::not_mine;
  unsigned version = head[3] - '0';
  uint32_t crc = h.le32();
  if (!h.ok() || (crc != 0 && crc != crc32(data + 12, n - 12))) return Result::damaged;
  Reader info, tmap, trks;
  bool has_info = false, has_tmap = false, has_trks = false;
  while (h.left() > 0) {
    const uint8_t* id = h.take(4);
    Reader chunk = h.sub(h.le32());
    if (!h.ok()) return Result::damaged;
    if (!memcmp(id, "INFO", 4)) info = chunk, has_info = true;
    if (!memcmp(id, "TMAP", 4)) tmap = chunk, has_tmap = true;
    if (!memcmp(id, "TRKS", 4)) trks = chunk, has_trks = true;
  }
  if (!has_info || info.left() < 2) return Result::damaged;
  info.skip(1);
  unsigned type = info.u8();
  if (type != 1 && type != 2) return Result::unread;
  if (!has_tmap || !has_trks || tmap.left() < kPlaces) return Result::damaged;
  const uint8_t* map = tmap.take(kPlaces);
  TrackDisk disk;
  std::vector<uint8_t> cells;
  for (size_t place = 0; place < kPlaces; place++) {
    if (map[place] == 0xFF || (type == 1 && place % 4)) continue;  // none, or a quarter track
    size_t k = map[place];
    Reader bits;
    size_t count;
    if (version == 1) {
      Reader t = trks.at(kTrack1 * k).sub(kTrack1);
      bits = t.sub(kBits1);
      t.skip(2);
      count = t.le16();
      if (!t.ok()) return Result::damaged;
    } else {
      Reader e = trks.at(8 * k).sub(8);
      unsigned block = e.le16(), blocks = e.le16();
      count = e.le32();
      if (!e.ok()) return Result::damaged;
      bits = file.at(uint64_t(block) * 512).sub(uint64_t(blocks) * 512);
      if (!bits.ok()) return Result::damaged;
    }
    unpack_cells(bits, count, false, cells);
    unsigned cyl = unsigned(type == 1 ? place / 4 : place / 2), side = unsigned(type == 1 ? 0 : place % 2);
    if (!disk.cells(cells, cyl, side)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
