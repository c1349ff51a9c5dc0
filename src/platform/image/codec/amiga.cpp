// Amiga MFM sectors. Each follows two 0x4489 syncs: an info long word
// (format 0xFF, track, sector, sectors left before the gap), a 16-byte
// label, the header's checksum, the data's checksum and 512 bytes of data.
// Each run of long words is written odd bits first, then even bits, every
// data bit behind its MFM clock; a checksum is the XOR of the run's cells
// as long words, clocks masked off.
#include "platform/image/codec/amiga.h"

#include "platform/image/codec/cell_ring.h"

namespace dos::image {
namespace {

constexpr uint32_t kSyncs = 0x44894489;
constexpr uint32_t kData = 0x55555555;  // the data cells of a long word's cells
constexpr unsigned kMostSectors = 22;
// From the syncs' end: the info's long words, the label's, the two checksums
// and the data's, 32 cells each.
constexpr size_t kLabel = 64, kHeaderSum = kLabel + 256, kDataSum = kHeaderSum + 64, kBytes = kDataSum + 64;
constexpr size_t kSector = kBytes + 256 * 32;

// The long word whose odd bits are the data cells of the 32 cells at
// `odd`, and even bits those at `even`.
uint32_t joined(const CellRing& t, size_t odd, size_t even) {
  return (t.bits(odd, 32) & kData) << 1 | (t.bits(even, 32) & kData);
}

// The XOR of n long words of cells from i, clocks masked off.
uint32_t sum(const CellRing& t, size_t i, size_t n) {
  uint32_t x = 0;
  for (size_t k = 0; k < n; k++) x ^= t.bits(i + 32 * k, 32);
  return x & kData;
}

}  // namespace

bool read_amiga_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  const CellRing t(cells);
  if (t.size() < kSector) return true;
  uint8_t data[512];
  unsigned ids = 0;
  // Once round and one sector more: the track is written in one go from
  // anywhere, so a sector may straddle the index.
  size_t end = t.size() + kSector;
  for (size_t i = 0; i < end && ids < kMaxTrackIds;) {
    size_t p = t.find(kSyncs, ~0u, 32, i, end - i);
    if (p == SIZE_MAX) break;
    i = p;
    uint32_t info = joined(t, p, p + 32);
    unsigned sector = info >> 8 & 0xFF;
    if (info >> 24 != 0xFF || sector >= kMostSectors) continue;
    if (joined(t, p + kHeaderSum, p + kHeaderSum + 32) != sum(t, p, 10)) continue;
    ids++;
    i = p + kSector;
    bool good = joined(t, p + kDataSum, p + kDataSum + 32) == sum(t, p + kBytes, 256);
    for (size_t k = 0; good && k < 128; k++) {
      uint32_t v = joined(t, p + kBytes + 32 * k, p + kBytes + 32 * (128 + k));
      for (int b = 0; b < 4; b++) data[4 * k + b] = uint8_t(v >> (24 - 8 * b));
    }
    if (!map.add(cyl, head, sector, good ? data : nullptr, sizeof data, "data checksum error")) return false;
  }
  return true;
}

}  // namespace dos::image
