// WOZ images, versions 1 and 2: the bit streams of an Apple II 5¼" disk's
// tracks or a Macintosh 3½" disk's track sides, decoded in memory into the
// sector image they record (DOS 3.3 order, or DiskCopy's blocks).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "WOZ1" or "WOZ2" and FF 0A 0D 0A;
// damaged when the CRC-32 of the rest (where one is given) fails, when the
// INFO, TMAP or TRKS chunk is missing or cut short, or when a track it
// reads lies outside the file; unread for a disk of another type than 5¼"
// or 3½".
Result decode_woz(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
