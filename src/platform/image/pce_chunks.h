// The chunks of PCE's images (PRI bit cells, PSI sectors): a four-letter
// ID, a big-endian size, the data, and a CRC over all three. Inline: there
// is no pce_chunks.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "platform/image/disk_image.h"

namespace dos::image {

struct PceChunk {
  char id[5];
  Reader data;
  bool sound;  // its CRC holds
};

// CRC-32 with polynomial 0x1EDC6F41, most significant bit first, from 0,
// from tables: table[0][b] is what byte b's eight steps give, table[k][b]
// the same followed by k steps of a zero byte, so that four bytes go at
// once.
inline uint32_t pce_crc(uint32_t crc, const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i << 24;
      for (int b = 0; b < 8; b++) c = c & 0x80000000u ? c << 1 ^ 0x1EDC6F41u : c << 1;
      t[0][i] = c;
    }
    for (size_t k = 1; k < 4; k++)
      for (uint32_t i = 0; i < 256; i++) t[k][i] = t[k - 1][i] << 8 ^ t[0][t[k - 1][i] >> 24];
    return t;
  }();
  for (; n >= 4; p += 4, n -= 4) {
    crc ^= be32(p);
    crc = table[3][crc >> 24] ^ table[2][crc >> 16 & 0xFF] ^ table[1][crc >> 8 & 0xFF] ^ table[0][crc & 0xFF];
  }
  for (; n > 0; p++, n--) crc = crc << 8 ^ table[0][(crc >> 24 ^ *p) & 0xFF];
  return crc;
}

// Walks the chunks from the file header on; next() is false at "END ", at
// the end of the file, or at a chunk the end of the file cuts short, which
// ends the image there.
class PceChunks {
 public:
  PceChunks(const uint8_t* data, size_t n) : r_(data, n) {}
  bool next(PceChunk& c) {
    if (r_.left() == 0) return false;
    Reader chunk = r_;  // what the CRC covers: the ID, the size and the data
    const uint8_t* id = r_.take(4);
    uint32_t size = r_.be32();
    c.data = r_.sub(size);
    uint32_t crc = r_.be32();
    if (!r_.ok()) return false;
    memcpy(c.id, id, 4);
    c.id[4] = 0;
    c.sound = pce_crc(0, chunk.take(8 + size_t(size)), 8 + size_t(size)) == crc;
    return strcmp(c.id, "END ") != 0;
  }
 private:
  Reader r_;
};

// Opens a file whose header chunk is `magic` ("PRI ", "PSI "), at least
// `size` bytes of it: not_mine unless it leads, damaged when it is cut
// short, unread for a format version other than 0, else decoded with the
// chunks past the header to come.
inline Result pce_open(const uint8_t* data, size_t n, const char* magic, size_t size, PceChunks& chunks) {
  if (!Reader(data, n).signature(magic, 4)) return Result::not_mine;
  PceChunk c;
  if (!chunks.next(c) || c.data.left() < size) return Result::damaged;
  return c.data.be16() == 0 ? Result::decoded : Result::unread;
}

}  // namespace dos::image
