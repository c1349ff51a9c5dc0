// CopyQM (.CQM) images: a 133-byte header with the disk's geometry and a
// CRC of its contents, a comment, then the sectors in order as run-length
// blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// Rebuilds the disk a CopyQM image records; not_mine unless the bytes begin
// with its signature "CQ" 0x14.
Result decode_copyqm(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
