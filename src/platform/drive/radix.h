// A stable sort of keys by some of their bytes: one counting pass over
// each byte, from the least significant, for a large array whose order a
// few bytes decide. No radix.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace dos {

// Sorts keys by the bytes that byte(key, place) gives for each of places,
// the least significant first; scratch is as large as keys after it.
template <typename Key, typename Byte>
void radix_passes(std::vector<Key>& keys, std::vector<Key>& scratch, const std::vector<int>& places, Byte byte) {
  scratch.resize(keys.size());
  for (int place : places) {
    std::array<size_t, 256> at{};
    for (const Key& k : keys) ++at[byte(k, place)];
    size_t sum = 0;
    for (size_t& a : at) sum += std::exchange(a, sum);
    for (const Key& k : keys) scratch[at[byte(k, place)]++] = k;
    keys.swap(scratch);
  }
}

}  // namespace dos
