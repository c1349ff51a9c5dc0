// CopyQM images rebuilt as raw disks. The geometry comes from the header,
// which must sum to zero; the run-length blocks are expanded only as far as
// the disk reaches, and the result must match the header's CRC.
#include "platform/image/sector/copyqm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/bytes.h"

namespace dos::image {
namespace {

// The header: 133 bytes summing to zero, CopyQM's own fields and a copy
// of the disk's BPB (each at its boot-sector offset less 8). The fields
// read here, at their offsets; the numbers are little-endian.
enum Header : size_t {
  kSignature = 0x00,       // 3 bytes: "CQ" 0x14
  kBytesPerSector = 0x03,  // 2, of the BPB
  kSectorsPerTrack = 0x10, // 2, of the BPB
  kHeads = 0x12,           // 2, of the BPB
  kUsedCylinders = 0x5A,   // 1: the cylinders the image records
  kCylinders = 0x5B,       // 1: the cylinders the disk has
  kCrc = 0x5C,             // 4: of the expanded data
  kCommentLength = 0x6F,   // 2: the comment between the header and the data
  kHeaderSize = 133,
};

// CopyQM's CRC: the reflected CRC-32 table, but indexed by only the low six
// bits of each step, starting from zero.
uint32_t copyqm_crc(const uint8_t* p, size_t n) {
  static const std::array<uint32_t, 64> table = [] {
    std::array<uint32_t, 64> t{};
    for (uint32_t i = 0; i < 64; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t k = 0; k < n; k++) crc = table[(crc ^ p[k]) & 0x3F] ^ (crc >> 8);
  return crc;
}

}  // namespace

Result decode_copyqm(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  Reader r(data, n);
  if (!r.at(kSignature).signature("CQ\x14", 3)) return Result::not_mine;
  const uint8_t* header = r.take(kHeaderSize);
  if (!header) return Result::damaged;
  uint8_t sum = 0;
  for (size_t k = 0; k < kHeaderSize; k++) sum = uint8_t(sum + header[k]);
  const Reader h(header, kHeaderSize);
  uint32_t bps = h.at(kBytesPerSector).le16(), spt = h.at(kSectorsPerTrack).le16(), heads = h.at(kHeads).le16();
  uint32_t cyls = std::max<uint32_t>(h.at(kUsedCylinders).u8(), h.at(kCylinders).u8());
  if (sum != 0 || bps < 128 || bps > 8192 || (bps & (bps - 1)) || spt == 0 || heads == 0 || heads > 2 ||
      cyls == 0)
    return Result::damaged;
  uint64_t total = uint64_t(cyls) * heads * spt * bps;
  if (total > kMaxDecoded) return Result::too_large;

  r.skip(h.at(kCommentLength).le16());
  if (!r.ok()) return Result::damaged;
  // The blocks are expanded into a buffer that grows with what they give,
  // so that a small image claiming a large disk costs little.
  std::vector<uint8_t> b;
  size_t made = 0;
  auto room = [&](size_t k) {
    k = std::min(k, size_t(total) - made);
    if (made + k > b.size()) b.resize(std::min<size_t>(std::max(made + k, 2 * b.size()), size_t(total)));
    return k;
  };
  while (r.left() >= 2 && made < total) {
    int16_t len = int16_t(r.le16());
    if (len > 0) {  // so many bytes as they are
      size_t k = room(std::min(size_t(len), r.left()));
      if (k > 0) memcpy(b.data() + made, r.take(k), k);
      made += k;
      if (k < size_t(len)) break;
    } else if (len < 0) {  // one byte, so many times
      if (r.left() == 0) break;
      uint8_t v = r.u8();
      size_t k = room(size_t(-int32_t(len)));
      memset(b.data() + made, v, k);
      made += k;
    }
  }
  if (copyqm_crc(b.data(), made) != h.at(kCrc).le32()) return Result::damaged;
  // The image may stop short of the disk's end; but one that records less
  // than an eighth of it records no disk.
  if (made < total / 8) return Result::damaged;
  b.resize(size_t(total));
  out.bytes = std::move(b);
  if (made < total) out.holes.emplace_back(made, total);
  return Result::decoded;
}

}  // namespace dos::image
