// TeleDisk's LZSS and adaptive Huffman coding.
#include "platform/image/codec/lzh.h"

#include <algorithm>
#include <cstring>

namespace dos::image {
namespace {

// Positions: the first byte read picks the upper 6 bits and how many more
// bits follow (groups of 32, 16, 8, 4, 2, 1 byte values per code).
struct PositionCode {
  uint8_t code[256]{}, len[256]{};
  constexpr PositionCode() {
    constexpr struct { unsigned per, codes, len; } kGroups[] = {
        {32, 1, 3}, {16, 3, 4}, {8, 8, 5}, {4, 12, 6}, {2, 24, 7}, {1, 16, 8}};
    unsigned v = 0, c = 0;
    for (auto g : kGroups)
      for (unsigned k = 0; k < g.codes; k++, c++)
        for (unsigned i = 0; i < g.per; i++, v++) code[v] = uint8_t(c), len[v] = uint8_t(g.len);
  }
};
constexpr PositionCode kPositions;  // made by the compiler, not at start-up

}  // namespace

LzhTree::LzhTree() {
  for (unsigned i = 0; i < kSymbols; i++) freq_[i] = 1, son_[i] = i + kT, prnt_[i + kT] = i;
  for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, j++) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    prnt_[i] = prnt_[i + 1] = j;
  }
  freq_[kT] = 0xFFFF;
  prnt_[kRoot] = 0;
}

std::vector<uint8_t> LzhTree::encode(unsigned c) {
  // From the leaf up: each node is its pair's first (0) or second (1).
  std::vector<uint8_t> bits;
  for (unsigned k = prnt_[c + kT]; k != kRoot; k = prnt_[k]) bits.push_back(uint8_t(k & 1));
  std::reverse(bits.begin(), bits.end());
  update(c);
  return bits;
}

// Halves the counts and rebuilds the tree, before a count overflows.
void LzhTree::rebuild() {
  unsigned j = 0;
  for (unsigned i = 0; i < kT; i++)
    if (son_[i] >= kT) freq_[j] = (freq_[i] + 1) / 2, son_[j] = son_[i], j++;
  for (unsigned i = 0, j = kSymbols; j < kT; i += 2, j++) {
    unsigned f = freq_[i] + freq_[i + 1], k = j;
    while (k > 0 && f < freq_[k - 1]) k--;
    memmove(&freq_[k + 1], &freq_[k], (j - k) * sizeof freq_[0]);
    memmove(&son_[k + 1], &son_[k], (j - k) * sizeof son_[0]);
    freq_[k] = f, son_[k] = i;
  }
  for (unsigned i = 0; i < kT; i++) {
    unsigned k = son_[i];
    if (k >= kT) prnt_[k] = i;
    else prnt_[k] = prnt_[k + 1] = i;
  }
}

// Counts symbol c and keeps the nodes ordered by count.
void LzhTree::update(unsigned c) {
  if (freq_[kRoot] == kMaxFreq) rebuild();
  c = prnt_[c + kT];
  do {
    unsigned k = ++freq_[c], l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {}
      l--;
      freq_[c] = freq_[l];
      freq_[l] = k;
      unsigned i = son_[c];
      prnt_[i] = l;
      if (i < kT) prnt_[i + 1] = l;
      unsigned j = son_[l];
      son_[l] = i;
      prnt_[j] = c;
      if (j < kT) prnt_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
  } while ((c = prnt_[c]) != 0);
}

Lzh::Lzh(const uint8_t* p, size_t n) : in_(p), bits_(uint64_t(n) * 8) { memset(window_, ' ', sizeof window_); }

unsigned Lzh::position() {
  unsigned i = 0;
  for (int k = 0; k < 8; k++) i = i << 1 | bit();
  unsigned c = unsigned(kPositions.code[i]) << 6;
  for (unsigned j = kPositions.len[i] - 2; j > 0; j--) i = i << 1 | bit();
  return c | (i & 0x3F);
}

}  // namespace dos::image
