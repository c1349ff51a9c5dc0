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
// holds. The revolution's length still counts them all, as the loop would
// have summed them where the file does not give it (its ticks of 0).
struct Revolution {
  std::vector<uint32_t> flux;
  double ticks = 0;  // every interval added, summed in order

  void clear() {
    flux.clear();
    ticks = 0;
  }
  void add(uint32_t v) {
    ticks += v;
    if (flux.size() < kMaxTrackCells) flux.push_back(v);
  }
  // What the loop is to be told of the revolution's length: what the file
  // says, or when it says nothing (0), the sum.
  double length(double stated) const { return stated > 0 ? stated : ticks; }
};

}  // namespace dos::image
