// Bit cells as the track images store them, eight a byte, unpacked one a
// byte for read_mfm_track (mfm.h). Inline: there is no bit_cells.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace dos::image {

// No track gives more cells than this, whether an image stores them or the
// phase-locked loop reads them from a revolution's flux; the rest of a
// longer one is dropped. A track at 250 kbit/s and 300 rpm has 100,000, an
// extra-density one 400,000 (86F's fastest rate, 800,000): 2^20 leaves
// room for a slow drive or cells stored past the index, and halves what a
// forged image's tracks cost one by one next to 2^21.
constexpr size_t kMaxTrackCells = size_t(1) << 20;

// The first `count` cells of the reader's bytes, most significant bit
// first unless lsb_first; the count is cut to what the bytes hold and to
// kMaxTrackCells.
inline void unpack_cells(Reader bytes, size_t count, bool lsb_first, std::vector<uint8_t>& cells) {
  size_t n = bytes.left();
  const uint8_t* p = bytes.take(n);
  if (count > n * 8) count = n * 8;
  if (count > kMaxTrackCells) count = kMaxTrackCells;
  cells.resize(count);
  for (size_t i = 0; i < count; i++) {
    unsigned bit = lsb_first ? i % 8 : 7 - i % 8;
    cells[i] = p[i / 8] >> bit & 1;
  }
}

}  // namespace dos::image
