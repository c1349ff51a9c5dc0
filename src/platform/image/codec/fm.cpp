// FM bit cells decoded into sectors. Every data bit is written after a
// clock cell, always 1 but in the address marks, whose clock is C7: an ID
// field is the mark FE and cylinder, head, number, size code; a data field
// the mark FB (F8 to FA: deleted or of other uses) and the bytes; each
// closed by a CRC-16-CCITT over the mark and the bytes, from 0xFFFF.
#include "platform/image/codec/fm.h"

#include "platform/image/codec/cell_ring.h"
#include "platform/image/codec/mfm.h"

namespace dos::image {
namespace {

// The marks as cells, clock C7 and data interleaved: FE, and F8 to FB
// (which differ in their last three cells, of which the middle is a clock).
constexpr uint32_t kIdMark = 0xF57E;
constexpr uint32_t kDataMark = 0xF56A, kDataMask = 0xFFFA;
constexpr size_t kDataWithin = 64 * 16;  // cells from an ID to its data mark

}  // namespace

bool read_fm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  const CellRing t(cells);
  if (t.size() < 32) return true;
  std::vector<uint8_t> data;
  // As for MFM: the data fields read come to twice the track and one
  // sector more; past that, IDs count without data.
  size_t budget = 2 * t.size() + 16 * ((size_t(128) << 6) + 3);
  unsigned ids = 0;
  size_t end = t.size() + 64 * 16;
  for (size_t i = 0; i < end && ids < kMaxTrackIds;) {
    size_t p = t.find(kIdMark, 0xFFFF, 16, i, end - i);
    if (p == SIZE_MAX) break;
    i = p;
    uint8_t id[7] = {0xFE};  // the mark, cylinder, head, number, size code, CRC
    for (size_t k = 1; k < sizeof id; k++) id[k] = t.pair_byte(p + 16 * (k - 1));
    if (crc_ccitt(0xFFFF, id, 5) != (id[5] << 8 | id[6])) continue;
    i = p + 16 * 6;
    ids++;
    if (id[4] > 6) continue;  // past 8 KiB: no sector a raw image can hold
    size_t size = size_t(128) << id[4], need = 16 * (size + 2);
    size_t d = t.find(kDataMark, kDataMask, 16, i, kDataWithin);
    bool good = false;
    const char* why = "no data field";
    if (d != SIZE_MAX && need <= t.size()) {
      why = "data CRC error";
      if (need <= budget) {
        budget -= need;
        data.resize(size + 3);  // mark, bytes, CRC
        data[0] = t.pair_byte(d - 16);
        for (size_t k = 1; k < data.size(); k++) data[k] = t.pair_byte(d + 16 * (k - 1));
        good = crc_ccitt(0xFFFF, data.data(), size + 1) == (data[size + 1] << 8 | data[size + 2]);
      } else {
        why = "data field not read";
      }
    }
    if (!map.add(cyl, head, id[3], good ? data.data() + 1 : nullptr, size, why)) return false;
  }
  return true;
}

}  // namespace dos::image
