// Commodore GCR sectors. Each block follows a sync, ten or more cells of 1,
// and is written four bits to five cells: a header block (08, its checksum,
// the sector, the track, the disk ID's two bytes, 0F 0F) and, after a gap
// and a sync of its own, a data block (07, 256 bytes, their checksum). A
// checksum is the XOR of the bytes it covers: the sector, track and ID for
// the header.
#include "platform/image/codec/gcr_cbm.h"

#include "platform/image/codec/cell_ring.h"

namespace dos::image {
namespace {

constexpr unsigned kSyncOnes = 10;
// The four bits each five cells stand for; 0xFF for cells that code none.
constexpr uint8_t kNone = 0xFF;
constexpr uint8_t kNibble[32] = {
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 0x8,   0x0, 0x1, kNone, 0xC, 0x4, 0x5,
    kNone, kNone, 0x2,   0x3,   kNone, 0xF,   0x6,   0x7,   kNone, 0x9,   0xA, 0xB, kNone, 0xD, 0xE, kNone,
};
constexpr size_t kHeaderBytes = 8, kDataBytes = 258;  // 07, the bytes, the checksum
constexpr size_t kDataWithin = 60 * 8;  // cells from a header's end to its data's sync
constexpr size_t kBlock = 10 * (kHeaderBytes + kDataBytes) + kDataWithin;

// Where the first block after a sync begins, from i on within `within`
// cells: the first 0 after ten 1s or more; SIZE_MAX when there is none.
size_t after_sync(const CellRing& t, size_t i, size_t within) {
  // The last kSyncOnes + 1 cells: ten 1s, then a 0.
  constexpr uint32_t kMask = (1u << (kSyncOnes + 1)) - 1, kEnd = kMask - 1;
  size_t found = t.find(kEnd, kMask, kSyncOnes + 1, i, within);
  return found == SIZE_MAX ? SIZE_MAX : found - 1;
}

// n bytes from the ten cells a byte each at i; false when a cell group codes
// no bits.
bool gcr_bytes(const CellRing& t, size_t i, uint8_t* out, size_t n) {
  bool ok = true;
  for (size_t k = 0; k < n; k++, i += 10) {
    uint32_t w = t.bits(i, 10);
    uint8_t hi = kNibble[w >> 5], lo = kNibble[w & 31];
    ok &= hi != kNone && lo != kNone;
    out[k] = uint8_t(hi << 4 | (lo & 0x0F));
  }
  return ok;
}

}  // namespace

unsigned cbm_sectors(unsigned track) {
  if (track > 35 && track <= 70) track -= 35;
  return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

bool read_cbm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  const CellRing t(cells);
  if (t.size() < 10 * kHeaderBytes + kSyncOnes) return true;
  const unsigned spt = cbm_sectors(cyl + 1);
  uint8_t h[kHeaderBytes], d[kDataBytes];
  unsigned ids = 0;
  // Once round and a block more, for a block across the index.
  size_t end = t.size() + kBlock;
  for (size_t i = 0; i < end && ids < kMaxTrackIds;) {
    size_t p = after_sync(t, i, end - i);
    if (p == SIZE_MAX) break;
    i = p + 1;
    if (!gcr_bytes(t, p, h, 6) || h[0] != 0x08 || h[2] >= spt || (h[1] ^ h[2] ^ h[3] ^ h[4] ^ h[5]) != 0) continue;
    ids++;
    i = p + 10 * kHeaderBytes;
    size_t q = after_sync(t, i, kDataWithin + kSyncOnes);
    bool good = false;
    const char* why = "no data block";
    if (q != SIZE_MAX && gcr_bytes(t, q, d, 1) && d[0] == 0x07) {
      why = "data checksum error";
      uint8_t x = 0;
      good = gcr_bytes(t, q, d, kDataBytes);
      for (size_t k = 1; k < kDataBytes; k++) x ^= d[k];
      good &= x == 0;
      i = q + 10 * kDataBytes;
    }
    if (!map.add(cyl, head, h[2], good ? d + 1 : nullptr, 256, why)) return false;
  }
  return true;
}

}  // namespace dos::image
