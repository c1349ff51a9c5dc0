// Atari 8-bit disk images (".atr", 0x96 0x02): a 16-byte header, then the
// disk's sectors in order from sector 1, decoded in memory into the raw
// disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with 0x96 0x02 and a header that holds
// together (sectors of 128, 256 or 512 bytes); damaged when not one whole
// sector follows it. The disk's sectors are all of the header's size,
// numbered from 1: on a double-density disk the first three, which the
// drive reads as 128 bytes, are the first half of theirs.
Result decode_atr(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
