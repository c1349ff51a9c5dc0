// Compressed and archived disk images: gzip, xz and bzip2 streams, and zip
// and 7z archives, unpacked in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/disk_image.h"

namespace dos::image {

struct Member {
  std::string name;  // empty for a compressed stream, which has no names
  std::vector<uint8_t> bytes;
};

// True when the bytes begin with the signature of one of the containers.
bool is_container(const uint8_t* data, size_t n);

// The files a container holds, sorted by name (one nameless member for a
// compressed stream); not_mine unless is_container, too_large when they
// hold more than kMaxDecoded bytes in all, damaged when they cannot be
// unpacked.
Result unpack_container(const uint8_t* data, size_t n, std::vector<Member>& out);

}  // namespace dos::image
