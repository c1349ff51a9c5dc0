// Archival floppy images decoded in memory into the raw disk they record:
// the sectors in cylinder, head, sector order, as a raw image holds them.
// The types only: each decoder has its own header and source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dos::image {

// No image decodes to more than this; a larger one is refused.
constexpr uint64_t kMaxDecoded = uint64_t(256) << 20;

// The most track records a decoder reads of an image: a disk has no more
// than 256 cylinders of two sides, and an image records each once; the
// records past these are no part of a disk.
constexpr unsigned kMaxTrackRecords = 4 * 256 * 2;

struct Raw {
  std::vector<uint8_t> bytes;
  // Byte ranges [first, second) the image lacks (sectors it did not record,
  // or recorded as unreadable): they read as read errors.
  std::vector<std::pair<uint64_t, uint64_t>> holes;
};

// What a decoder gives. Every result but decoded leaves out empty (no
// bytes, no holes), whatever it held before and however far the decoding
// got.
enum class Result {
  not_mine,   // the bytes are not in this decoder's format
  decoded,    // out holds the disk
  damaged,    // this format, but too damaged to give a disk
  too_large,  // this format, but it would decode to more than kMaxDecoded
};

}  // namespace dos::image
