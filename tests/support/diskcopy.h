// DiskCopy 4.2 images for tests, written from the format's published
// layout: the 84-byte header with the disk's name, the sizes, the data and
// tag checksums and the format, then the blocks and their tags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fjtest {

// The DiskCopy checksum: each big-endian word added, the sum turned right
// by one bit.
inline uint32_t diskcopy_sum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) {
    sum += uint32_t(p[i] << 8 | p[i + 1]);
    sum = sum >> 1 | sum << 31;
  }
  return sum;
}

inline void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

// The blocks as a DiskCopy image of the given disk format (0 400K, 1 800K,
// 2 720K, 3 1440K), with a tag of 12 bytes a block when tags is set.
inline std::vector<uint8_t> diskcopy(const std::vector<uint8_t>& blocks, uint8_t disk_format, bool tags = false,
                                     const std::string& name = "Test Disk") {
  std::vector<uint8_t> b(84);
  b[0] = uint8_t(name.size());
  for (size_t i = 0; i < name.size(); i++) b[1 + i] = uint8_t(name[i]);
  size_t tag_bytes = tags ? blocks.size() / 512 * 12 : 0;
  std::vector<uint8_t> tag(tag_bytes);
  for (size_t i = 0; i < tag_bytes; i++) tag[i] = uint8_t(i * 7);
  put_be32(b, 0x40, uint32_t(blocks.size()));
  put_be32(b, 0x44, uint32_t(tag_bytes));
  put_be32(b, 0x48, diskcopy_sum(blocks.data(), blocks.size()));
  put_be32(b, 0x4C, tag_bytes > 12 ? diskcopy_sum(tag.data() + 12, tag_bytes - 12) : 0);
  b[0x50] = disk_format;
  b[0x51] = disk_format == 0 ? 0x12 : 0x22;
  b[0x52] = 0x01;
  b[0x53] = 0x00;
  b.insert(b.end(), blocks.begin(), blocks.end());
  b.insert(b.end(), tag.begin(), tag.end());
  return b;
}

}  // namespace fjtest
