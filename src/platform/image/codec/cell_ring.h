// One side of a track as its codec reads it: the bit cells, one a byte (0
// or 1), in the order they pass the head, read round and round as the
// disk turns. Shared by the codecs of FM, Amiga MFM and GCR (mfm.cpp keeps
// its own). Inline: there is no cell_ring.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos::image {

class CellRing {
 public:
  explicit CellRing(const std::vector<uint8_t>& cells) : p_(cells.data()), n_(cells.size()) {}
  size_t size() const { return n_; }
  unsigned cell(size_t i) const { return p_[i < n_ ? i : i % n_]; }
  // The k cells (up to 32) from i, the first the most significant.
  uint32_t bits(size_t i, unsigned k) const {
    uint32_t w = 0;
    if (i + k <= n_) {
      for (unsigned j = 0; j < k; j++) w = w << 1 | p_[i + j];
    } else {
      for (unsigned j = 0; j < k; j++) w = w << 1 | cell(i + j);
    }
    return w;
  }
  // The data byte of the 16 cells from i that FM and MFM write for it:
  // clock, data, clock, data, ...
  uint8_t pair_byte(size_t i) const {
    uint8_t v = 0;
    if (i + 16 <= n_) {
      for (size_t k = 1; k < 16; k += 2) v = uint8_t(v << 1 | p_[i + k]);
    } else {
      for (size_t k = 1; k < 16; k += 2) v = uint8_t(v << 1 | cell(i + k));
    }
    return v;
  }
  // Just past the first run of cells from i on, within `within` cells,
  // whose last `width` (up to 32) masked by `mask` are `pattern`; SIZE_MAX
  // when none ends there.
  size_t find(uint32_t pattern, uint32_t mask, unsigned width, size_t i, size_t within) const {
    const uint32_t keep = width >= 32 ? ~0u : (1u << width) - 1;
    uint32_t w = 0;
    size_t end = i + within, start = i;
    for (size_t straight = end < n_ ? end : n_; i < straight; i++)
      if (((w = w << 1 | p_[i]) & mask & keep) == pattern && i + 1 - start >= width) return i + 1;
    for (; i < end; i++)
      if (((w = w << 1 | cell(i)) & mask & keep) == pattern && i + 1 - start >= width) return i + 1;
    return SIZE_MAX;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

// No track side holds more sector IDs than this, each once and a few seen
// twice round the index: past it, the IDs are a forgery's.
constexpr unsigned kMaxTrackIds = 256;

}  // namespace dos::image
