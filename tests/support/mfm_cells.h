// MFM bit cells for the bit-level and flux readers' tests, written byte by
// byte as a controller formats a track, with CRCs computed here and not by
// the code under test.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace fjtest {

inline uint16_t crc_ccitt(const std::vector<uint8_t>& b) {
  uint16_t crc = 0xFFFF;
  for (uint8_t v : b) {
    crc ^= uint16_t(v << 8);
    for (int k = 0; k < 8; k++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

// One side of a track as MFM cells, written byte by byte as a controller
// formats it, then packed least significant bit first as HFE stores it.
struct MfmTrack {
  using Bytes = std::vector<uint8_t>;
  std::vector<uint8_t> cells;
  unsigned last = 0;  // the last data bit written
  void byte(uint8_t v) {
    for (int k = 7; k >= 0; k--) {
      unsigned d = v >> k & 1;
      cells.push_back(!last && !d);
      cells.push_back(uint8_t(d));
      last = d;
    }
  }
  void bytes(const Bytes& b) {
    for (uint8_t v : b) byte(v);
  }
  void syncs() {
    for (int s = 0; s < 3; s++)
      for (int k = 15; k >= 0; k--) cells.push_back(0x4489 >> k & 1);
    last = 1;
  }
  // A field: syncs, then the mark and the bytes, then their CRC (spoilt
  // when bad_crc).
  void field(const Bytes& b, bool bad_crc = false) {
    bytes(Bytes(12, 0));
    syncs();
    Bytes all(3 + b.size(), 0xA1);
    std::copy(b.begin(), b.end(), all.begin() + 3);
    uint16_t crc = uint16_t(crc_ccitt(all) ^ (bad_crc ? 1 : 0));
    bytes(b);
    bytes({uint8_t(crc >> 8), uint8_t(crc)});
    bytes(Bytes(22, 0x4E));
  }
  void sector(uint8_t cyl, uint8_t head, uint8_t number, const Bytes& data, bool bad_id = false,
              bool bad_data = false, bool no_data = false, uint8_t mark = 0xFB) {
    field({0xFE, cyl, head, number, 2}, bad_id);
    if (no_data) return;
    Bytes d(data.size() + 1, mark);
    std::copy(data.begin(), data.end(), d.begin() + 1);
    field(d, bad_data);
  }
  Bytes packed() const {
    Bytes b((cells.size() + 7) / 8, 0);
    for (size_t i = 0; i < cells.size(); i++) b[i / 8] |= uint8_t(cells[i] << (i % 8));
    return b;
  }
};

}  // namespace fjtest
