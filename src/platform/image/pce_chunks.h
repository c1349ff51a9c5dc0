// The chunks of PCE's images (PRI bit cells, PSI sectors): a four-letter
// ID, a big-endian size, the data, and a CRC over all three. Inline: there
// is no pce_chunks.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/image/codec/bit_cells.h"
#include "platform/image/disk_image.h"

namespace dos::image {

struct PceChunk {
  char id[5];
  const uint8_t* data;
  size_t size;
  bool sound;  // its CRC holds
};

// CRC-32 with polynomial 0x1EDC6F41, most significant bit first, from 0.
inline uint32_t pce_crc(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    crc ^= uint32_t(p[i]) << 24;
    for (int b = 0; b < 8; b++) crc = crc & 0x80000000u ? crc << 1 ^ 0x1EDC6F41u : crc << 1;
  }
  return crc;
}

// Walks the chunks from the file header on; next() is false at "END ", at
// the end of the file, or at a chunk cut short (then cut is set).
class PceChunks {
 public:
  PceChunks(const uint8_t* data, size_t n) : p_(data), n_(n) {}
  bool next(PceChunk& c) {
    if (n_ - at_ < 12) {
      cut = at_ != n_;
      return false;
    }
    const uint8_t* h = p_ + at_;
    size_t size = be32(h + 4);
    if (size > n_ - at_ - 12) {
      cut = true;
      return false;
    }
    memcpy(c.id, h, 4);
    c.id[4] = 0;
    c.data = h + 8;
    c.size = size;
    c.sound = pce_crc(0, h, 8 + size) == be32(h + 8 + size);
    at_ += 12 + size;
    return strcmp(c.id, "END ") != 0;
  }
  bool cut = false;

 private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

// Opens a file whose header chunk is `magic` ("PRI ", "PSI "), at least
// `size` bytes of it: not_mine unless it leads, damaged when it is cut
// short, unread for a format version other than 0, else decoded with the
// chunks past the header to come.
inline Result pce_open(const uint8_t* data, size_t n, const char* magic, size_t size, PceChunks& chunks) {
  if (n < 4 || memcmp(data, magic, 4) != 0) return Result::not_mine;
  PceChunk c;
  if (!chunks.next(c) || c.size < size) return Result::damaged;
  return be16(c.data) == 0 ? Result::decoded : Result::unread;
}

}  // namespace dos::image
