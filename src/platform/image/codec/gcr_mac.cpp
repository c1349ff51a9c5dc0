// Macintosh sectors. A header is D5 AA 96, then the track's low six bits,
// the sector, the side (0x20 for side 1, with the track's seventh bit), the
// format (0x22 for two sides, 0x02 for one) and their XOR, each as the disk
// byte of its six bits, and DE AA. A data field is D5 AA AD, the sector
// again, then the 524 bytes (12 of tags, 512 of data) in groups of three,
// each group's bytes mixed with three running checksums and written as four
// disk bytes (their top two bits together, then the low six of each; the
// last group has two bytes), the checksums as a group of their own, and
// DE AA.
#include "platform/image/codec/gcr_mac.h"

#include "platform/image/codec/gcr_nibbles.h"

namespace dos::image {
namespace {

constexpr unsigned kTags = 12, kBytes = kTags + 512;
constexpr size_t kGroups = (kBytes + 2) / 3;  // 175
constexpr size_t kFields = 1 + 4 * kGroups - 1 + 4;  // the sector, the bytes, the checksums
constexpr size_t kDataWithin = 48;  // disk bytes from a header's end to its data mark

// The 524 bytes of a data field's disk bytes after its sector; false when
// one codes no six bits or a checksum fails.
bool decode(const uint8_t* p, uint8_t* out) {
  uint8_t v[4 * kGroups - 1 + 4];
  for (size_t i = 0; i < sizeof v; i++)
    if ((v[i] = gcr::six(p[i])) == gcr::kNoSix) return false;
  // The checksums: a, b and c, with a carry from one into the next and c
  // rotated left before each group.
  unsigned a = 0, b = 0, c = 0;
  const uint8_t* g = v;
  for (size_t k = 0; k < kGroups; k++, g += 4) {
    bool last = k + 1 == kGroups;
    c = (c & 0xFF) << 1;
    c |= c >> 8;
    uint8_t x = uint8_t((g[1] | (g[0] << 2 & 0xC0)) ^ c);
    a += x + (c >> 8);
    c &= 0xFF;
    uint8_t y = uint8_t((g[2] | (g[0] << 4 & 0xC0)) ^ (a & 0xFF));
    b += y + (a >> 8);
    a &= 0xFF;
    uint8_t z = last ? 0 : uint8_t((g[3] | (g[0] << 6 & 0xC0)) ^ (b & 0xFF));
    c += z + (b >> 8);
    b &= 0xFF;
    out[3 * k] = x, out[3 * k + 1] = y;
    if (!last) out[3 * k + 2] = z;
    if (last) g--;  // three disk bytes in the last group
  }
  const uint8_t* s = v + 4 * kGroups - 1;
  return (s[1] | (s[0] << 2 & 0xC0)) == a && (s[2] | (s[0] << 4 & 0xC0)) == b &&
         (s[3] | (s[0] << 6 & 0xC0)) == (c & 0xFF);
}

}  // namespace

unsigned mac_sectors(unsigned cyl) { return cyl < 80 ? 12 - cyl / 16 : 8; }

bool read_mac_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  std::vector<uint8_t> b;
  // Once round and a sector more: 710 disk bytes of 8 cells, and room for
  // self-sync bytes.
  gcr::disk_bytes(cells, 7000, b);
  const unsigned spt = mac_sectors(cyl);
  uint8_t data[kBytes];
  unsigned ids = 0;
  for (size_t i = 0; ids < kMaxTrackIds;) {
    size_t p = gcr::find_mark(b, i, b.size(), 0xD5, 0xAA, 0x96);
    if (p == SIZE_MAX || p + 7 > b.size()) break;
    i = p;
    uint8_t h[5];
    bool sound = true;
    for (int k = 0; k < 5; k++) sound &= (h[k] = gcr::six(b[p + k])) != gcr::kNoSix;
    if (!sound || (h[0] ^ h[1] ^ h[2] ^ h[3]) != h[4] || h[1] >= spt || b[p + 5] != 0xDE || b[p + 6] != 0xAA) continue;
    ids++;
    i = p + 7;
    size_t d = gcr::find_mark(b, i, i + kDataWithin, 0xD5, 0xAA, 0xAD);
    bool good = false;
    const char* why = "no data field";
    if (d != SIZE_MAX && d + kFields + 1 <= b.size()) {
      why = "data checksum error";
      good = gcr::six(b[d]) == h[1] && decode(&b[d + 1], data) && b[d + kFields] == 0xDE;
      i = d + kFields;
    }
    if (!map.add(cyl, head, h[1], good ? data + kTags : nullptr, 512, why)) return false;
  }
  return true;
}

}  // namespace dos::image
