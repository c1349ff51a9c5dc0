// One revolution's flux as a flux reader gathers it from the file's bytes
// for the phase-locked loop (codec/pll.h). Inline: there is no
// revolution.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/codec/bit_cells.h"

namespace dos::image {

// The loop turns a revolution into no more than kMaxTrackCells cells, and
// every interval into one cell at least: it never looks past the first
// kMaxTrackCells intervals, so no more are kept, however many the file
// holds. Where the file does not give the revolution's length (ticks of
// 0), the loop is given the sum of them all, as it would have summed them.
// The sum is exact: no file within kMaxDecoded holds flux of 2^53 ticks, so
// it is the very double the loop's own sum would have been.
struct Revolution {
  std::vector<uint32_t> flux;
  uint64_t sum = 0;  // of every interval added

  void clear() {
    flux.clear();
    sum = 0;
  }
  bool full() const { return flux.size() >= kMaxTrackCells; }
  void add(uint32_t v) {
    sum += v;
    if (!full()) flux.push_back(v);
  }
  // What the loop is to be told of the revolution's length: what the file
  // says, or when it says nothing (0), the sum.
  double length(double stated) const { return stated > 0 ? stated : double(sum); }
};

}  // namespace dos::image
