// MFM bit cells decoded into sectors: each found by its A1 syncs with a
// missing clock, an ID (FE) and a data field (FB, or F8 deleted), each
// closed by a CRC-16-CCITT over the syncs, the mark and the bytes.
#include "platform/image/codec/mfm.h"

#include <algorithm>
#include <array>

namespace dos::image {

uint16_t crc_ccitt(uint16_t crc, const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
      uint16_t c = uint16_t(i << 8);
      for (int b = 0; b < 8; b++) c = uint16_t(c & 0x8000 ? c << 1 ^ 0x1021 : c << 1);
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; i++) crc = uint16_t(crc << 8 ^ table[(crc >> 8 ^ p[i]) & 0xFF]);
  return crc;
}

namespace {

constexpr uint16_t kSync = 0x4489;  // A1 with its clock bit missing, as cells
constexpr size_t kDataWithin = 100 * 16;  // cells from an ID to its data field's sync
// A track holds no more than 256 sector numbers, each once and a few seen
// twice round the index: more valid IDs than this are a forgery's.
constexpr unsigned kMaxIds = 256;

// One side of one track: its cells in the order they pass the head, read
// round and round, as the disk turns.
class Track {
 public:
  explicit Track(const std::vector<uint8_t>& cells) : p_(cells.data()), n_(cells.size()) {}
  size_t size() const { return n_; }
  unsigned cell(size_t i) const { return p_[i < n_ ? i : i % n_]; }
  uint16_t word(size_t i) const {
    uint16_t w = 0;
    for (size_t k = 0; k < 16; k++) w = uint16_t(w << 1 | cell(i + k));
    return w;
  }
  // The byte whose 16 cells (clock, data, clock, ...) start at i.
  uint8_t byte(size_t i) const {
    uint8_t v = 0;
    if (i + 16 <= n_) {
      for (size_t k = 1; k < 16; k += 2) v = uint8_t(v << 1 | p_[i + k]);
    } else {
      for (size_t k = 1; k < 16; k += 2) v = uint8_t(v << 1 | cell(i + k));
    }
    return v;
  }
  void bytes(size_t i, uint8_t* out, size_t n) const {
    for (size_t k = 0; k < n; k++) out[k] = byte(i + 16 * k);
  }
  // Past the syncs that end at i: where the mark starts, or SIZE_MAX when
  // no sync ends within `within` cells from i.
  size_t after_syncs(size_t i, size_t within) const {
    uint16_t w = 0;
    size_t end = i + within;
    for (size_t straight = std::min(end, n_); i < straight; i++)
      if ((w = uint16_t(w << 1 | p_[i])) == kSync) goto found;
    for (; i < end; i++)
      if ((w = uint16_t(w << 1 | cell(i))) == kSync) goto found;
    return SIZE_MAX;
  found:
    i++;
    for (int extra = 0; extra < 16 && word(i) == kSync; extra++) i += 16;
    return i;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace

bool read_mfm_track(const std::vector<uint8_t>& cells, unsigned cyl, unsigned head, SectorMap& map) {
  const Track t(cells);
  if (t.size() < 16) return true;
  static const uint8_t kSyncs[3] = {0xA1, 0xA1, 0xA1};
  const uint16_t preset = crc_ccitt(0xFFFF, kSyncs, 3);
  std::vector<uint8_t> data;
  // The data fields read may come to twice the track and one sector more
  // (a sector round the index is read twice); past that, on a track whose
  // fields overlap one another, the IDs that follow count without data.
  size_t budget = 2 * t.size() + 16 * ((size_t(128) << 6) + 3);
  unsigned ids = 0;
  // Once round and a little more, for an ID whose syncs straddle the index.
  size_t end = t.size() + 64 * 16;
  for (size_t i = 0; i < end && ids < kMaxIds;) {
    size_t p = t.after_syncs(i, end - i);
    if (p == SIZE_MAX) break;
    i = p;
    uint8_t id[7];  // FE, cylinder, head, number, size code, CRC
    t.bytes(p, id, sizeof id);
    if (id[0] != 0xFE || crc_ccitt(preset, id, 5) != (id[5] << 8 | id[6])) continue;
    i = p + 16 * sizeof id;
    ids++;
    if (id[4] > 6) continue;  // past 8 KiB: no sector a raw image can hold
    size_t size = size_t(128) << id[4], cells = 16 * (size + 3);
    size_t d = t.after_syncs(i, kDataWithin);
    bool good = false;
    const char* why = "no data field";
    uint8_t mark = d != SIZE_MAX ? t.byte(d) : 0;
    if ((mark == 0xFB || mark == 0xF8) && cells <= t.size()) {
      why = "data CRC error";
      if (cells <= budget) {
        budget -= cells;
        data.resize(size + 3);  // mark, bytes, CRC
        t.bytes(d, data.data(), data.size());
        good = crc_ccitt(preset, data.data(), size + 1) == (data[size + 1] << 8 | data[size + 2]);
      } else {
        why = "data field not read";
      }
    }
    if (!map.add(cyl, head, id[3], good ? data.data() + 1 : nullptr, size, why)) return false;
  }
  return true;
}


}  // namespace dos::image
