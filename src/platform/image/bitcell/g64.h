// G64 images ("GCR-1541"): each half track of a Commodore 1541 disk as
// the GCR bits its drive wrote, decoded in memory into the D64 they record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with "GCR-1541"; unread for a version
// other than 0; damaged when the track or speed-zone table, or a whole
// track it reads (half tracks are not read), lies outside the file.
Result decode_g64(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
