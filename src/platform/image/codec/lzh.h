// TeleDisk's advanced compression: LZSS over a 4 KiB window preset to
// spaces, with literals and copy lengths in one adaptive Huffman tree and
// the upper bits of copy positions in a fixed code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos::image {

// The adaptive Huffman tree of the 256 literals and the copy lengths (symbol
// 256 + k copies k + 3 bytes). Both ends of a stream keep the same tree,
// counting each symbol as it passes.
class LzhTree {
 public:
  static constexpr unsigned kSymbols = 256 - 2 + 60;
  LzhTree();
  // The symbol whose code next_bit() spells, from the root down; counted.
  template <class NextBit>
  unsigned decode(NextBit next_bit) {
    unsigned c = son_[kRoot];
    while (c < kT) c = son_[c + next_bit()];
    c -= kT;
    update(c);
    return c;
  }
  // Symbol c's code, from the root down, one bit a byte; counted.
  std::vector<uint8_t> encode(unsigned c);

 private:
  static constexpr unsigned kT = kSymbols * 2 - 1;  // tree nodes
  static constexpr unsigned kRoot = kT - 1;
  static constexpr unsigned kMaxFreq = 0x8000;
  void rebuild();
  void update(unsigned c);
  unsigned freq_[kT + 1], prnt_[kT + kSymbols], son_[kT];
};

// The bytes a stream of n bytes expands to, one at a time.
class Lzh {
 public:
  Lzh(const uint8_t* p, size_t n);
  // The next byte; false once the input is spent.
  bool next(uint8_t& b) {
    if (copy_left_ == 0) {
      if (pos_ >= bits_) return false;
      unsigned c = tree_.decode([this] { return bit(); });
      if (c < 256) return put(b, uint8_t(c));
      copy_from_ = (r_ - position() - 1) & (kN - 1);
      copy_left_ = c - 255 + 2;
    }
    copy_left_--;
    return put(b, window_[copy_from_++ & (kN - 1)]);
  }

 private:
  static constexpr unsigned kN = 4096, kF = 60;
  bool put(uint8_t& b, uint8_t v) {
    window_[r_++ & (kN - 1)] = v;
    b = v;
    return true;
  }
  // Bits past the end read as 0, to finish the last code.
  unsigned bit() {
    unsigned v = pos_ < bits_ ? in_[pos_ >> 3] >> (7 - (pos_ & 7)) & 1 : 0;
    pos_++;
    return v;
  }
  unsigned position();

  const uint8_t* in_;
  uint64_t bits_, pos_ = 0;
  LzhTree tree_;
  uint8_t window_[kN];
  unsigned r_ = kN - kF, copy_from_ = 0, copy_left_ = 0;
};

}  // namespace dos::image
