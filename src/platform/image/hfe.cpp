// HFE images: a 512-byte header, a table of tracks, and each track's bit
// cells for both sides in alternating 256-byte blocks, least significant
// bit first. The cells are MFM: sectors are found by their A1 syncs with a
// missing clock, an ID (FE) and a data field (FB, or F8 deleted), each
// closed by a CRC-16-CCITT over the syncs, the mark and the bytes.
#include "platform/image/hfe.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/image/sector_map.h"

namespace dos::image {
namespace {

constexpr uint16_t kSync = 0x4489;  // A1 with its clock bit missing, as cells
constexpr size_t kDataWithin = 100 * 16;  // cells from an ID to its data field's sync

uint16_t crc_ccitt(uint16_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    crc ^= uint16_t(p[i] << 8);
    for (int b = 0; b < 8; b++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

uint8_t reversed(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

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
    for (size_t k = 1; k < 16; k += 2) v = uint8_t(v << 1 | cell(i + k));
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

// Every sector of the track, into map.
bool read_track(const Track& t, unsigned cyl, unsigned head, SectorMap& map) {
  if (t.size() < 16) return true;
  static const uint8_t kSyncs[3] = {0xA1, 0xA1, 0xA1};
  const uint16_t preset = crc_ccitt(0xFFFF, kSyncs, 3);
  std::vector<uint8_t> data;
  // Once round and a little more, for an ID whose syncs straddle the index.
  size_t end = t.size() + 64 * 16;
  for (size_t i = 0; i < end;) {
    size_t p = t.after_syncs(i, end - i);
    if (p == SIZE_MAX) break;
    i = p;
    uint8_t id[7];  // FE, cylinder, head, number, size code, CRC
    t.bytes(p, id, sizeof id);
    if (id[0] != 0xFE || crc_ccitt(preset, id, 5) != (id[5] << 8 | id[6])) continue;
    i = p + 16 * sizeof id;
    if (id[4] > 6) continue;  // past 8 KiB: no sector a raw image can hold
    size_t size = size_t(128) << id[4];
    size_t d = t.after_syncs(i, kDataWithin);
    bool good = false;
    if (d != SIZE_MAX && 16 * (size + 3) <= t.size()) {
      data.resize(size + 3);  // mark, bytes, CRC
      t.bytes(d, data.data(), data.size());
      good = (data[0] == 0xFB || data[0] == 0xF8) &&
             crc_ccitt(preset, data.data(), size + 1) == (data[size + 1] << 8 | data[size + 2]);
    }
    if (!map.add(cyl, head, id[3], good ? data.data() + 1 : nullptr, size)) return false;
  }
  return true;
}

}  // namespace

Result decode_hfe(const uint8_t* data, size_t n, Raw& out) {
  out = Raw{};
  if (n < 512) return Result::not_mine;
  bool v3 = memcmp(data, "HXCHFEV3", 8) == 0;
  if (!v3 && memcmp(data, "HXCPICFE", 8) != 0) return Result::not_mine;
  if (!v3 && data[8] != 0) return Result::damaged;  // version 2: opcodes of its own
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
      if (!read_track(Track(cells), t, s, map)) return Result::too_large;
    }
  }
  return map.build(out);
}

}  // namespace dos::image
