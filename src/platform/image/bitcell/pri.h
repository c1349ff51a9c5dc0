// PCE bit-level images (".pri", "PRI "): each side of each track as its
// bit cells, decoded in memory into the sector image their tracks record,
// whatever their encoding (track_codec.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/disk_image.h"

namespace dos::image {

// not_mine unless the bytes open with a "PRI " chunk; damaged when the
// file is cut short before its first track ends or a track names an
// impossible place. Every ID and data CRC is checked.
Result decode_pri(const uint8_t* data, size_t n, Raw& out);

}  // namespace dos::image
