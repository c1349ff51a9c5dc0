// An xz stream read through liblzma itself (lzma_loader), without
// libarchive: the common file of one stream, whose index gives its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image/container/members.h"

namespace dos::image {

// The sum of the uncompressed sizes of the blocks of the stream's last
// stream, from its index, or kUnknownSize.
uint64_t xz_size(const uint8_t* data, size_t n);

// The stream's one member; null when liblzma cannot be loaded (needs_liblzma).
std::unique_ptr<Members> xz_members(const uint8_t* data, size_t n, Result& r);

}  // namespace dos::image
