// Atari ST disk images (".msa", 0x0E 0x0F): each track of the disk, whole
// or run-length compressed, decoded in memory into the raw disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with 0x0E 0x0F and a header that holds
// together; damaged when a track is cut short or does not expand to its
// size.
// Cylinders before the first the image records are holes.
Result decode_msa(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
