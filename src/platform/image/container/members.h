// The members of one container in its order, as unpack_container and
// unpack_members walk them: through libarchive, or through a reader of the
// container's own (an xz stream, a 7z archive of the common kind), which
// passes the container on to libarchive when it meets what it does not read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/disk_image.h"

namespace dos::image {

constexpr uint64_t kUnknownSize = UINT64_MAX;

// True when the bytes begin as a gzip, xz or bzip2 stream does
// (container.cpp).
bool is_stream(const uint8_t* data, size_t n);

class Members {
 public:
  virtual ~Members() = default;
  // The next regular file (a compressed stream's one member): its name,
  // empty for a stream, and the size the container claims for it, or
  // kUnknownSize; false at the end, or at a damaged header.
  virtual bool next(std::string& name, uint64_t& claim) = 0;
  // The member whose header was just read, into bytes, no more than limit
  // of them (else too_large), claim within kMaxDecoded: sized once from
  // the claim when there is one within the limit, and grown only when it
  // was wrong; damaged when it cannot be unpacked.
  virtual Result read(uint64_t claim, uint64_t limit, std::vector<uint8_t>& bytes) = 0;
  // Set once the reader has met what it does not read: libarchive then
  // reads the whole container instead, and what this one gave counts for
  // nothing.
  bool passed_on = false;
};

}  // namespace dos::image
