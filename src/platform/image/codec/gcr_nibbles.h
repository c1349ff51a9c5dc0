// What the Apple II's and the Macintosh's GCR share: a track's disk bytes
// as the drive's sequencer reads them (from a cell of 1, eight cells to a
// byte, the 0s between bytes that self-sync bytes leave passed over), and
// the 64 disk bytes that stand for six bits each. Inline: there is no
// gcr_nibbles.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/codec/cell_ring.h"

namespace dos::image::gcr {

// The disk byte each six bits are written as.
constexpr uint8_t kSixes[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
constexpr uint8_t kNoSix = 0xFF;

// The six bits a disk byte stands for, or kNoSix.
inline uint8_t six(uint8_t disk_byte) {
  static const auto table = [] {
    std::array<uint8_t, 256> t;
    t.fill(kNoSix);
    for (uint8_t v = 0; v < 64; v++) t[kSixes[v]] = v;
    return t;
  }();
  return table[disk_byte];
}

// The disk bytes of a track side read once round and then `extra` cells on,
// so that a field across the index is whole.
inline void disk_bytes(const std::vector<uint8_t>& cells, size_t extra, std::vector<uint8_t>& out) {
  out.clear();
  if (cells.empty()) return;
  const CellRing t(cells);
  const size_t n = cells.size(), end = n + extra;
  out.resize(end / 8 + 1);
  size_t got = 0;
  unsigned b = 0;
  for (size_t i = 0; i < n; i++) {
    b = b << 1 | cells[i];
    if (b & 0x80) out[got++] = uint8_t(b), b = 0;
  }
  for (size_t i = n; i < end; i++) {
    b = b << 1 | t.cell(i);
    if (b & 0x80) out[got++] = uint8_t(b), b = 0;
  }
  out.resize(got);
}

// The first place from i on where the three bytes m0 m1 m2 are, or
// SIZE_MAX: just past them.
inline size_t find_mark(const std::vector<uint8_t>& b, size_t i, size_t end, uint8_t m0, uint8_t m1, uint8_t m2) {
  if (end > b.size()) end = b.size();
  for (; i + 3 <= end; i++)
    if (b[i] == m0 && b[i + 1] == m1 && b[i + 2] == m2) return i + 3;
  return SIZE_MAX;
}

}  // namespace dos::image::gcr
