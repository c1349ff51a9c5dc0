// ImageDisk (.IMD) images: a text header closed by 0x1A, then each track
// recorded with its sector numbering and each sector whole, filled with one
// byte, or marked unreadable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// Rebuilds the disk an ImageDisk image records; not_mine unless the bytes
// begin with "IMD ".
Result decode_imd(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
